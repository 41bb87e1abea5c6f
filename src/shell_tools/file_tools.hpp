#pragma once
// The tools that change the granted folder. Nothing is overwritten (a target
// that is there is refused), nothing is destroyed (rm sets items aside in the
// staging folder), and every change is journaled as it is made, so that the
// run can be undone.
#include <expected>
#include <filesystem>

#include "shell_tools/builtin.hpp"

namespace shell_tools {

ToolResult run_mkdir(const ToolContext& ctx);
ToolResult run_touch(const ToolContext& ctx);
ToolResult run_mv(const ToolContext& ctx);
ToolResult run_cp(const ToolContext& ctx);
ToolResult run_rm(const ToolContext& ctx);

// Makes the folder and its missing parents, outermost first, journaling each.
std::expected<void, CommandRefusal> create_folders_journaled(const std::filesystem::path& path,
                                                             records::Journal& journal);

// Copies a file, or a folder with everything in it but links, journaling each
// folder before its content. A new file is never written over anything.
std::expected<void, CommandRefusal> copy_journaled(const std::filesystem::path& source,
                                                   const std::filesystem::path& target, records::Journal& journal);

}  // namespace shell_tools
