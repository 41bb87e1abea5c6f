// Task overlays through the command table: normalised on save, stamped past
// the server's copy when pushed, and kept while their push is pending.
#include "devices/collection_device.hpp"
#include "fake_sockets/sync_v2_acks.hpp"
#include "task_overlays_store/overlays.hpp"
#include "tasks_store/tasks.hpp"

#include <gtest/gtest.h>

namespace {

using Device = devices::Device<task_overlays_store::TaskOverlaysPolicy, tasks_store::TasksPolicy>;

json::Value overlay(const std::string& id, std::int64_t updated_at)
{
    return {{"id", id}, {"categoryId", "cat-seed-high"}, {"createdAt", 1}, {"updatedAt", updated_at}};
}

TEST(TaskOverlaysOffline, SaveNormalisesRemindersAndListsNewestFirst)
{
    Device device;
    auto with_reminders = overlay("a", 10);
    // Lead times are clamped to 0..1440, stripped of duplicates and sorted from longest to
    // shortest: 30, 2000, 30, -5 becomes 1440, 30, 0. The unknown style "loud" becomes null
    // instead of failing the save.
    with_reminders["reminders"] = {{"leadMinutes", {30, 2000, 30, -5}}, {"style", "loud"}};
    EXPECT_EQ(device.invoke("task_overlay_save", {{"overlay", with_reminders}}).error(), "Sign in to cloud sync first");
    // An overlay given as an array is read by position, so this one has only an id. Its timestamps
    // default to 0, which puts it after "a" in the list. The save reports an error as signed out,
    // yet the overlay is stored and queued.
    EXPECT_FALSE(device.invoke("task_overlay_save", {{"overlay", json::Value::array({"b"})}}));
    auto listed = device.ok("task_overlays_list");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], json::Value::parse(R"({"id":"a","categoryId":"cat-seed-high",
        "reminders":{"leadMinutes":[1440,30,0],"escalateEveryMinutes":null,"style":null},"createdAt":1,"updatedAt":10})"));
    EXPECT_EQ(listed[1], json::Value::parse(R"({"id":"b","createdAt":0,"updatedAt":0})"));
    EXPECT_EQ(device.objects("task_overlays_pending_push"), 2);
}

TEST(TaskOverlaysOffline, TheCollectionsOwnFlagDecidesForOverlaysButNotForTasks)
{
    Device device;
    device.sync_v2(true);
    // The global switch is on, but a collection flag of 0 puts the overlays back on the legacy
    // path. The same flag for tasks has no effect.
    device.set_meta("feature:sync_v2:taskOverlays", "0");
    device.set_meta("feature:sync_v2:tasks", "0");
    EXPECT_FALSE(device.invoke("task_overlay_save", {{"overlay", overlay("o", 1)}})) << "legacy: the save reports";
    EXPECT_EQ(
        device.ok("task_save", {{"task", {{"id", "t"}, {"title", "x"}, {"createdAt", 1}, {"updatedAt", 1}}}})["status"],
        "savedLocally")
        << "tasks follow the global flag alone";
    EXPECT_EQ(device.dirty("tasks"), std::vector<std::string>{"t"});
    // The legacy path records pending work in its push queue, not as a dirty row.
    EXPECT_TRUE(device.dirty("taskOverlays").empty());
}

class TaskOverlaysSynced : public ::testing::Test {
protected:
    void SetUp() override { fake_sockets::serve_sync_v2_writes_with_object(server); }

    fake_backend::FakeBackend server;
    std::string user = server.add_account("ada@example.com", "secret-password");
    // The members are initialised in the order they are declared: the account needs the server,
    // and the device needs both. Moving them would use a member before it exists.
    Device device{server, user};
};

TEST_F(TaskOverlaysSynced, LegacySaveIsStampedPastTheServerCopy)
{
    device.ok("task_overlays_list");  // one-time import done
    server.put_object(user, "taskOverlays", "o", overlay("o", 500));
    // The server's copy is stamped 500 and the save only 300, so the push uses 500 + 1 = 501. The
    // local row takes the same stamp, as the list below shows.
    EXPECT_EQ(device.ok("task_overlay_save", {{"overlay", overlay("o", 300)}})["status"], "synced");
    EXPECT_EQ(server.object(user, "taskOverlays", "o")->data["updatedAt"], 501);
    EXPECT_EQ(device.ok("task_overlays_list")[0]["updatedAt"], 501);
}

TEST_F(TaskOverlaysSynced, QueuedOverlaysSurviveThePruneAndLandWhenTheServerReturns)
{
    device.ok("task_overlays_list");
    // The fault stays armed for up to 100 requests, so that retries within the save fail too;
    // clear_faults ends it.
    server.fail_next("/v1/", 503, 100);
    EXPECT_FALSE(device.invoke("task_overlay_save", {{"overlay", overlay("pending", 10)}}));
    server.clear_faults();
    EXPECT_EQ(device.ids("task_overlays_list"), std::vector<std::string>{"pending"})
        << "sent during the list, it is neither pruned nor hidden";
    EXPECT_EQ(device.objects("taskOverlays"), 1);
    // With no copy on the server to outrank, the overlay keeps its own stamp of 10.
    EXPECT_EQ(server.object(user, "taskOverlays", "pending")->data["updatedAt"], 10);

    server.fail_next("/v1/", 503, 100);
    // The delete reports the failure but has taken effect locally, and waits in its queue until
    // the next list sends it.
    EXPECT_FALSE(device.invoke("task_overlay_delete", {{"id", "pending"}}));
    EXPECT_EQ(device.objects("taskOverlays_pending_delete"), 1);
    server.clear_faults();
    EXPECT_EQ(device.ids("task_overlays_list"), std::vector<std::string>{});
    EXPECT_EQ(device.objects("taskOverlays_pending_delete"), 0);
    // The server keeps the object as a deleted record, so the lookup still finds it.
    EXPECT_TRUE(server.object(user, "taskOverlays", "pending")->deleted);
}

}  // namespace
