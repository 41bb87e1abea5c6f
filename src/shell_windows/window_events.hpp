#pragma once
// What a close request or a focus change does for each of the program's windows, and
// the routines that place and strip the frame of the small overlay windows.
#include <functional>
#include <string_view>

#include "command/app_handle.hpp"
#include "platform/desktop/windows.hpp"

namespace shell_windows {

// Work that later parts of the shell plug in; unset hooks leave the default.
struct WindowEventHooks {
    std::function<void()> hide_quick_window;  // remembers the quick window's place
    std::function<void(std::string_view label)> dismiss_shield;  // when a shield handle exists
};

platform::EventVerdict on_window_event(const command::AppHandle& app, const WindowEventHooks& hooks,
                                       std::string_view label, platform::WindowEvent event);

// Rounds half away from zero and saturates to the 32-bit range; not-a-number gives 0.
int to_window_coordinate(double value);

// Logical pixels. The scale factor matters only where the platform positions windows
// in physical pixels; GTK works in logical pixels, so it is not applied here.
// Called on the main thread, this and disable_window_effects take effect at once,
// so that a window placed and then shown first appears in its place.
void place_window(const command::AppHandle& app, std::string_view label, double x, double y, double width,
                  double height, double scale);

void disable_window_effects(const command::AppHandle& app, std::string_view label);

// Keeps the browser's own shortcuts (find, print, reload, zoom, developer tools) away
// from a window's page. Callable from any thread.
void disable_webview_browser_keys(const command::AppHandle& app, std::string_view label);
void reapply_window_effects(const command::AppHandle& app, std::string_view label);

}  // namespace shell_windows
