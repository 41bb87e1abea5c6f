#pragma once
// What the terminal panes read of other processes, from /proc: the process tree, a
// process's current folder, and the members of a session (a pane's shell leads one).
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    pid_t session = 0;
    bool zombie = false;  // ended, not yet waited for by its parent
};

// Every process visible here, in /proc's order. Processes that end during the scan
// are left out.
std::expected<std::vector<ProcessEntry>, std::string> process_snapshot();

// The process's current folder; none when the process is gone or not readable.
std::optional<std::filesystem::path> process_working_folder(pid_t pid);

// Members of `session` that have not ended.
std::size_t live_session_members(pid_t session);

// Sends `signal_number` to every process group with a member in `session`, and to
// every member itself (a member may have moved to a group led from elsewhere).
// Returns how many members there were.
std::size_t signal_session(pid_t session, int signal_number);

}  // namespace platform
