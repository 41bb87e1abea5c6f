#pragma once
// The shell's own services that pages call by "plugin:" names.
#include <vector>

#include "app/command.hpp"

namespace app {

CommandResult start_dragging(const AppHandle& app, CallingWindow window);

std::vector<CommandEntry> window_service_commands();

}  // namespace app
