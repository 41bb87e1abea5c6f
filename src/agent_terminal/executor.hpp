#pragma once
// Runs one reviewed command in a granted folder through /bin/sh. The shell is
// handed the command line written from the parsed form (every word
// single-quoted), never the assistant's text, so it runs exactly what the
// review read. The shell leads a process group of its own; when the time is up
// the whole group is ended, so no grandchild keeps running or holds the output
// pipes open.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "agent_terminal/output_text.hpp"
#include "shell_syntax/parser.hpp"

namespace agent_terminal {

inline constexpr std::chrono::seconds command_time_limit{180};

// `granted_root` bounds git's search for a repository: a folder granted inside
// a larger repository never shows that repository's files.
CommandRunResult run_local_command(const std::filesystem::path& granted_root,
                                   const std::filesystem::path& working_folder,
                                   const std::vector<shell_syntax::ParsedCommand>& commands,
                                   std::chrono::milliseconds time_limit = command_time_limit);

// The PATH the shell gets: the program's own with every entry that is not an
// absolute folder left out. An empty or relative entry would let a file in the
// granted folder stand in for a system program ("ls" found in "."). On Windows
// this is where Git's Unix tools were put first; Linux has them already.
std::optional<std::string> shell_search_path();

}  // namespace agent_terminal
