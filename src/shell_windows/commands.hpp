#pragma once
// The small window and opener commands the pages call, and the shell's own window
// service ("plugin:window|start_dragging").
#include <string>
#include <vector>

#include "command/command.hpp"

namespace shell_windows {

command::CommandResult focus_main(const command::AppHandle& app);
command::CommandResult open_devtools();
command::CommandResult window_minimize(const command::AppHandle& app, command::CallingWindow window);
command::CommandResult window_maximize(const command::AppHandle& app, command::CallingWindow window);
command::CommandResult window_close(const command::AppHandle& app, command::CallingWindow window);
command::CommandResult open_external(const command::AppHandle& app, std::string url);
command::CommandResult start_dragging(const command::AppHandle& app, command::CallingWindow window);

std::vector<command::CommandEntry> commands();
std::vector<command::CommandEntry> shell_service_commands();

}  // namespace shell_windows
