#include "notification_window/notification_window.hpp"

#include "app/window_events.hpp"
#include "notification_window/placement.hpp"

namespace notification_window {

NotificationWindow::NotificationWindow(app::AppHandle app, platform::WindowPlacement& placement)
    : app_(app)
    , placement_(placement)
{
}

std::optional<platform::Monitor> NotificationWindow::monitor()
{
    if (auto current = placement_.current_monitor(label))
        return current;
    return placement_.primary_monitor();
}

// Every show puts the card back in the corner at its full height.
void NotificationWindow::show()
{
    if (!app_.windows->exists(label))
        return;
    if (auto screen = monitor()) {
        platform::Rect place = corner_placement(*screen);
        app::place_window(app_, label, place.x, place.y, place.width, place.height, screen->scale);
        (void)placement_.clear_region(label);
    }
    app::disable_window_effects(app_, label);
    (void)placement_.show_inactive(label);
    app::disable_window_effects(app_, label);
    (void)placement_.set_topmost(label);
    app_.events->emit("zintra://notification-shown", nullptr);
}

std::expected<void, std::string> NotificationWindow::hide()
{
    if (app_.windows->exists(label)) {
        if (auto hidden = app_.windows->hide(label); !hidden)
            return hidden;
    }
    app_.events->emit("zintra://notification-hidden", nullptr);
    return {};
}

void NotificationWindow::resize(double height)
{
    if (app_.windows->exists(label)) {
        if (auto screen = monitor()) {
            auto current = placement_.outer_rect(label);
            platform::Rect place = resized_placement(*screen, current ? std::optional(*current) : std::nullopt, height);
            app::place_window(app_, label, place.x, place.y, place.width, place.height, screen->scale);
        }
    }
    if (app_.windows->exists(label))
        (void)placement_.set_topmost(label);
}

void NotificationWindow::show_from_any_thread()
{
    app_.main_thread->post([this] { show(); });
}

app::CommandResult notification_show(app::State<NotificationWindow> window)
{
    window->show();
    return json::Value(nullptr);
}

app::CommandResult notification_hide(app::State<NotificationWindow> window)
{
    if (auto hidden = window->hide(); !hidden)
        return std::unexpected(hidden.error());
    return json::Value(nullptr);
}

app::CommandResult notification_set_height(app::State<NotificationWindow> window, double height)
{
    window->resize(height);
    return json::Value(nullptr);
}

std::vector<app::CommandEntry> notification_window_commands()
{
    using app::Execution;
    return {
        app::command("notification_show", Execution::sync, &notification_show),
        app::command("notification_hide", Execution::sync, &notification_hide),
        app::command("notification_set_height", Execution::sync, &notification_set_height, "height"),
    };
}

}  // namespace notification_window
