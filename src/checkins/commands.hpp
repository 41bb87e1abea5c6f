#pragma once
// Work check-ins of a company's members at the backend: checking in and out,
// the own and the company's entries, the recap, the CSV export and the
// amendment of one entry. Nothing is kept locally; replies pass through.
#include <vector>

#include "command/command.hpp"

namespace checkins {

std::vector<command::CommandEntry> commands();

}  // namespace checkins
