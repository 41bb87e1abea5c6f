#pragma once
// Companies with their teams, members and invitations, kept by the backend:
// each command is one request, its reply passed through (DELETEs answer null).
#include <vector>

#include "command/command.hpp"

namespace companies {

std::vector<command::CommandEntry> commands();

}  // namespace companies
