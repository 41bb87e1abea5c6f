/*
 * Computes the card's rectangle for showing and for resizing. Both functions first divide the
 * monitor's physical bounds by its scale, so the margins stay the same size to the eye at every
 * scale.
 */
#include "notification_window/placement.hpp"

#include <algorithm>

namespace notification_window {
namespace {

constexpr double max_width = 420;
constexpr double side_room = 96;
constexpr double right_margin = 48;
constexpr double bottom_margin = 64;

struct Logical {
    double x, y, width, height;
};

// A 3840 by 2160 monitor at scale 2 becomes 1920 by 1080.
Logical logical(const platform::Monitor& monitor)
{
    double s = monitor.scale;
    return {monitor.bounds.x / s, monitor.bounds.y / s, monitor.bounds.width / s, monitor.bounds.height / s};
}

// A width of 1920 gives 420; a width of 400 gives 304.
double corner_width(const Logical& m) { return std::min(m.width - side_room, max_width); }

}  // namespace

platform::Rect corner_placement(const platform::Monitor& monitor)
{
    Logical m = logical(monitor);
    double width = corner_width(m);
    // On a 1920 by 1080 monitor at the origin: x = 1920 - 420 - 48 = 1452, y = 1080 - 192 - 64 =
    // 824.
    return {m.x + m.width - width - right_margin, m.y + m.height - shown_height - bottom_margin, width, shown_height};
}

platform::Rect resized_placement(const platform::Monitor& monitor, std::optional<platform::Rect> current,
                                 double requested)
{
    Logical m = logical(monitor);
    double s = monitor.scale;
    // The outer max keeps the upper limit from falling below min_height on a very low monitor. A
    // height of 1080 allows 968.
    double max_height = std::max(m.height - bottom_margin - right_margin, min_height);
    double x, width, bottom;
    if (current) {
        x = current->x / s;
        width = current->width / s;
        bottom = (current->y + current->height) / s;
    } else {
        width = corner_width(m);
        x = m.x + m.width - width - right_margin;
        bottom = m.y + m.height - bottom_margin;
    }
    double height = std::min(std::max(requested, min_height), max_height);
    // The card grows upward: with its bottom at 1016, a height of 300 puts the top at 716.
    return {x, bottom - height, width, height};
}

}  // namespace notification_window
