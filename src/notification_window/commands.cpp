/*
 * Exposes the notification window to the front end as three commands that forward to the managed
 * NotificationWindow and answer with JSON null.
 */
#include "notification_window/commands.hpp"

#include "result/try.hpp"

namespace notification_window {

command::CommandResult notification_show(command::State<NotificationWindow> window)
{
    window->show();
    return json::Value(nullptr);
}

command::CommandResult notification_hide(command::State<NotificationWindow> window)
{
    // Of the three window calls only hide reports failure; TRY passes its error on as the
    // command's result.
    TRY(window->hide());
    return json::Value(nullptr);
}

command::CommandResult notification_set_height(command::State<NotificationWindow> window, double height)
{
    window->resize(height);
    return json::Value(nullptr);
}

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    // The trailing "height" belongs to the double parameter of that command; the other two take
    // nothing but the managed window.
    return {
        command::entry("notification_show", Execution::sync, &notification_show),
        command::entry("notification_hide", Execution::sync, &notification_hide),
        command::entry("notification_set_height", Execution::sync, &notification_set_height, "height"),
    };
}

}  // namespace notification_window
