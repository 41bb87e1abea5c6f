// Tasks between two devices of one user over the fake backend, in both sync
// modes, and through a backend outage.
#include "backend_auth/account_commands.hpp"
#include "categories_store/categories.hpp"
#include "devices/collection_device.hpp"
#include "fake_sockets/sync_v2_acks.hpp"
#include "local_store/object_reader.hpp"
#include "tasks_store/tasks.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace {

using Device = devices::Device<tasks_store::TasksPolicy, categories_store::CategoriesPolicy>;

json::Value task(const std::string& id, const std::string& title, std::int64_t updated_at)
{
    return {{"id", id}, {"title", title}, {"createdAt", 1}, {"updatedAt", updated_at}};
}

class TaskSync : public ::testing::TestWithParam<bool>,
                 protected devices::TwoDevices<tasks_store::TasksPolicy, categories_store::CategoriesPolicy> {
protected:
    void SetUp() override
    {
        tasks_store::clear_remote_tasks_cache();
        laptop.sync_v2(GetParam());
        desktop.sync_v2(GetParam());
    }
};

TEST_P(TaskSync, SavesAndDeletesReachTheOtherDevice)
{
    EXPECT_EQ(laptop.ok("task_save", {{"task", task("t1", "write report", 100)}})["status"], "synced");
    EXPECT_EQ(laptop.ok("task_save", {{"task", task("t2", "call bank", 200)}})["status"], "synced");
    auto seen = desktop.ok("tasks_list");
    ASSERT_EQ(seen.size(), 2u);
    std::set<std::string> titles{seen[0]["title"].get<std::string>(), seen[1]["title"].get<std::string>()};
    EXPECT_EQ(titles, (std::set<std::string>{"write report", "call bank"}));

    // An edit on the desktop comes back to the laptop.
    auto edited = seen[0]["id"] == "t1" ? seen[0] : seen[1];
    edited["title"] = "write the final report";
    edited["updatedAt"] = edited["updatedAt"].get<std::int64_t>() + 1000;
    EXPECT_EQ(desktop.ok("task_save", {{"task", edited}})["status"], "synced");
    EXPECT_EQ(laptop.ok("task_delete", {{"id", "t2"}}), nullptr);

    for (auto* device : {&laptop, &desktop}) {
        auto listed = device->ok("tasks_list");
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0]["title"], "write the final report");
    }
    EXPECT_TRUE(server.object(user, "tasks", "t2") == std::nullopt || server.object(user, "tasks", "t2")->deleted);
    EXPECT_EQ(laptop.objects("tasks_pending_push") + laptop.objects("tasks_pending_delete"), 0);
}

TEST_P(TaskSync, CommandsAnswerFromTheStoreWhileTheBackendIsDownAndCatchUpAfter)
{
    EXPECT_EQ(laptop.ok("task_save", {{"task", task("kept", "kept", 100)}})["status"], "synced");
    EXPECT_EQ(laptop.ok("task_save", {{"task", task("doomed", "doomed", 100)}})["status"], "synced");
    ASSERT_EQ(desktop.ids("tasks_list").size(), 2u);

    server.fail_next("/v1/", 503, 1000, "maintenance");
    auto saved = laptop.invoke("task_save", {{"task", task("offline", "written offline", 300)}});
    auto deleted = laptop.invoke("task_delete", {{"id", "doomed"}});
    if (GetParam()) {
        ASSERT_TRUE(saved && deleted) << "sync v2 keeps failed pushes dirty";
        EXPECT_EQ(*saved, json::Value({{"status", "savedLocally"}, {"waiting", 1}})) << "the save says it waits";
    } else {
        EXPECT_EQ(saved.error(), "Backend request failed with status 503 Service Unavailable: maintenance");
        EXPECT_EQ(deleted.error(), "Backend request failed with status 503 Service Unavailable: maintenance");
    }
    auto listed = laptop.ids("tasks_list");
    std::ranges::sort(listed);
    EXPECT_EQ(listed, (std::vector<std::string>{"kept", "offline"}));

    server.clear_faults();
    laptop.ok("tasks_list");  // the queued changes land
    ASSERT_TRUE(server.object(user, "tasks", "offline"));
    EXPECT_EQ(server.object(user, "tasks", "offline")->data["title"], "written offline");
    auto seen = desktop.ids("tasks_list");
    std::ranges::sort(seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"kept", "offline"}));
    EXPECT_EQ(laptop.objects("tasks_pending_push") + laptop.objects("tasks_pending_delete"), 0);
    EXPECT_TRUE(laptop.dirty("tasks").empty());
    EXPECT_EQ(laptop.ok("task_save", {{"task", task("kept", "kept again", 400)}}),
              json::Value({{"status", "synced"}, {"waiting", 0}}))
        << "nothing waits once the server took the changes";
}

