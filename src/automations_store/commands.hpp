#pragma once
// The front end's list, save and delete commands of the automations.
#include <vector>

#include "command/command.hpp"

namespace automations_store {

std::vector<command::CommandEntry> commands();

}  // namespace automations_store
