#pragma once
// The quick window's commands: `quick_show`, `quick_hide`, `quick_set_hit_regions`
// (`regions`). They need a QuickWindow registered as managed state.
#include <vector>

#include "command/command.hpp"
#include "quick_window/quick_window.hpp"
#include "records/window.hpp"

namespace quick_window {

command::CommandResult quick_show(command::State<QuickWindow> quick);
command::CommandResult quick_hide(command::State<QuickWindow> quick);
command::CommandResult quick_set_hit_regions(command::State<QuickWindow> quick, std::vector<records::HitRect> regions);

std::vector<command::CommandEntry> commands();

}  // namespace quick_window
