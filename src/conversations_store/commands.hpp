#pragma once
// The front end's list, save and delete commands of the conversations.
#include <vector>

#include "command/command.hpp"

namespace conversations_store {

std::vector<command::CommandEntry> commands();

}  // namespace conversations_store
