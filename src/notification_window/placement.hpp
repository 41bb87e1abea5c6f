#pragma once
// Where the notification window goes, in logical pixels: pure functions of its monitor.
#include <optional>

#include "platform/window_placement/window_placement.hpp"

namespace notification_window {

inline constexpr double shown_height = 192;
inline constexpr double min_height = 48;

// 420 wide at most (and the monitor's width less 96), 192 high, 48 from the right
// edge and 64 from the bottom.
platform::Rect corner_placement(const platform::Monitor& monitor);

// The window resized to `requested` height, clamped to [48, monitor height − 112],
// keeping its bottom edge, left edge and width. `current` is the window's outer
// rectangle in physical pixels when it could be read; otherwise the corner is assumed.
platform::Rect resized_placement(const platform::Monitor& monitor, std::optional<platform::Rect> current,
                                 double requested);

}  // namespace notification_window
