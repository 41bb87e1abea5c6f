#pragma once
// The front end's list, save and delete commands of the tasks.
#include <vector>

#include "command/command.hpp"

namespace tasks_store {

std::vector<command::CommandEntry> commands();

}  // namespace tasks_store
