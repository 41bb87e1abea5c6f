#pragma once
// The terminal panes' commands: open, write, resize and close a pane, read its
// shell's current folder, and pick a folder to open one in.
#include <vector>

#include "command/command.hpp"

namespace terminal {

std::vector<command::CommandEntry> commands();

}  // namespace terminal
