#pragma once
// The review of one command of a shell manifest. Rendering expands file-name
// patterns into the files they match and writes every word unambiguously: that
// text is what the user approves, and the run renders again and stops when the
// result differs. Planning reads a rendered text into steps for the built-in
// tools, every path resolved inside the granted folder, and refuses what could
// not be reviewed or undone. A manifest command never starts a program.
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell_syntax/parser.hpp"
#include "shell_tools/builtin.hpp"

namespace shell_review {

using shell_syntax::CommandRefusal;

// The built-in tool that carries the command out, its arguments accepted by
// the tool's own check.
std::expected<const shell_tools::ShellBuiltin*, CommandRefusal>
resolve_builtin_command(const shell_syntax::ParsedCommand& command);

// The command's words and operator signs joined by single blanks, pattern
// operands replaced by their matches. Reads folder listings, changes nothing.
std::expected<std::string, CommandRefusal> render_manifest_command(const std::filesystem::path& granted,
                                                                   std::string_view text);

// The steps of a rendered command text, in order.
std::expected<std::vector<shell_tools::PlannedStep>, CommandRefusal>
plan_manifest_command(const std::filesystem::path& granted, std::string_view rendered);

// Whether running these rendered commands could change the folder: a tool that
// changes files, an output redirection, or a command that cannot be planned.
bool manifest_writes(std::span<const std::string> rendered_commands, const std::filesystem::path& granted);

}  // namespace shell_review
