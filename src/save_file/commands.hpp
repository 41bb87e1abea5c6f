#pragma once
// `save_file_as` (`name`, `bytes`); it needs a platform::FileDialogs registered as
// managed state.
#include <vector>

#include "command/command.hpp"

namespace save_file {

std::vector<command::CommandEntry> commands();

}  // namespace save_file
