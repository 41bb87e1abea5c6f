/*
 * Works out where the window goes and whether the cursor is over a clickable region, without
 * keeping state. For a saved place, monitor_for picks the monitor and fit_to_monitor adapts the
 * rectangle, both in physical pixels. The default and voice placements divide by the monitor's
 * scale and answer in logical pixels, so the two kinds of result must not be mixed. to_pixels then
 * makes integers of a physical rectangle.
 */
#include "quick_window/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quick_window {
namespace {

constexpr double default_height = 620;
constexpr double max_default_width = 470;
constexpr double side_margin = 96;
constexpr double bottom_margin = 64;

double overlap(const records::QuickGeometry& g, const platform::Rect& m)
{
    // Both extents must be positive before they are multiplied: a rectangle apart on both axes has
    // two negative extents, whose product would look like a real area.
    double across = std::min(g.x + g.width, m.x + m.width) - std::max(g.x, m.x);
    double down = std::min(g.y + g.height, m.y + m.height) - std::max(g.y, m.y);
    return across > 0 && down > 0 ? across * down : 0;
}

// Clamps without asserting lo <= hi: a rectangle larger than the room keeps the low end.
double clamp_between(double value, double lo, double hi) { return std::max(lo, std::min(value, hi)); }

int to_coordinate(double value)
{
    // Not-a-number fails every comparison below and would reach the cast, which is undefined for
    // it and for values outside int's range.
    if (std::isnan(value))
        return 0;
    double rounded = std::round(value);
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

std::uint32_t to_size(double value)
{
    if (std::isnan(value))
        return 0;
    double rounded = std::round(value);
    if (rounded <= 0)
        return 0;
    if (rounded >= 4294967295.0)
        return 4294967295u;
    return static_cast<std::uint32_t>(rounded);
}

}  // namespace

bool is_valid(const records::QuickGeometry& g)
{
    return std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.width) && std::isfinite(g.height) &&
           g.width > 0 && g.height > 0;
}

std::optional<std::size_t> monitor_for(const records::QuickGeometry& saved, std::span<const platform::Monitor> monitors)
{
    std::optional<std::size_t> best;
    double best_area = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        double area = overlap(saved, monitors[i].bounds);
        // With >= a later monitor wins a tie, and area > 0 rejects monitors that merely touch the
        // rectangle, since best_area starts at 0.
        if (area > 0 && area >= best_area) {
            best = i;
            best_area = area;
        }
    }
    return best;
}

platform::Rect fit_to_monitor(const records::QuickGeometry& saved, const platform::Monitor& monitor)
{
    const platform::Rect& m = monitor.bounds;
    double least = min_side * monitor.scale;
    // At scale 2 the least side is 360, so a saved width of 300 becomes 360 on a 1920-wide
    // monitor, but 320 on one only 320 wide.
    double width = clamp_between(saved.width, std::min(least, m.width), m.width);
    double height = clamp_between(saved.height, std::min(least, m.height), m.height);
    // Uses the width already fitted, so the upper bound never falls left of the monitor: x 1800
    // with width 400 on a monitor spanning 0 to 1920 moves to 1520.
    double x = clamp_between(saved.x, m.x, m.x + m.width - width);
    double y = clamp_between(saved.y, m.y, m.y + m.height - height);
    return {x, y, width, height};
}

platform::Rect default_placement(const platform::Monitor& monitor)
{
    double s = monitor.scale;
    double left = monitor.bounds.x / s, top = monitor.bounds.y / s;
    double width = monitor.bounds.width / s, height = monitor.bounds.height / s;
    // For 1920 × 1080 at scale 1 this gives 470 wide, x 725 and y 396.
    double w = std::min(width - side_margin, max_default_width);
    return {left + (width - w) * 0.5, top + height - default_height - bottom_margin, w, default_height};
}

platform::Rect voice_placement(const platform::Monitor& monitor)
{
    double s = monitor.scale;
    double left = monitor.bounds.x / s, top = monitor.bounds.y / s;
    double width = monitor.bounds.width / s, height = monitor.bounds.height / s;
    double w = std::min(width - 96, 540.0);
    double h = std::min(height - 96, 660.0);
    // For 1920 × 1080 at scale 1 the size is 540 × 660, at x 1332 and y 356.
    return {left + width - w - 48, top + height - h - 64, w, h};
}

PixelRect to_pixels(const platform::Rect& rect)
{
    return {to_coordinate(rect.x), to_coordinate(rect.y), to_size(rect.width), to_size(rect.height)};
}

bool cursor_in_hit_regions(std::span<const records::HitRect> regions, platform::Point cursor,
                           const platform::Rect& window, double scale)
{
    if (regions.empty())
        return true;
    // A scale of zero or less counts as 1, which avoids dividing by zero. At scale 2, a cursor 200
    // physical pixels right of the window's edge gives gx 100.
    double s = scale > 0 ? scale : 1;
    double gx = (cursor.x - window.x) / s;
    double gy = (cursor.y - window.y) / s;
    return std::any_of(regions.begin(), regions.end(), [&](const records::HitRect& r) {
        return r.x <= gx && gx <= r.x + r.width && r.y <= gy && gy <= r.y + r.height;
    });
}

}  // namespace quick_window
