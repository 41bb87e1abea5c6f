#pragma once
// Sharing a record with another person at the backend: creating a share (a
// shared note brings its attachment rows in step), listing the shares, changing
// a role, withdrawing a share and answering an invitation.
#include <vector>

#include "command/command.hpp"

namespace sharing {

std::vector<command::CommandEntry> commands();

}  // namespace sharing
