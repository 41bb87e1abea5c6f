#pragma once
// The tray on Linux: a GtkStatusIcon with its menu.
#include <memory>

#include "platform/tray/tray.hpp"

namespace platform {

std::unique_ptr<Tray> gtk_tray();

}  // namespace platform