INSTANTIATE_TEST_SUITE_P(BothModes, TaskSync, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SyncV2" : "Legacy"; });

TEST(TaskSyncLegacy, ServerCopyWinsEqualStampsAndUnsharedLocalTasksSurviveARecentFetch)
{
    tasks_store::clear_remote_tasks_cache();
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    Device device(server, user);
    device.ok("tasks_list");  // import done, nothing on the server
    server.put_object(user, "tasks", "t", task("t", "server title", 50));
    (void)local_store::put_object<tasks_store::TasksPolicy>(
        device.store(), "tasks", "t", *json::read_value<records::Task>(task("t", "local title", 50)));
    auto listed = device.ok("tasks_list");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["title"], "server title");
}

// Copies written here outside any save (by another process, or before a crash), each
// against the server's copy of the same task: only those newer than it go out with the list.
TEST(TaskSyncLegacy, AListSendsEachLocalCopyNewerThanTheServersAndNoOther)
{
    tasks_store::clear_remote_tasks_cache();
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    Device device(server, user);
    device.ok("tasks_list");  // import done, nothing on the server
    struct Case {
        std::int64_t server_at;
        std::int64_t local_at;
        bool sent;
    };
    const Case cases[] = {{50, 60, true}, {60, 50, false}, {50, 50, false}};
    // Many tasks, so that each local copy must meet its own server copy among them all.
    constexpr int per_case = 40;
    for (int index = 0; index < per_case * 3; ++index) {
        const auto& c = cases[index % 3];
        const auto id = "t" + std::to_string(index);
        server.put_object(user, "tasks", id, task(id, "on the server", c.server_at));
        (void)local_store::put_object<tasks_store::TasksPolicy>(
            device.store(), "tasks", id, *json::read_value<records::Task>(task(id, "written here", c.local_at)));
    }
    server.clear_requests();

    std::map<std::string, std::string> listed_titles;
    for (const auto& listed : device.ok("tasks_list"))
        listed_titles[listed["id"].get<std::string>()] = listed["title"].get<std::string>();
    ASSERT_EQ(listed_titles.size(), static_cast<std::size_t>(per_case * 3));
    for (int index = 0; index < per_case * 3; ++index) {
        const auto id = "t" + std::to_string(index);
        const char* kept = cases[index % 3].sent ? "written here" : "on the server";
        SCOPED_TRACE(id);
        EXPECT_EQ(server.object(user, "tasks", id)->data["title"], kept);
        EXPECT_EQ(listed_titles[id], kept);
    }
}

TEST(TaskSyncLegacy, ARecordTheProgramCannotReadNeitherStopsTheListNorCostsItsLocalCopy)
{
    tasks_store::clear_remote_tasks_cache();
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    Device device(server, user);
    device.ok("tasks_list");  // import done, nothing on the server
    device.ok("task_save", {{"task", task("kept", "synced here", 10)}});
    ASSERT_TRUE(server.object(user, "tasks", "kept"));
    server.put_object(user, "tasks", "one", task("one", "first", 20));
    // Another version wrote the kept task in a shape this one cannot read.
    server.put_object(user, "tasks", "kept", {{"id", "kept"}, {"title", 7}, {"createdAt", 1}, {"updatedAt", 30}});
    server.put_object(user, "tasks", "two", task("two", "second", 40));

    auto listed = device.ok("tasks_list");
    std::set<std::string> titles;
    for (const auto& item : listed)
        titles.insert(item["title"].get<std::string>());
    EXPECT_EQ(titles, (std::set<std::string>{"first", "second", "synced here"}));
}

TEST(TaskSyncLegacy, QueuedDeletesAreSentOnlyWhileNoNewerServerCopyExists)
{
    tasks_store::clear_remote_tasks_cache();
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    Device device(server, user);
    device.ok("tasks_list");
    for (auto id : {"edited", "stale"})
        server.put_object(user, "tasks", id, task(id, "on the server", 1));

    server.fail_next("/v1/", 503, 10);
    EXPECT_FALSE(device.invoke("task_delete", {{"id", "edited"}}));
    EXPECT_FALSE(device.invoke("task_delete", {{"id", "stale"}}));
    server.clear_faults();
    EXPECT_EQ(device.objects("tasks_pending_delete"), 2);

    auto deleted_at = [&](const char* id) {
        return **local_store::read_tombstone_updated_at(device.store(), "tasks", id);
    };
    // Edited elsewhere after the delete: the edit wins. Saved at exactly the
    // delete's time: the delete wins.
    server.put_object(user, "tasks", "edited", task("edited", "edited elsewhere", deleted_at("edited") + 1));
    server.put_object(user, "tasks", "stale", task("stale", "on the server", deleted_at("stale")));
    server.clear_requests();

    auto listed = device.ok("tasks_list");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["title"], "edited elsewhere");
    EXPECT_EQ(server.count("DELETE", "/v1/workspace/tasks/edited"), 0u);
    EXPECT_EQ(server.count("DELETE", "/v1/workspace/tasks/stale"), 1u);
    EXPECT_EQ(device.objects("tasks_pending_delete"), 0);
}

