#include "shell_windows/window_events.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

namespace shell_windows {

platform::EventVerdict on_window_event(const command::AppHandle& app, const WindowEventHooks& hooks,
                                       std::string_view label, platform::WindowEvent event)
{
    using platform::EventVerdict;
    if (event == platform::WindowEvent::focus_changed) {
        if (label == "quick" || label == "notification")
            reapply_window_effects(app, label);
        return EventVerdict::proceed;
    }
    if (label == "main" || label == "notification") {
        (void)app.windows->hide(label);
        return EventVerdict::prevent;
    }
    if (label == "quick") {
        if (hooks.hide_quick_window)
            hooks.hide_quick_window();
        else
            (void)app.windows->hide(label);
        return EventVerdict::prevent;
    }
    if (label.starts_with("shield-")) {
        if (hooks.dismiss_shield)
            hooks.dismiss_shield(label);
        return EventVerdict::prevent;
    }
    return EventVerdict::proceed;
}

int to_window_coordinate(double value)
{
    if (std::isnan(value))
        return 0;
    double rounded = std::round(value);  // halves away from zero
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

void place_window(const command::AppHandle& app, std::string_view label, double x, double y, double width,
                  double height, double /*scale*/)
{
    app.main_thread->run_or_post([windows = app.windows, label = std::string(label), x, y, width, height] {
        (void)windows->set_geometry(label, to_window_coordinate(x), to_window_coordinate(y),
                                    to_window_coordinate(width), to_window_coordinate(height));
    });
}

// On Windows this also switches off rounded corners, the border colour, the system
// backdrop and the accent policy through the window manager; X11 windows carry none
// of those, so the transparent background is all there is to strip.
void disable_window_effects(const command::AppHandle& app, std::string_view label)
{
    app.main_thread->run_or_post(
        [windows = app.windows, label = std::string(label)] { (void)windows->clear_background(label); });
}

// WebKitGTK binds none of the browser shortcuts itself (the embedding program would add
// them, and this one adds none; the developer tools are off in every web view), so
// only a missing web view is left to report.
void disable_webview_browser_keys(const command::AppHandle& app, std::string_view label)
{
    app.main_thread->post([windows = app.windows, label = std::string(label)] {
        if (!windows->exists(label))
            std::fprintf(stderr, "Warning: no webview to configure: window not found: %s\n", label.c_str());
    });
}

// Windows' window manager restores a frame shadow when a frameless window changes
// focus; X11 window managers do not, and the windows are created without a shadow.
void reapply_window_effects(const command::AppHandle& app, std::string_view label)
{
    disable_window_effects(app, label);
}

}  // namespace shell_windows
