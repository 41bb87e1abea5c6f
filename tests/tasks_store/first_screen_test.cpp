// The Tasks page's first screen kept between runs: it is answered back only while no
// write of the tasks' rows has happened since it was kept, and it is not kept while the
// tasks' exchange with the server may still write rows the page has not been given.
#include "devices/collection_device.hpp"
#include "sync_collection/list_deadline.hpp"
#include "tasks_store/commands.hpp"
#include "tasks_store/first_screen.hpp"
#include "tasks_store/tasks.hpp"

#include <gtest/gtest.h>

#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using devices::CommandDevice;

json::Value task(const std::string& id, std::int64_t updated_at)
{
    return {{"id", id}, {"title", "Task " + id}, {"createdAt", 1}, {"updatedAt", updated_at}};
}

// The id of the single row tells one screen from another, so a test can see which of them was
// kept.
json::Value screen(const std::string& first_row)
{
    return {{"form", 1}, {"lists", json::Value::array()}, {"rows", {task(first_row, 1)}}};
}

class FirstScreen : public ::testing::Test {
protected:
    // Remote tasks cached by an earlier test would otherwise reach this one, as the cache is not
    // part of the device.
    void SetUp() override { tasks_store::clear_remote_tasks_cache(); }

    json::Value kept() { return device.ok("tasks_first_screen"); }
    // The command answers true when the screen is kept and false when it is declined for now. A
    // screen it refuses outright is an error instead, which this helper does not expect; tests of
    // refusal call invoke themselves.
    json::Value keep(const json::Value& given) { return device.ok("tasks_first_screen_keep", {{"screen", given}}); }

    CommandDevice device{tasks_store::commands()};
};

TEST_F(FirstScreen, NothingIsAnsweredBeforeAScreenIsKept) { EXPECT_EQ(kept(), nullptr); }

TEST_F(FirstScreen, AKeptScreenIsAnsweredAsGivenUntilTheTasksAreWritten)
{
    (void)device.invoke("task_save", {{"task", task("a", 10)}});  // signed out: stored, then the sign-in text
    ASSERT_EQ(keep(screen("a")), true);
    EXPECT_EQ(kept(), screen("a"));
    EXPECT_EQ(kept(), screen("a")) << "reading it changes nothing";
    // The list may not count as a write, or opening the page would discard the very screen kept
    // for it.
    device.ok("tasks_list");
    EXPECT_EQ(kept(), screen("a")) << "a list writes no row";
}

// Every kind of write of the tasks' rows sets the screen aside; keeping it anew brings it back.
TEST_F(FirstScreen, EachWriteOfTheTasksSetsTheScreenAside)
{
    (void)device.invoke("task_save", {{"task", task("a", 10)}});
    // The order matters: the first write creates "b", which the last one deletes. "a" exists
    // beforehand, so the second is an edit and not a new task.
    const std::vector<std::pair<std::string, std::function<void()>>> writes{
        {"a new task",
         [&] {
             (void)device.invoke("task_save", {{"task", task("b", 20)}});
         }},
        {"an edit",
         [&] {
             (void)device.invoke("task_save", {{"task", task("a", 30)}});
         }},
        {"a delete",
         [&] {
             (void)device.invoke("task_delete", {{"id", "b"}});
         }},
    };
    for (const auto& [write, run] : writes) {
        // Each round keeps the screen afresh, so that the null afterwards can only come from the
        // write just run.
        ASSERT_EQ(keep(screen("a")), true) << write;
        run();
        EXPECT_EQ(kept(), nullptr) << "after " << write;
    }
    ASSERT_EQ(keep(screen("c")), true);
    EXPECT_EQ(kept(), screen("c"));
}

TEST_F(FirstScreen, TheSameScreenKeptAgainWritesNothing)
{
    ASSERT_EQ(keep(screen("a")), true);
    // The counter of this collection moves when its row is written, which makes a needless write
    // visible even though the content is the same.
    const auto writes = device.count("SELECT counter FROM sync_changes WHERE collection = 'tasks_first_screen'");
    ASSERT_EQ(keep(screen("a")), true);
    EXPECT_EQ(device.count("SELECT counter FROM sync_changes WHERE collection = 'tasks_first_screen'"), writes);
    EXPECT_EQ(kept(), screen("a"));

    (void)device.invoke("task_save", {{"task", task("b", 20)}});
    // Equal content is not enough to skip the write here. The kept screen belongs to the state
    // before "b" was saved, so it has to be stored again to be answered.
    ASSERT_EQ(keep(screen("a")), true) << "the same screen, after a write of the tasks";
    EXPECT_EQ(kept(), screen("a"));
}