// Two writes wait in the queue; while the list's flush has one of them out
// (its answer held back by the server), the user saves the task "edited"
// again. The flush must neither write its older copy over that save here nor
// send it over the save's copy on the server.
TEST(TaskSyncLegacy, SaveDuringAFlushSurvivesHereAndOnTheServer)
{
    using namespace std::chrono_literals;
    for (std::string held_back : {"edited", "other"}) {
        SCOPED_TRACE("the flush's request held back: " + held_back);
        tasks_store::clear_remote_tasks_cache();
        fake_backend::FakeBackend server;
        auto user = server.add_account("ada@example.com", "secret-password");
        Device device(server, user);
        device.ok("tasks_list");
        server.fail_next("/v1/workspace/tasks/", 503, 100);
        EXPECT_FALSE(device.invoke("task_save", {{"task", task("edited", "old title", 100)}}));
        EXPECT_FALSE(device.invoke("task_save", {{"task", task("other", "other", 100)}}));
        server.clear_faults();
        server.clear_requests();
        ASSERT_EQ(device.objects("tasks_pending_push"), 2);

        const auto held_path = "/v1/workspace/tasks/" + held_back;
        server.delay_next(held_path, 3s);
        auto listing = std::async(std::launch::async, [&] { return device.invoke("tasks_list"); });
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             server.count("PUT", held_path) == 0 && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(5ms);
        ASSERT_EQ(server.count("PUT", held_path), 1u);
        EXPECT_EQ(device.ok("task_save", {{"task", task("edited", "new title", 200)}})["status"], "synced");
        ASSERT_EQ(listing.wait_for(0s), std::future_status::timeout) << "the save must land during the flush";
        ASSERT_TRUE(listing.get());

        auto stored = local_store::get_object<tasks_store::TasksPolicy>(device.store(), "tasks", "edited");
        ASSERT_TRUE(stored && *stored);
        EXPECT_EQ((*stored)->title, "new title");
        device.ok("tasks_list");  // sends whatever is still queued
        EXPECT_EQ(server.object(user, "tasks", "edited")->data["title"], "new title");
        auto listed = device.ok("tasks_list");
        auto edited = std::ranges::find_if(listed, [](const auto& entry) { return entry["id"] == "edited"; });
        ASSERT_NE(edited, listed.end());
        EXPECT_EQ((*edited)["title"], "new title");
        EXPECT_EQ(device.objects("tasks_pending_push"), 0);
    }
}

// A task saved and sent while a list waits for the server's copy of the
// collection is missing from that copy, yet the server holds it: the list must
// not prune it here for deleted elsewhere.
TEST(TaskSyncLegacy, ATaskSavedWhileTheListIsFetchedIsNotPrunedForMissingFromIt)
{
    using namespace std::chrono_literals;
    tasks_store::clear_remote_tasks_cache();
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    Device device(server, user);
    device.ok("tasks_list");
    server.clear_requests();

    server.delay_next("/v1/workspace/tasks", 2s);
    auto listing = std::async(std::launch::async, [&] { return device.invoke("tasks_list"); });
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         server.count("GET", "/v1/workspace/tasks") == 0 && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(server.count("GET", "/v1/workspace/tasks"), 1u);
    EXPECT_EQ(device.ok("task_save", {{"task", task("fresh", "saved during the list", 100)}})["status"], "synced");
    ASSERT_EQ(listing.wait_for(0s), std::future_status::timeout) << "the save must land during the fetch";
    ASSERT_TRUE(listing.get());

    auto stored = local_store::get_object<tasks_store::TasksPolicy>(device.store(), "tasks", "fresh");
    ASSERT_TRUE(stored && *stored) << "the saved task was pruned";
    EXPECT_TRUE(server.object(user, "tasks", "fresh"));
    EXPECT_EQ(device.ok("tasks_list").size(), 1u);
}

