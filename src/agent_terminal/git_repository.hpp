#pragma once
// Whether a git command that only reads could still start a program or read
// another repository because of the repository it finds. The environment pins
// git to no system or user config and turns the fsmonitor and hooks off (see
// command_environment); what a repository's own config names is looked at
// here, and such a repository's git is held for the user.
#include <filesystem>
#include <vector>

#include "shell_syntax/parser.hpp"

namespace agent_terminal {

// True when a command runs git and the repository it would use, found from
// `working` up to `granted`, is not a plain folder of its own (a `.git` file
// or link with "gitdir:", a shared or borrowed object store), or its config
// names a program or includes another file.
bool git_may_run_configured_program(const std::filesystem::path& granted, const std::filesystem::path& working,
                                    const std::vector<shell_syntax::ParsedCommand>& commands);

}  // namespace agent_terminal
