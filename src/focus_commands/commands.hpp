#pragma once
// The focus session commands (start, pause, resume, end, state, nudge answers,
// guard settings, nudge history) and the shield commands (the shield page's
// engagement, arming, dismissal and exceptions, and the preflight scan). They
// need the FocusGuard and the ShieldHandle registered as managed state.
#include <vector>

#include "command/command.hpp"

namespace focus_commands {

std::vector<command::CommandEntry> commands();

}  // namespace focus_commands
