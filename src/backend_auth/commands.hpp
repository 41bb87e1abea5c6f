#pragma once
// The account commands of the application's command table; they need one
// `backend_auth::Backend` registered as managed state.
#include <vector>

#include "command/command.hpp"

namespace backend_auth {

std::vector<command::CommandEntry> commands();

}  // namespace backend_auth