// A list runs while a save of an old task is out: first while the save waits
// for the server's list, when the server does not hold the task yet, then
// while the answer to its write is held back. The list must not take the task
// for deleted elsewhere: the save answers ok, so the task must stay here and
// reach the server.
TEST(TaskSyncLegacy, AListRunningDuringASaveNeitherLosesNorHidesTheTask)
{
    using namespace std::chrono_literals;
    struct Case {
        std::string method;
        std::string held_path;
    };
    for (const auto& held : {Case{"GET", "/v1/workspace/tasks"}, Case{"PUT", "/v1/workspace/tasks/fresh"}}) {
        SCOPED_TRACE("the save's request held back: " + held.method);
        tasks_store::clear_remote_tasks_cache();
        fake_backend::FakeBackend server;
        auto user = server.add_account("ada@example.com", "secret-password");
        Device device(server, user);
        device.ok("tasks_list");
        server.clear_requests();

        server.delay_next(held.held_path, 2s);
        auto saving = std::async(std::launch::async, [&] {
            return device.invoke("task_save", {{"task", task("fresh", "saved", 100)}});
        });
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             server.count(held.method, held.held_path) == 0 && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(5ms);
        ASSERT_EQ(server.count(held.method, held.held_path), 1u);
        EXPECT_EQ(device.ids("tasks_list"), std::vector<std::string>{"fresh"});
        ASSERT_EQ(saving.wait_for(0s), std::future_status::timeout) << "the list must run during the save";
        auto saved = saving.get();
        ASSERT_TRUE(saved) << saved.error();

        auto stored = local_store::get_object<tasks_store::TasksPolicy>(device.store(), "tasks", "fresh");
        ASSERT_TRUE(stored && *stored) << "the saved task was pruned";
        ASSERT_TRUE(server.object(user, "tasks", "fresh")) << "the saved task never reached the server";
        EXPECT_EQ(device.ids("tasks_list"), std::vector<std::string>{"fresh"});
        EXPECT_EQ(device.objects("tasks_pending_push"), 0);
    }
}

