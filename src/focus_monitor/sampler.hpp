#pragma once
// Takes a sample of the foreground window: its title, the process behind it,
// and how long the user has been away from keyboard and mouse.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "focus_guard/sample.hpp"
#include "platform/desktop_input/foreground.hpp"

namespace focus_monitor {

class ForegroundSampler {
public:
    explicit ForegroundSampler(std::shared_ptr<platform::ForegroundWindows> windows,
                               std::filesystem::path proc_root = "/proc");

    // None when no window is in front. Whatever cannot be read stays empty.
    std::optional<focus_guard::ForegroundSample> sample_foreground(std::int64_t now);

private:
    std::shared_ptr<platform::ForegroundWindows> windows_;
    std::filesystem::path proc_root_;
};

}  // namespace focus_monitor
