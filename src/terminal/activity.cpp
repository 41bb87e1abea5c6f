/*
 * Tells which shells are busy from one process snapshot, and turns successive busy readings of a
 * pane into change and finish reports. Each process is followed up its parents to the nearest
 * listed shell, which it marks busy. The second function folds one reading into the state kept in
 * the pane, so it is to be called once per check.
 */
#include "terminal/activity.hpp"

#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace terminal {

std::vector<bool> busy_shells(const std::vector<platform::ProcessEntry>& processes, const std::vector<pid_t>& shells)
{
    std::vector<bool> busy(shells.size(), false);
    std::unordered_map<pid_t, std::size_t> shell_index;
    for (std::size_t i = 0; i < shells.size(); ++i)
        shell_index.emplace(shells[i], i);
    std::unordered_map<pid_t, pid_t> parent_of;
    for (const auto& process : processes)
        parent_of.emplace(process.pid, process.parent);

    for (const auto& process : processes) {
        if (shell_index.contains(process.pid))
            continue;  // a shell does not make itself busy
        pid_t current = process.parent;
        for (int hops = 0; current != 0;) {
            if (auto shell = shell_index.find(current); shell != shell_index.end()) {
                busy[shell->second] = true;
                break;
            }
            auto parent = parent_of.find(current);
            // A child matches after 0 hops and a 40th-generation descendant after 39; the count
            // also ends the walk if the snapshot's parent links form a loop.
            if (++hops == descendant_generations || parent == parent_of.end())
                break;
            current = parent->second;
        }
    }
    return busy;
}

ActivityUpdate update_pane_activity(PaneActivity& pane, bool observed_busy)
{
    ActivityUpdate update;
    if (observed_busy != pane.busy) {
        pane.busy = observed_busy;
        update.changed = true;
    }
    if (observed_busy) {
        if (pane.busy_streak < std::numeric_limits<std::uint32_t>::max())
            ++pane.busy_streak;
    } else {
        // Taken before the reset: three busy readings and then an idle one report a finish, two do
        // not.
        update.finished = pane.busy_streak >= finished_after_checks;
        pane.busy_streak = 0;
    }
    return update;
}

}  // namespace terminal