// The server's task list is kept to be served while the server cannot be
// reached; after a sign-in as somebody else it must not be the new user's.
// A list that cannot reach the server serves the store merged with the server's
// list as last fetched, under the fetched list's rules. Each row is a task in one
// of the states that merge depends on; what the list answers once the server
// fails must be what the fetch made of it, with what changed here since on top.
TEST(TaskSyncLegacy, AListWithoutTheServerMergesItsLastListAsTheFetchedOneDid)
{
    enum class Since { nothing, edited_here, deleted_here };
    struct Row {
        const char* id;
        std::optional<std::pair<const char*, std::int64_t>> there;  // the server's copy: title, stamp
        std::optional<std::pair<const char*, std::int64_t>> here;  // the store's copy, not queued
        Since since;
        std::int64_t edit_stamp;  // the local edit's stamp, after the fetch
        const char* listed_without;  // the title listed once the server fails; null: not listed
    };
    const Row rows[] = {
        {"written there", {{"theirs", 20}}, std::nullopt, Since::nothing, 0, "theirs"},
        {"edited there", {{"edited there", 20}}, {{"as synced", 10}}, Since::nothing, 0, "edited there"},
        {"equal stamps", {{"server's", 50}}, {{"local", 50}}, Since::nothing, 0, "server's"},
        {"deleted there", std::nullopt, {{"as synced", 10}}, Since::nothing, 0, nullptr},
        {"edited here", {{"as synced", 20}}, {{"as synced", 20}}, Since::edited_here, 30, "edited here"},
        {"both, newer here", {{"edited there", 40}}, {{"as synced", 20}}, Since::edited_here, 50, "edited here"},
        {"both, newer there", {{"edited there", 40}}, {{"as synced", 20}}, Since::edited_here, 35, "edited there"},
        {"deleted here", {{"as synced", 20}}, {{"as synced", 20}}, Since::deleted_here, 0, nullptr},
    };
    tasks_store::clear_remote_tasks_cache();
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    Device device(server, user);
    device.ok("tasks_list");  // import done, nothing on the server
    for (const Row& row : rows) {
        if (row.there)
            server.put_object(user, "tasks", row.id, task(row.id, row.there->first, row.there->second));
        if (row.here)
            (void)local_store::put_object<tasks_store::TasksPolicy>(
                device.store(), "tasks", row.id,
                *json::read_value<records::Task>(task(row.id, row.here->first, row.here->second)));
    }
    // Every field a task carries must come back from the server's list as it went in.
    json::Value full = task("full", "every field", 60);
    full["description"] = "with a description";
    full["status"] = "in_progress";
    full["priority"] = "urgent";
    full["energyLevel"] = "low";
    full["estimatedMinutes"] = 25;
    full["scheduledStart"] = "2026-03-01T09:30";
    full["scheduleFlexibility"] = "flexible";
    full["recurrence"] = {{"frequency", "weekly"},
                          {"interval", 2},
                          {"weekdays", json::Value::array({1, 3})},
                          {"completions", json::Value::array({{{"date", "2026-03-04"}, {"completedAt", 7}}})},
                          {"excludedDates", json::Value::array({"2026-03-18"})},
                          {"until", "2026-06-30"}};
    full["reminders"] = {
        {"leadMinutes", json::Value::array({30, 10})}, {"escalateEveryMinutes", nullptr}, {"style", "alarm"}};
    full["autoCompleteOnEnd"] = true;
    full["tags"] = json::Value::array({"errand", "ünïcode \"quoted\""});
    full["ownerId"] = "grace";
    full["share"] = {{"role", "editor"}, {"nested", {{"z", 1}, {"a", json::Value::array({true, nullptr})}}}};
    full["sharedWith"] = json::Value::array({"ada"});
    server.put_object(user, "tasks", "full", full);

    auto by_id = [](const json::Value& listed) {
        std::map<std::string, json::Value> found;
        for (const json::Value& record : listed)
            found.emplace(record.at("id").get<std::string>(), record);
        return found;
    };
    const auto fetched = by_id(device.ok("tasks_list"));
    ASSERT_TRUE(fetched.contains("full"));

    server.fail_next("/v1/", 503, 1000, "maintenance");
    for (const Row& row : rows) {
        if (row.since == Since::edited_here)
            (void)device.invoke("task_save", {{"task", task(row.id, "edited here", row.edit_stamp)}});
        if (row.since == Since::deleted_here)
            (void)device.invoke("task_delete", {{"id", row.id}});
    }
    const auto served = by_id(device.ok("tasks_list"));
    server.clear_faults();

    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        auto listed = served.find(row.id);
        if (!row.listed_without) {
            EXPECT_EQ(listed, served.end());
            continue;
        }
        ASSERT_NE(listed, served.end());
        EXPECT_EQ(listed->second.at("title").get<std::string>(), row.listed_without);
        if (row.since == Since::nothing) {
            EXPECT_EQ(listed->second, fetched.at(row.id));
        }
    }
    ASSERT_TRUE(served.contains("full"));
    EXPECT_EQ(served.at("full"), fetched.at("full"));
    EXPECT_EQ(served.size(), fetched.size() - 1) << "only the task deleted here has gone";
}

// The server's list is kept as it came: a record the fetch passed over is passed
// over again, and costs the list without the server none of the others.
TEST(TaskSyncLegacy, AListWithoutTheServerPassesOverWhatItsLastFetchPassedOver)
{
    tasks_store::clear_remote_tasks_cache();
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    Device device(server, user);
    device.ok("tasks_list");  // import done, nothing on the server
    server.put_object(user, "tasks", "readable", task("readable", "read", 20));
    server.put_object(user, "tasks", "unreadable",
                      {{"id", "unreadable"}, {"title", 7}, {"createdAt", 1}, {"updatedAt", 30}});
    EXPECT_EQ(device.ids("tasks_list"), std::vector<std::string>{"readable"});
    server.fail_next("/v1/", 503, 10, "maintenance");
    EXPECT_EQ(device.ids("tasks_list"), std::vector<std::string>{"readable"});
}

TEST(TaskSyncLegacy, SigningInAsAnotherUserNeverShowsTheLastUsersServerTasks)
{
    tasks_store::clear_remote_tasks_cache();
    fake_backend::FakeBackend server;
    auto ada = server.add_account("ada@example.com", "secret-password-1");
    server.add_account("grace@example.com", "secret-password-2");
    Device device(server, ada);
    device.backend().user_caches().add(tasks_store::clear_remote_tasks_cache);  // as start-up registers it
    server.put_object(ada, "tasks", "ada-task", task("ada-task", "Ada's task", 100));
    EXPECT_EQ(device.ids("tasks_list"), std::vector<std::string>{"ada-task"});

    auto signed_in = backend_auth::backend_auth_login(
        device.backend(), {std::nullopt, "grace@example.com", "secret-password-2", std::nullopt, std::nullopt});
    ASSERT_TRUE(signed_in) << signed_in.error();
    server.fail_next("/v1/workspace/tasks", 503, 10);
    EXPECT_EQ(device.ids("tasks_list"), std::vector<std::string>{});
}

}  // namespace
