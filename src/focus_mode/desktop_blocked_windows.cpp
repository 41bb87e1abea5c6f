#include "focus_mode/desktop_blocked_windows.hpp"

#include "focus_monitor/process_info.hpp"

namespace focus_mode {
namespace {

using focus_shield::DisplaceOutcome;

// How long the window manager gets to carry out a minimise. X11 has no rights
// on windows: a window manager that does not comply is a failure, not a refusal.
constexpr auto minimize_wait = std::chrono::milliseconds(300);

}  // namespace

DesktopBlockedWindows::DesktopBlockedWindows(std::shared_ptr<platform::ForegroundWindows> windows,
                                             std::filesystem::path proc_root)
    : windows_(std::move(windows))
    , proc_root_(std::move(proc_root))
{
}

DisplaceOutcome DesktopBlockedWindows::displace(platform::NativeWindow window, std::optional<std::uint32_t> process_id)
{
    if (!windows_ || !windows_->exists(window))
        return DisplaceOutcome::not_applicable;
    // The id may have been taken by another program's window since the sample.
    if (process_id) {
        auto owner = windows_->process_id(window);
        if (owner && *owner != *process_id)
            return DisplaceOutcome::not_applicable;
    }
    if (windows_->is_minimized(window))
        return DisplaceOutcome::minimized;
    return windows_->minimize(window, minimize_wait) ? DisplaceOutcome::minimized : DisplaceOutcome::failed;
}

focus_shield::Elevation DesktopBlockedWindows::elevation(std::uint32_t process_id)
{
    auto root = focus_monitor::process_runs_as_root(process_id, proc_root_);
    if (!root)
        return focus_shield::Elevation::unknown;
    return *root ? focus_shield::Elevation::elevated : focus_shield::Elevation::not_elevated;
}

std::optional<platform::ScreenRect> DesktopBlockedWindows::rect(platform::NativeWindow window)
{
    if (!windows_ || !windows_->exists(window))
        return std::nullopt;
    return windows_->rect(window);
}

}  // namespace focus_mode
