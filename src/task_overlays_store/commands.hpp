#pragma once
// The front end's list, save and delete commands of the task overlays.
#include <vector>

#include "command/command.hpp"

namespace task_overlays_store {

std::vector<command::CommandEntry> commands();

}  // namespace task_overlays_store
