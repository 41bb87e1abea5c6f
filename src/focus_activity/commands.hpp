#pragma once
// The activity commands: activity sessions, today and the week, the roll-up
// settings, category overrides and the session log. They need the
// ActivityAggregator and the store context registered as managed state.
#include <vector>

#include "command/command.hpp"

namespace focus_activity {

std::vector<command::CommandEntry> commands();

}  // namespace focus_activity
