/*
 * Implements window placement over plain data that a test fills in and inspects. Nearly every
 * method that takes a label goes through find() first, so an unknown label fails the same way
 * throughout; setters then record what was asked and getters return it. Visibility and focus come
 * from the linked fake windows when there are any.
 */
#include "platform/window_placement/fake_window_placement.hpp"

namespace platform {

std::expected<FakeWindowPlacement::Window*, std::string> FakeWindowPlacement::find(std::string_view label)
{
    auto found = windows.find(label);
    if (found == windows.end())
        return std::unexpected("window not found: " + std::string(label));
    // Points into the map, so setters change the stored window itself. The pointer stays valid
    // until that entry is erased, as std::map does not move its nodes.
    return &found->second;
}

std::expected<bool, std::string> FakeWindowPlacement::is_visible(std::string_view label)
{
    auto window = find(label);
    if (!window)
        return std::unexpected(window.error());
    // Even with linked windows, the label must also exist in this object's own map, or find() has
    // already failed.
    if (linked)
        return linked->state(std::string(label)).visible;
    return (*window)->visible;
}

std::expected<bool, std::string> FakeWindowPlacement::is_focused(std::string_view label)
{
    auto window = find(label);
    if (!window)
        return std::unexpected(window.error());
    if (linked)
        return linked->state(std::string(label)).focused;
    return (*window)->focused;
}

std::expected<std::vector<Monitor>, std::string> FakeWindowPlacement::monitors()
{
    // Affects this method only; current_monitor() and primary_monitor() still answer from the
    // list.
    if (monitors_fail)
        return std::unexpected("no monitors");
    return monitor_list;
}

std::optional<Monitor> FakeWindowPlacement::current_monitor(std::string_view label)
{
    auto window = find(label);
    // The tests run left to right, each guarding the next. An unknown label, an unset index and an
    // index past the end all give none: with two monitors, index 2 does.
    if (!window || !(*window)->monitor || *(*window)->monitor >= monitor_list.size())
        return std::nullopt;
    return monitor_list[*(*window)->monitor];
}

std::optional<Monitor> FakeWindowPlacement::primary_monitor()
{
    if (!primary || *primary >= monitor_list.size())
        return std::nullopt;
    return monitor_list[*primary];
}

std::expected<Rect, std::string> FakeWindowPlacement::outer_rect(std::string_view label)
{
    auto window = find(label);
    if (!window)
        return std::unexpected(window.error());
    // Lets a test imitate a window whose rectangle cannot be read; set_outer_rect() still stores
    // values meanwhile.
    if (!(*window)->rect_readable)
        return std::unexpected("cannot read the rectangle");
    return (*window)->rect;
}

Status FakeWindowPlacement::set_outer_rect(std::string_view label, int x, int y, int width, int height)
{
    auto window = find(label);
    if (!window)
        return std::unexpected(window.error());
    (*window)->rect = {double(x), double(y), double(width), double(height)};
    return {};
}

Status FakeWindowPlacement::set_min_size(std::string_view label, Size size)
{
    auto window = find(label);
    if (!window)
        return std::unexpected(window.error());
    (*window)->min_size = size;
    return {};
}

Status FakeWindowPlacement::show_inactive(std::string_view label)
{
    auto window = find(label);
    if (!window)
        return std::unexpected(window.error());
    (*window)->visible = true;
    // Both records are updated, because is_visible() reads the linked one when it is set. Focus is
    // left untouched, as the window is shown without being activated.
    if (linked)
        linked->state(std::string(label)).visible = true;
    return {};
}

Status FakeWindowPlacement::set_topmost(std::string_view label)
{
    auto window = find(label);
    if (!window)
        return std::unexpected(window.error());
    (*window)->topmost = true;
    return {};
}

Status FakeWindowPlacement::set_ignore_cursor(std::string_view label, bool ignore)
{
    auto window = find(label);
    if (!window)
        return std::unexpected(window.error());
    (*window)->ignores_cursor = ignore;
    return {};
}

Status FakeWindowPlacement::clear_region(std::string_view label)
{
    auto window = find(label);
    if (!window)
        return std::unexpected(window.error());
    (*window)->region_cleared = true;
    return {};
}

std::expected<Point, std::string> FakeWindowPlacement::cursor_position() { return cursor; }

// Only the fact that an icon was set is recorded; the image is neither kept nor checked.
Status FakeWindowPlacement::set_icon(std::string_view label, const IconImage&)
{
    auto window = find(label);
    if (!window)
        return std::unexpected(window.error());
    (*window)->has_icon = true;
    return {};
}

std::optional<std::uint64_t> FakeWindowPlacement::native_handle(std::string_view label)
{
    auto window = find(label);
    // An unknown label and a window without a handle give the same answer, none.
    return window ? (*window)->native : std::nullopt;
}

}  // namespace platform
