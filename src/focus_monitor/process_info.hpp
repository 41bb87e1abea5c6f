#pragma once
// What /proc tells of another program's process, for naming the application
// behind a window.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace focus_monitor {

// The executable's file name: from the link /proc/<pid>/exe when we may read
// it (our own user's processes), else the first word of the command line
// (readable for every process), else the kernel's short name. An
// interpreter's script is not looked through: `python3` runs the window.
std::optional<std::string> process_name(std::uint32_t pid, const std::filesystem::path& proc_root = "/proc");

// Whether the process runs with the administrator's rights (effective user 0);
// none when its status cannot be read.
std::optional<bool> process_runs_as_root(std::uint32_t pid, const std::filesystem::path& proc_root = "/proc");

}  // namespace focus_monitor
