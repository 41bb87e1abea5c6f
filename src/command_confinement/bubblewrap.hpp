#pragma once
// Debian's bubblewrap as the wrapper of a command when the kernel has no
// Landlock: a new root holding only the system places (read-only), /dev, a
// private /proc and the granted folder, in private mount, process, IPC and
// network namespaces.
#include <filesystem>
#include <string>
#include <vector>

#include "command_confinement/confinement.hpp"

namespace command_confinement::bubblewrap {

inline constexpr const char* program = "/usr/bin/bwrap";

// True when bubblewrap is installed and can make its namespaces here.
bool works();

// The words in front of the command.
std::vector<std::string> wrapper(const Grant& grant, const std::filesystem::path& working_folder);

}  // namespace command_confinement::bubblewrap
