/*
 * Turns system-clock instants into whole epoch milliseconds by rounding down: 1,999 microseconds
 * after the epoch give 1.
 */
#include "clock/now_millis.hpp"

namespace clock_time {

std::int64_t epoch_millis(std::chrono::system_clock::time_point instant)
{
    using namespace std::chrono;
    return floor<milliseconds>(instant.time_since_epoch()).count();
}

std::int64_t now_millis() { return epoch_millis(std::chrono::system_clock::now()); }

}  // namespace clock_time
