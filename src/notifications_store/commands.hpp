#pragma once
// The front end's list, save and delete commands of the notifications.
#include <vector>

#include "command/command.hpp"

namespace notifications_store {

std::vector<command::CommandEntry> commands();

}  // namespace notifications_store
