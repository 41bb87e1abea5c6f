#pragma once
// Other programs' windows as the shield pushes them aside: minimised through the
// window manager, the owner's rights read from /proc.
#include <chrono>
#include <filesystem>
#include <memory>

#include "focus_shield/shield_windows.hpp"

namespace focus_mode {

class DesktopBlockedWindows final : public focus_shield::BlockedWindows {
public:
    // `windows` may be null when the desktop is out of reach: nothing can be displaced.
    explicit DesktopBlockedWindows(std::shared_ptr<platform::ForegroundWindows> windows,
                                   std::filesystem::path proc_root = "/proc");

    focus_shield::DisplaceOutcome displace(platform::NativeWindow window,
                                           std::optional<std::uint32_t> process_id) override;
    focus_shield::Elevation elevation(std::uint32_t process_id) override;
    std::optional<platform::ScreenRect> rect(platform::NativeWindow window) override;

private:
    std::shared_ptr<platform::ForegroundWindows> windows_;
    std::filesystem::path proc_root_;
};

}  // namespace focus_mode
