#pragma once
// Global hotkeys on Linux: grabs on the X server's root window, through GDK's
// connection (main thread only).
#include <memory>

#include "platform/shortcuts/global_shortcuts.hpp"

namespace platform {

std::unique_ptr<GlobalShortcuts> x11_global_shortcuts();

}  // namespace platform
