/*
 * Runs coroutines on the runtime's worker threads and checks what becomes of them when they throw
 * or when the runtime is stopped. Log lines arrive on those threads and are gathered in a locked
 * list that the test thread polls. Promises tell the test that a task has really begun, which must
 * be known before stopping it means anything.
 */
#include "io_runtime/io_runtime.hpp"

#include <gtest/gtest.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

class Lines {
public:
    // The sink captures `this`, so the object must outlive the runtime; the tests declare it first
    // for that reason. The line is copied into a string because the view may not last beyond the
    // call.
    io_runtime::Log sink()
    {
        return [this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        };
    }
    std::vector<std::string> get()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Polls every 5ms and gives up after five seconds, so a missing line fails the test instead of
    // hanging it.
    bool wait_for_count(std::size_t count)
    {
        for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;) {
            if (get().size() >= count)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The text is taken by value so that it lives in the coroutine frame; a reference could dangle
// once the timer suspends it.
asio::awaitable<void> fails_after_a_wait(std::string what)
{
    asio::steady_timer timer(co_await asio::this_coro::executor, 1ms);
    co_await timer.async_wait(asio::use_awaitable);
    throw std::runtime_error(what);
}

TEST(IoRuntime, AFailingTaskIsLoggedWithItsNameAndTheOthersRunOn)
{
    Lines lines;
    io_runtime::IoRuntime runtime(2, lines.sink());
    runtime.spawn("realtime channel", fails_after_a_wait("the socket broke"));
    // `spawn` takes a callable returning an awaitable as well as a ready awaitable, as in the line
    // above.
    runtime.spawn("note collaboration", [] { return fails_after_a_wait("no route"); });
    ASSERT_TRUE(lines.wait_for_count(2));

    std::promise<void> ran;
    runtime.spawn("after", [&]() -> asio::awaitable<void> {
        ran.set_value();
        co_return;
    });
    EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
    auto logged = lines.get();
    // With two workers the order of the failures is not fixed.
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, (std::vector<std::string>{"the note collaboration task failed: no route",
                                                "the realtime channel task failed: the socket broke"}));
}

// Stopping releases what the unfinished tasks hold, at once and in the caller's
// thread; nothing starts afterwards.
TEST(IoRuntime, StoppingEndsWaitingTasksAndLaterSpawnsDoNothing)
{
    Lines lines;
    io_runtime::IoRuntime runtime(1, lines.sink());
    auto held = std::make_shared<int>(0);
    std::promise<void> waiting;
    runtime.spawn("sleeper", [&waiting, held]() -> asio::awaitable<void> {
        asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::hours(1));
        waiting.set_value();
        co_await timer.async_wait(asio::use_awaitable);
    });
    ASSERT_EQ(waiting.get_future().wait_for(5s), std::future_status::ready);
    // One reference is the test's own and the other is the task's capture.
    EXPECT_EQ(held.use_count(), 2);
    runtime.stop();
    // The count must already be down when `stop` returns, without waiting for another thread.
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_TRUE(runtime.stopped());

    std::atomic<bool> started = false;
    runtime.spawn("late", [&]() -> asio::awaitable<void> {
        started = true;
        co_return;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(started);
    // A task ended by stopping is not logged as a failure.
    EXPECT_TRUE(lines.get().empty());
    // A second call to `stop` must be harmless.
    runtime.stop();
}

}  // namespace
