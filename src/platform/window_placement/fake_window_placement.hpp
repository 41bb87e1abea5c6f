/*
 * Declares the in-memory window placement with its state public, so a test can arrange monitors,
 * windows and failures directly and read back what the code under test did. Windows are added by
 * inserting into the map, since no method creates one.
 */
#pragma once
#include <map>
#include <optional>
#include <string>

#include "platform/fake/fake_windows.hpp"
#include "platform/window_placement/window_placement.hpp"

namespace platform {

// In-memory placement for tests: monitors and windows as the test sets them.
class FakeWindowPlacement final : public WindowPlacement {
public:
    // One window's state. Some fields are inputs a test sets, such as the monitor index or the
    // handle, and others are traces left by the setters.
    struct Window {
        bool visible = false;
        bool focused = false;
        bool topmost = false;
        bool ignores_cursor = false;
        // Set by clear_region() and not reset by any method, so a test that calls it twice must
        // clear the flag in between.
        bool region_cleared = false;
        bool has_icon = false;
        std::optional<std::size_t> monitor;  // index into `monitor_list`
        Rect rect;
        // Empty until set_min_size() is called, which tells "not set" apart from a size of zero.
        std::optional<Size> min_size;
        bool rect_readable = true;
        std::optional<std::uint64_t> native;
    };

    std::vector<Monitor> monitor_list;
    // An index into monitor_list; unset or past the end means there is no primary monitor.
    std::optional<std::size_t> primary;
    bool monitors_fail = false;
    Point cursor;
    // The transparent comparator lets find() look up a string_view without building a string.
    std::map<std::string, Window, std::less<>> windows;
    // When set, visibility and focus are read from these fake windows, so that showing
    // and hiding through platform::Windows is seen here too.
    FakeWindows* linked = nullptr;

    std::expected<bool, std::string> is_visible(std::string_view label) override;
    std::expected<bool, std::string> is_focused(std::string_view label) override;
    std::expected<std::vector<Monitor>, std::string> monitors() override;
    std::optional<Monitor> current_monitor(std::string_view label) override;
    std::optional<Monitor> primary_monitor() override;
    std::expected<Rect, std::string> outer_rect(std::string_view label) override;
    Status set_outer_rect(std::string_view label, int x, int y, int width, int height) override;
    Status set_min_size(std::string_view label, Size size) override;
    Status show_inactive(std::string_view label) override;
    Status set_topmost(std::string_view label) override;
    Status set_ignore_cursor(std::string_view label, bool ignore) override;
    Status clear_region(std::string_view label) override;
    std::expected<Point, std::string> cursor_position() override;
    Status set_icon(std::string_view label, const IconImage& icon) override;
    std::optional<std::uint64_t> native_handle(std::string_view label) override;

private:
    std::expected<Window*, std::string> find(std::string_view label);
};

}  // namespace platform
