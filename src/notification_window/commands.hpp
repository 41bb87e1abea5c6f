#pragma once
// The notification window's commands: `notification_show`, `notification_hide`,
// `notification_set_height` (`height`). They need a NotificationWindow registered
// as managed state.
#include <vector>

#include "command/command.hpp"
#include "notification_window/notification_window.hpp"

namespace notification_window {

command::CommandResult notification_show(command::State<NotificationWindow> window);
command::CommandResult notification_hide(command::State<NotificationWindow> window);
command::CommandResult notification_set_height(command::State<NotificationWindow> window, double height);

std::vector<command::CommandEntry> commands();

}  // namespace notification_window
