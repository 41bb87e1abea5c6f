#pragma once
// shell_manifest_prepare, shell_manifest_discard, shell_manifest_run,
// shell_run_undo and shell_audit_list.
#include <vector>

#include "command/command.hpp"

namespace shell_manifests {

std::vector<command::CommandEntry> commands();

}  // namespace shell_manifests
