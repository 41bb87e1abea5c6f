#pragma once
// The front end's list, save and delete commands of the tasks, and their first screen
// (first_screen.hpp).
#include <vector>

#include "command/command.hpp"

namespace tasks_store {

std::vector<command::CommandEntry> commands();

// Begins the exchange of the tasks with the server for the user signed in now,
// so that the first list of them finds it going on (see
// sync_collection::begin_exchange).
void begin_exchange(const command::AppHandle& app);

}  // namespace tasks_store
