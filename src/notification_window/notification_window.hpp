#pragma once
// The notification window `notification`: a card in the bottom-right corner, above
// other windows, that never takes the keyboard focus.
#include <expected>
#include <string>
#include <vector>

#include "app/command.hpp"
#include "platform/window_placement/window_placement.hpp"

namespace notification_window {

inline constexpr const char* label = "notification";

class NotificationWindow {
public:
    NotificationWindow(app::AppHandle app, platform::WindowPlacement& placement);

    // Main thread.
    void show();
    std::expected<void, std::string> hide();
    void resize(double height);

    // For callers on other threads (the focus monitor's nudges): posted to the main thread.
    void show_from_any_thread();

private:
    std::optional<platform::Monitor> monitor();

    app::AppHandle app_;
    platform::WindowPlacement& placement_;
};

app::CommandResult notification_show(app::State<NotificationWindow> window);
app::CommandResult notification_hide(app::State<NotificationWindow> window);
app::CommandResult notification_set_height(app::State<NotificationWindow> window, double height);

// Needs a NotificationWindow registered as managed state.
std::vector<app::CommandEntry> notification_window_commands();

}  // namespace notification_window
