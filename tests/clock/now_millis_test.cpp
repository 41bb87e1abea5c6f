/*
 * Checks the conversion of clock time points to whole milliseconds, and that the current time
 * agrees with the system clock.
 */
#include <gtest/gtest.h>

#include "clock/now_millis.hpp"

namespace {

using namespace std::chrono;

TEST(NowMillis, CountsWholeMillisecondsSinceTheEpoch)
{
    struct Case {
        system_clock::duration since_epoch;
        std::int64_t expected;
    };
    // 1 s plus 999,999,999 ns is 1999.999999 ms, which is cut to 1999, not rounded to 2000.
    const Case cases[] = {
        {seconds(1) + nanoseconds(999'999'999), 1999},
        {seconds(0), 0},
        {milliseconds(1'700'000'000'123), 1'700'000'000'123},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clock_time::epoch_millis(system_clock::time_point(c.since_epoch)), c.expected);
}

TEST(NowMillis, FollowsTheSystemClock)
{
    auto before = clock_time::epoch_millis(system_clock::now());
    auto now = clock_time::now_millis();
    EXPECT_GE(now, before);
    EXPECT_LT(now - before, 5'000);
}

}  // namespace
