#pragma once
// The program's clock: milliseconds since 1970-01-01 00:00:00 UTC.
#include <chrono>
#include <cstdint>

namespace clock_time {

// Whole milliseconds of a system-clock instant; the part below a millisecond is
// dropped towards the epoch, as a count of elapsed milliseconds would be.
std::int64_t epoch_millis(std::chrono::system_clock::time_point instant);

std::int64_t now_millis();

}  // namespace clock_time
