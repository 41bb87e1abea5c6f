#pragma once
// Whether a pane's shell is running something: a pane is busy while some process
// descends from its shell. A long busy stretch that ends is reported as finished.
#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "platform/pty/process_table.hpp"

namespace terminal {

// Generations below a shell that still count as its descendants.
inline constexpr int descendant_generations = 40;
// Busy checks in a row after which the return to idle is worth a "finished".
inline constexpr std::uint32_t finished_after_checks = 3;

// For each shell in order: whether some process of the snapshot descends from it,
// at most `descendant_generations` below. A walk up the tree stops at a process
// that is gone.
std::vector<bool> busy_shells(const std::vector<platform::ProcessEntry>& processes, const std::vector<pid_t>& shells);

struct PaneActivity {
    bool busy = false;
    std::uint32_t busy_streak = 0;
};

struct ActivityUpdate {
    bool changed = false;  // the busy state differs from the last one reported
    bool finished = false;  // the shell became idle after a long busy stretch
};

ActivityUpdate update_pane_activity(PaneActivity& pane, bool observed_busy);

}  // namespace terminal
