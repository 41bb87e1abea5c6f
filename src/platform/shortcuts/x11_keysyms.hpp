#pragma once
// The X11 keysym of a hotkey's key code ("KeyD", "Space", "MediaPlayPause"), shared by
// the key grabs and by the key-state checks of the desktop input layer.
#include <cstdint>
#include <string_view>

namespace platform {

// 0 (NoSymbol) for a code that no X11 key produces.
std::uint32_t x11_keysym(std::string_view code);

}  // namespace platform
