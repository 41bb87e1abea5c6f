#pragma once
// The front end's list, save and delete commands of the habits.
#include <vector>

#include "command/command.hpp"

namespace habits_store {

std::vector<command::CommandEntry> commands();

}  // namespace habits_store
