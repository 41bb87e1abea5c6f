#pragma once
// The desktop input services on the X11 display of $DISPLAY: the foreground window from
// the window manager's EWMH properties, keys through the XTEST extension, and the
// CLIPBOARD selection, served by a thread of its own while the program owns it.
#include <expected>
#include <memory>
#include <string>

#include "platform/desktop_input/clipboard.hpp"
#include "platform/desktop_input/foreground.hpp"
#include "platform/desktop_input/keyboard.hpp"

namespace platform {

struct DesktopInput {
    std::shared_ptr<ForegroundWindows> foreground;
    std::shared_ptr<KeyboardInput> keyboard;
    std::shared_ptr<Clipboard> clipboard;
};

// Fails when the display cannot be opened.
std::expected<DesktopInput, std::string> open_x11_desktop_input();

}  // namespace platform
