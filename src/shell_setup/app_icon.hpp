#pragma once
// The application's icon: 256 × 256 RGBA pixels, drawn once and kept for the process.
#include "platform/window_placement/window_placement.hpp"

namespace shell_setup {

platform::IconImage application_icon();

}  // namespace shell_setup
