#pragma once
// The small window and opener commands the pages call.
#include <string>
#include <vector>

#include "app/command.hpp"

namespace app {

CommandResult focus_main(const AppHandle& app);
CommandResult open_devtools();
CommandResult window_minimize(const AppHandle& app, CallingWindow window);
CommandResult window_maximize(const AppHandle& app, CallingWindow window);
CommandResult window_close(const AppHandle& app, CallingWindow window);
CommandResult open_external(const AppHandle& app, std::string url);

std::vector<CommandEntry> window_commands();

}  // namespace app
