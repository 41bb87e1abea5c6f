#pragma once
// The front end's list, save and delete commands of the categories.
#include <vector>

#include "command/command.hpp"

namespace categories_store {

std::vector<command::CommandEntry> commands();

}  // namespace categories_store
