#pragma once
// The tools that read text: files (documents through their extracted text),
// piped lines, or their own operands.
#include "shell_tools/builtin.hpp"

namespace shell_tools {

inline constexpr std::size_t most_output_lines = 5000;

ToolResult run_cat(const ToolContext& ctx);
ToolResult run_head(const ToolContext& ctx);
ToolResult run_tail(const ToolContext& ctx);
ToolResult run_grep(const ToolContext& ctx);
ToolResult run_wc(const ToolContext& ctx);
ToolResult run_nl(const ToolContext& ctx);
ToolResult run_sort(const ToolContext& ctx);
ToolResult run_uniq(const ToolContext& ctx);
ToolResult run_cut(const ToolContext& ctx);
ToolResult run_basename(const ToolContext& ctx);
ToolResult run_dirname(const ToolContext& ctx);
ToolResult run_echo(const ToolContext& ctx);

}  // namespace shell_tools
