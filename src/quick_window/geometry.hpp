#pragma once
// Where the quick window goes: pure functions of monitors and rectangles.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/window_placement/window_placement.hpp"
#include "records/window.hpp"

namespace quick_window {

// The prompt's least width and height, in logical pixels.
inline constexpr int min_side = 180;

// Finite position, finite and positive size.
bool is_valid(const records::QuickGeometry& geometry);

// The monitor holding the largest part of `saved`; on a tie the later one. None when
// no monitor overlaps it.
std::optional<std::size_t> monitor_for(const records::QuickGeometry& saved,
                                       std::span<const platform::Monitor> monitors);

// The saved rectangle made to fit its monitor: at most the monitor's size, at least
// 180 logical pixels a side (or the monitor's size when smaller), moved inside it.
// Physical pixels.
platform::Rect fit_to_monitor(const records::QuickGeometry& saved, const platform::Monitor& monitor);

// The first placement: 620 high, the monitor's width less 96 but at most 470 wide,
// centred, its bottom 64 above the monitor's bottom. Logical pixels.
platform::Rect default_placement(const platform::Monitor& monitor);

// The voice layout: at most 540 wide and 660 high (and the monitor's size less 96),
// 48 from the monitor's right edge and 64 from its bottom. Logical pixels.
platform::Rect voice_placement(const platform::Monitor& monitor);

struct PixelRect {
    int x = 0, y = 0;
    std::uint32_t width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

// Rounded half away from zero; positions saturate to 32 bits (not-a-number: 0),
// sizes to [0, 4294967295].
PixelRect to_pixels(const platform::Rect& rect);

// True when the cursor is over one of the regions (edges included), or when there is
// no region: then the whole window takes the mouse. Regions are logical pixels from
// the window's top-left corner; cursor and window are physical.
bool cursor_in_hit_regions(std::span<const records::HitRect> regions, platform::Point cursor,
                           const platform::Rect& window, double scale);

}  // namespace quick_window
