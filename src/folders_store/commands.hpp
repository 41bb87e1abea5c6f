#pragma once
// The front end's list, save and delete commands of the folders, folder items, links, dates and expenses.
#include <vector>

#include "command/command.hpp"

namespace folders_store {

std::vector<command::CommandEntry> commands();

}  // namespace folders_store
