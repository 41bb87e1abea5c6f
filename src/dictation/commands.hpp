/*
 * Declares the function that lists the dictation commands for the application.
 */
#pragma once
#include <vector>

#include "command/command.hpp"

namespace dictation {

std::vector<command::CommandEntry> commands();

}  // namespace dictation
