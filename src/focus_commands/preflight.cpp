/*
 * Lists programs running as root that have a titled window, by walking the client windows and
 * looking each owner up under proc_root; a window whose details cannot be read is skipped, not
 * reported as an error.
 */
#include "focus_commands/preflight.hpp"

#include <algorithm>

#include "focus_monitor/process_info.hpp"

namespace focus_commands {

std::vector<records::ShieldPreflightWindow> shield_preflight(platform::ForegroundWindows& windows,
                                                             std::uint32_t own_process_id,
                                                             const std::filesystem::path& proc_root)
{
    std::vector<records::ShieldPreflightWindow> found;
    for (platform::NativeWindow window : windows.client_windows()) {
        auto title = windows.title(window);
        auto pid = windows.process_id(window);
        if (!title || title->empty() || !pid || *pid == 0 || *pid == own_process_id)
            continue;
        // Only a definite true goes on, so an unknown owner is left out.
        if (focus_monitor::process_runs_as_root(*pid, proc_root) != true)
            continue;
        auto process = focus_monitor::process_name(*pid, proc_root);
        if (!process)
            continue;
        // The first window found supplies the title for its program.
        if (std::ranges::any_of(found, [&](const auto& entry) { return entry.process == *process; }))
            continue;
        found.push_back({.process = std::move(*process), .displayName = std::nullopt, .windowTitle = std::move(title)});
    }
    return found;
}

}  // namespace focus_commands
