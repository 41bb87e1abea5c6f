#pragma once
// The tools that look at the granted folder without changing it.
#include "shell_tools/builtin.hpp"

namespace shell_tools {

ToolResult run_ls(const ToolContext& ctx);
ToolResult run_stat(const ToolContext& ctx);
ToolResult run_find(const ToolContext& ctx);
ToolResult run_du(const ToolContext& ctx);
ToolResult run_tree(const ToolContext& ctx);
ToolResult run_pwd(const ToolContext& ctx);
ToolResult run_date(const ToolContext& ctx);

// Refuses the options that would turn a search into a command launcher.
std::optional<CommandRefusal> check_find_args(std::span<const std::string> args);

}  // namespace shell_tools
