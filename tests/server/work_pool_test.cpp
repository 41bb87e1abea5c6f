// The pool for blocking work that a server's stop joins: what reaches it after the
// join must still be answered, or its request waits for ever with its connection
// open and its frame never released.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <optional>
#include <thread>

#include "server/router/pool.hpp"

namespace server_tests {
namespace {

namespace asio = boost::asio;

std::optional<std::thread::id> ran_on(server_router::WorkPool& pool)
{
    asio::io_context context;
    std::optional<std::thread::id> answer;
    asio::co_spawn(
        context,
        [&]() -> asio::awaitable<void> { answer = co_await pool.run([] { return std::this_thread::get_id(); }); },
        asio::detached);
    // Bounded, so that work never answered fails the test instead of hanging it.
    context.run_for(std::chrono::seconds(30));
    return answer;
}

TEST(WorkPool, WorkIsAnsweredFromThePoolBeforeItsJoinAndWhereItsCallerRunsAfter)
{
    server_router::WorkPool pool(2);
    const auto before = ran_on(pool);
    ASSERT_TRUE(before);
    EXPECT_NE(*before, std::this_thread::get_id());
    pool.join();
    const auto after = ran_on(pool);
    ASSERT_TRUE(after) << "work handed over after the join was never answered";
    EXPECT_EQ(*after, std::this_thread::get_id());
}

}  // namespace
}  // namespace server_tests
