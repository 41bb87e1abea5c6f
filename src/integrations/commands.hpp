#pragma once
// Outside services linked to the user's account at the backend: the catalogue,
// starting a connection (its https authorisation address opened in the browser),
// submitting a credential form, and removing a connection.
#include <vector>

#include "command/command.hpp"

namespace integrations {

std::vector<command::CommandEntry> commands();

}  // namespace integrations
