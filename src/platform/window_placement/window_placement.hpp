#pragma once
// What the quick-prompt and notification windows need of the window system beyond
// platform::Windows. Rectangles are in physical pixels in screen coordinates; a
// monitor's scale factor turns them into logical pixels. Main thread only.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/window_definition.hpp"
#include "platform/desktop/windows.hpp"

namespace platform {

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct Monitor {
    Rect bounds;  // the whole monitor, not its work area
    double scale = 1.0;
    bool operator==(const Monitor&) const = default;
};

struct Point {
    double x = 0, y = 0;
};

// 256 × 256 pixels, RGBA with 8 bits a channel, rows top to bottom.
struct IconImage {
    int width = 0, height = 0;
    std::span<const std::uint8_t> rgba;
};

class WindowPlacement {
public:
    virtual ~WindowPlacement() = default;

    virtual std::expected<bool, std::string> is_visible(std::string_view label) = 0;
    virtual std::expected<bool, std::string> is_focused(std::string_view label) = 0;

    // In the system's order.
    virtual std::expected<std::vector<Monitor>, std::string> monitors() = 0;
    // The monitor the window is on; none when that is unknown.
    virtual std::optional<Monitor> current_monitor(std::string_view label) = 0;
    virtual std::optional<Monitor> primary_monitor() = 0;

    virtual std::expected<Rect, std::string> outer_rect(std::string_view label) = 0;
    virtual Status set_outer_rect(std::string_view label, int x, int y, int width, int height) = 0;
    // The least size the window may take, in logical pixels.
    virtual Status set_min_size(std::string_view label, Size size) = 0;

    // Shows the window without giving it the keyboard focus.
    virtual Status show_inactive(std::string_view label) = 0;
    // Keeps the window above ordinary windows.
    virtual Status set_topmost(std::string_view label) = 0;
    // When on, mouse input passes through the window to what lies below.
    virtual Status set_ignore_cursor(std::string_view label, bool ignore) = 0;
    // Drops any shape set on the window, so that the whole rectangle shows.
    virtual Status clear_region(std::string_view label) = 0;

    virtual std::expected<Point, std::string> cursor_position() = 0;
    // The window system's id of the window (an X11 window id), once it has one.
    virtual std::optional<std::uint64_t> native_handle(std::string_view label) = 0;
    virtual Status set_icon(std::string_view label, const IconImage& icon) = 0;
};

}  // namespace platform
