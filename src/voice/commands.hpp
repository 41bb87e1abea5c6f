/*
 * Hands out the table of commands that control a voice session.
 */
#pragma once
#include <vector>

#include "command/command.hpp"

namespace voice {

std::vector<command::CommandEntry> commands();

}  // namespace voice
