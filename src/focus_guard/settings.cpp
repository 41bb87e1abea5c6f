#include "focus_guard/settings.hpp"

#include <algorithm>

#include "text/ascii.hpp"
#include "text/white_space.hpp"

namespace focus_guard {

std::vector<std::string> normalize_focus_list(std::vector<std::string> entries)
{
    std::vector<std::string> normal;
    normal.reserve(entries.size());
    for (const std::string& entry : entries) {
        std::string_view trimmed = text::trim_white_space(entry);
        if (!trimmed.empty())
            normal.push_back(text::ascii_lower(trimmed));
    }
    std::stable_sort(normal.begin(), normal.end());
    normal.erase(std::unique(normal.begin(), normal.end()), normal.end());
    return normal;
}

records::FocusGuardSettings clamp_focus_guard_settings(records::FocusGuardSettings settings)
{
    settings.pollIntervalSeconds = std::clamp<std::uint64_t>(settings.pollIntervalSeconds, 1, 10);
    settings.scoreThreshold = std::clamp(settings.scoreThreshold, 3.0, 12.0);
    double preview_ceiling = std::max(settings.scoreThreshold - 0.5, 0.5);
    settings.previewThreshold = std::clamp(settings.previewThreshold, 0.5, preview_ceiling);
    settings.cooldownMinutes = std::clamp<std::uint64_t>(settings.cooldownMinutes, 1, 60);
    settings.maxNudgesPerSession = std::clamp<std::uint32_t>(settings.maxNudgesPerSession, 1, 12);
    settings.defaultSessionMinutes = std::clamp<std::uint64_t>(settings.defaultSessionMinutes, 15, 240);
    settings.allowProcesses = normalize_focus_list(std::move(settings.allowProcesses));
    settings.allowHosts = normalize_focus_list(std::move(settings.allowHosts));
    settings.blockProcesses = normalize_focus_list(std::move(settings.blockProcesses));
    settings.blockHosts = normalize_focus_list(std::move(settings.blockHosts));
    return settings;
}

}  // namespace focus_guard
