#pragma once
// WindowPlacement over the GTK shell's windows. No toolkit type in this header.
#include <memory>

#include "platform/gtk/desktop_shell.hpp"
#include "platform/window_placement/window_placement.hpp"

namespace platform {

std::unique_ptr<WindowPlacement> gtk_window_placement(DesktopShell& shell);

}  // namespace platform
