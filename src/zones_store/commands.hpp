#pragma once
// The front end's list, save and delete commands of the zones.
#include <vector>

#include "command/command.hpp"

namespace zones_store {

std::vector<command::CommandEntry> commands();

}  // namespace zones_store
