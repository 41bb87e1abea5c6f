#pragma once
// The notification window `notification`: a card in the bottom-right corner, above
// other windows, that never takes the keyboard focus.
#include <expected>
#include <string>
#include <vector>

#include "command/command.hpp"
#include "platform/window_placement/window_placement.hpp"

namespace notification_window {

inline constexpr const char* label = "notification";

class NotificationWindow {
public:
    NotificationWindow(command::AppHandle app, platform::WindowPlacement& placement);

    // Main thread.
    void show();
    std::expected<void, std::string> hide();
    void resize(double height);

    // For callers on other threads (the focus monitor's nudges): posted to the main thread.
    void show_from_any_thread();

private:
    std::optional<platform::Monitor> monitor();

    command::AppHandle app_;
    platform::WindowPlacement& placement_;
};

}  // namespace notification_window
