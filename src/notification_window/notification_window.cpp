/*
 * Shows, hides and resizes the notification card and tells the front end about showing and hiding
 * through events. Positions are computed by the placement functions from the monitor found here,
 * then applied together with that monitor's scale. Failures of the platform placement calls are
 * ignored, so a card that can't be put on top still appears.
 */
#include "notification_window/notification_window.hpp"

#include "notification_window/placement.hpp"
#include "records/events.hpp"
#include "shell_windows/window_events.hpp"

namespace notification_window {

NotificationWindow::NotificationWindow(command::AppHandle app, platform::WindowPlacement& placement)
    : app_(app)
    , placement_(placement)
{
}

// Empty only when neither monitor can be read; show and resize then leave the window's position as
// it is.
std::optional<platform::Monitor> NotificationWindow::monitor()
{
    if (auto current = placement_.current_monitor(label))
        return current;
    return placement_.primary_monitor();
}

// Every show puts the card back in the corner at its full height.
void NotificationWindow::show()
{
    // Without a window the shown event is not sent either.
    if (!app_.windows->exists(label))
        return;
    if (auto screen = monitor()) {
        platform::Rect place = corner_placement(*screen);
        shell_windows::place_window(app_, label, place.x, place.y, place.width, place.height, screen->scale);
        (void)placement_.clear_region(label);
    }
    shell_windows::disable_window_effects(app_, label);
    (void)placement_.show_inactive(label);
    shell_windows::disable_window_effects(app_, label);
    (void)placement_.set_topmost(label);
    app_.events->emit(std::string(records::event_names::notification_shown), nullptr);
}

std::expected<void, std::string> NotificationWindow::hide()
{
    if (app_.windows->exists(label)) {
        // Returns before the event, so listeners are not told of a hide that failed.
        if (auto hidden = app_.windows->hide(label); !hidden)
            return hidden;
    }
    // Sent even when the window does not exist, unlike the shown event.
    app_.events->emit(std::string(records::event_names::notification_hidden), nullptr);
    return {};
}

void NotificationWindow::resize(double height)
{
    if (app_.windows->exists(label)) {
        if (auto screen = monitor()) {
            // An unreadable rectangle is passed on as nullopt, and the resize then starts from the
            // corner position.
            auto current = placement_.outer_rect(label);
            platform::Rect place = resized_placement(*screen, current ? std::optional(*current) : std::nullopt, height);
            shell_windows::place_window(app_, label, place.x, place.y, place.width, place.height, screen->scale);
        }
    }
    if (app_.windows->exists(label))
        (void)placement_.set_topmost(label);
}

void NotificationWindow::show_from_any_thread()
{
    // The task captures `this`, so the object must still exist when the main thread runs it.
    app_.main_thread->post([this] { show(); });
}

}  // namespace notification_window
