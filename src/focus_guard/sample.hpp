#pragma once
// One observation of the foreground window; never stored.
#include <cstdint>
#include <optional>
#include <string>

namespace focus_guard {

struct ForegroundSample {
    std::optional<std::uint64_t> window{};
    std::optional<std::string> process_name{};  // the executable's file name, as the system gives it
    std::optional<std::string> window_title{};
    std::optional<std::string> display_name{};  // the application's own name for itself
    std::optional<std::uint32_t> process_id{};
    std::int64_t observed_at = 0;  // epoch ms; the guard's "now" for this sample
    std::uint64_t idle_seconds = 0;
    bool scattered = false;  // set by the scoring on its own copy
};

}  // namespace focus_guard
