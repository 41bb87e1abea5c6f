#pragma once
// Before a session at shield level starts: the programs with windows open that
// run with the administrator's rights, which the shield may not be able to
// push aside.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/desktop_input/foreground.hpp"
#include "records/focus.hpp"

namespace focus_commands {

// One entry per program, in the order of its first window; untitled windows
// and this program's own are passed over.
std::vector<records::ShieldPreflightWindow> shield_preflight(platform::ForegroundWindows& windows,
                                                             std::uint32_t own_process_id,
                                                             const std::filesystem::path& proc_root = "/proc");

}  // namespace focus_commands
