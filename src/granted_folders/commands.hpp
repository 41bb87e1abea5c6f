#pragma once
// `shell_root_grant` (the system folder picker, then the grant), `shell_roots_list`
// and `shell_root_revoke` (`alias`). They need the local store's context and a
// platform::FileDialogs registered as managed state.
#include <vector>

#include "command/command.hpp"

namespace granted_folders {

std::vector<command::CommandEntry> commands();

}  // namespace granted_folders