TEST_F(FirstScreen, AScreenThatIsNoObjectOrTooLongIsRefusedAndTheKeptOneStands)
{
    ASSERT_EQ(keep(screen("a")), true);
    // The array holds a valid screen, yet only an object is taken at the top level.
    EXPECT_FALSE(device.invoke("tasks_first_screen_keep", {{"screen", json::Value::array({screen("b")})}}));
    EXPECT_FALSE(device.invoke("tasks_first_screen_keep", {{"screen", nullptr}}));
    json::Value long_screen = screen("b");
    // The description alone is as long as the limit, so the keys and the other values around it
    // take the whole screen past it.
    long_screen["rows"][0]["description"] = std::string(tasks_store::max_first_screen_text, 'x');
    EXPECT_FALSE(device.invoke("tasks_first_screen_keep", {{"screen", long_screen}}));
    // None of the three refusals may have touched the screen kept first.
    EXPECT_EQ(kept(), screen("a"));
}

TEST_F(FirstScreen, TheKeptScreenIsDeviceLocal)
{
    ASSERT_EQ(keep(screen("a")), true);
    // The screen is stored as an ordinary object of its own collection, so it must be shown to
    // stay out of both the dirty rows and the outbox.
    EXPECT_EQ(device.objects("tasks_first_screen"), 1);
    EXPECT_TRUE(device.dirty("tasks_first_screen").empty()) << "no push sends it";
    EXPECT_EQ(device.count("SELECT COUNT(*) FROM sync_outbox WHERE collection = 'tasks_first_screen'"), 0);
}

// Signed in: while an exchange of the tasks goes on, or has ended with an outcome the page
// was told of and has not listed since, nothing is kept.
TEST(FirstScreenSignedIn, NothingIsKeptWhileTheTasksExchangeIsUnsettled)
{
    using sync_collection::ListExchange;
    fake_backend::FakeBackend server;
    const std::string user = server.add_account("ada@example.com", "secret-password");
    CommandDevice device{tasks_store::commands(), server, user};
    boost::asio::thread_pool pool{1};
    auto deadline = std::make_shared<sync_collection::ListDeadline>(pool.get_executor(), std::chrono::milliseconds(0));
    // The keep command looks up exchanges through the device's state. The deadline has to be
    // registered before the first keep, or no exchange would ever hold it back.
    device.state().manage(deadline);
    const auto keep = [&](const std::string& row) {
        return device.ok("tasks_first_screen_keep", {{"screen", screen(row)}});
    };

    // With no exchange claimed yet, being signed in does not prevent keeping.
    ASSERT_EQ(keep("a"), true);
    // The claim opens an exchange for this user and the tasks collection, and it counts as going
    // on until it is finished and released.
    auto first = deadline->claim(user, tasks_store::TasksPolicy::collection, [] {});
    EXPECT_EQ(keep("b"), false) << "the exchange goes on";

    const json::Text served{"[]"};
    // The page is served an empty list first, and the exchange then finishes with one task more.
    // The difference is what the page is told of.
    first.exchange->served(&served);
    first.exchange->finish(json::Text{R"([{"id":"new"}])"});
    // Releasing the exchange does not settle it: the page still shows the old list, and its screen
    // would be out of date from the start.
    deadline->release(user, tasks_store::TasksPolicy::collection, first.exchange.get());
    EXPECT_EQ(keep("c"), false) << "the page was told of a change it has not listed";

    // This second claim stands for the list the page asks for after being told. It serves nothing
    // early, so its result reaches the page as the answer itself and nothing is left to report.
    auto next = deadline->claim(user, tasks_store::TasksPolicy::collection, [] {});
    next.exchange->finish(json::Text{R"([{"id":"new"}])"});
    deadline->release(user, tasks_store::TasksPolicy::collection, next.exchange.get());
    EXPECT_EQ(keep("d"), true) << "the list it asked for has ended its exchange";
    EXPECT_EQ(device.ok("tasks_first_screen"), screen("d"));
    // Waits for work still on the pool while the server, the device and the deadline exist.
    pool.join();
}

}  // namespace
