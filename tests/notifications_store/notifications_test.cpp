// The notification commands through the command table: offline and between
// two devices in both sync modes, the local copy winning equal stamps, saves
// that answer success while queued, and the pruning of read entries beyond
// the newest two hundred.
#include "devices/collection_device.hpp"
#include "local_store/object_writer.hpp"
#include "notifications_store/notifications.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Policy = notifications_store::NotificationsPolicy;
using Device = devices::Device<Policy>;
using TwoDevices = devices::TwoDevices<notifications_store::NotificationsPolicy>;

// Kind, title and body are fixed, so two records compare equal exactly when id, stamps and read
// flag agree.
json::Value notification(const std::string& id, std::int64_t created_at, std::int64_t updated_at, bool read = false)
{
    return {{"id", id},     {"kind", "reminder"},      {"title", "Water the plants"}, {"body", ""},
            {"read", read}, {"createdAt", created_at}, {"updatedAt", updated_at}};
}

json::Value save_args(const json::Value& record) { return {{"notification", record}}; }

TEST(NotificationsOffline, SavesAreStoredQueuedAndSayTheyWaitDeletesReportTheFailure)
{
    Device device;
    // The older entry carries the later update stamp (50 against 10), so a list sorted by
    // updatedAt would come out in the wrong order below.
    EXPECT_EQ(device.ok("notification_save", save_args(notification("old", 1, 50)))["status"], "savedLocally");
    EXPECT_EQ(device.ok("notification_save", save_args(notification("new", 2, 10)))["status"], "savedLocally");
    EXPECT_EQ(device.ids("notifications_list"), (std::vector<std::string>{"new", "old"})) << "newest created first";
    EXPECT_EQ(device.objects("notifications_pending_push"), 2);

    // Unlike a save, an offline delete answers with an error, yet it still takes effect locally:
    // the entry leaves the list and the delete waits in its queue.
    EXPECT_EQ(device.invoke("notification_delete", {{"id", "old"}}).error(), "Sign in to cloud sync first");
    EXPECT_EQ(device.objects("notifications_pending_delete"), 1);
    EXPECT_EQ(device.ids("notifications_list"), std::vector<std::string>{"new"});
    EXPECT_FALSE(device.invoke("notification_save", save_args(notification(" ", 1, 1)))) << "a blank id";

    // Work queued in legacy mode must survive the switch: after the next list call the push queue
    // is empty and both changes are found as dirty objects instead.
    device.sync_v2(true);
    EXPECT_EQ(device.ids("notifications_list"), std::vector<std::string>{"new"});
    EXPECT_EQ(device.objects("notifications_pending_push"), 0);
    EXPECT_EQ(device.dirty("notifications").size(), 2u) << "the queued save and the queued delete";
}

TEST(NotificationsSynced, ReachTheOtherDeviceInBothModes)
{
    TwoDevices devices;
    // Both rounds use the same pair of devices, legacy first. Each round has its own id, so the
    // second does not meet the entry deleted in the first, and each ends with an empty list.
    for (bool v2 : {false, true}) {
        SCOPED_TRACE(v2 ? "sync v2" : "legacy");
        devices.laptop.sync_v2(v2);
        devices.desktop.sync_v2(v2);
        const std::string id = v2 ? "n2" : "n1";
        EXPECT_EQ(devices.laptop.ok("notification_save", save_args(notification(id, 1, 1)))["status"], "synced");
        EXPECT_EQ(devices.desktop.ok("notifications_list"), json::Value::array({notification(id, 1, 1)}));
        EXPECT_EQ(devices.laptop.ok("notification_delete", {{"id", id}}), nullptr);
        EXPECT_EQ(devices.desktop.ok("notifications_list"), json::Value::array());
    }
}

TEST(NotificationsSynced, OnEqualStampsTheLegacyListServesTheLocalCopy)
{
    TwoDevices devices;
    EXPECT_EQ(devices.laptop.ok("notification_save", save_args(notification("n", 1, 5)))["status"], "synced");
    // The server's copy differs only in its read flag and has the same updatedAt of 5. The laptop
    // holds its own copy and keeps showing unread; the desktop has none and shows the server's.
    devices.server.put_object(devices.user, "notifications", "n", notification("n", 1, 5, true));
    EXPECT_EQ(devices.laptop.ok("notifications_list")[0]["read"], false);
    EXPECT_EQ(devices.desktop.ok("notifications_list")[0]["read"], true);
}

// 201 notifications, created at 1..201, written by another device; the
// oldest is the one beyond the newest 200.
void fill_server(TwoDevices& devices, bool oldest_read)
{
    for (std::int64_t created = 1; created <= 201; ++created) {
        // Update stamps run against creation: n1 gets 499 and n201 gets 299. Choosing by updatedAt
        // would therefore drop n201 instead of n1. Even numbers are read, so n2 is a read entry
        // just inside the newest 200.
        const auto record = notification("n" + std::to_string(created), created, 500 - created,
                                         created == 1 ? oldest_read : created % 2 == 0);
        devices.server.put_object(devices.user, "notifications", record["id"], record);
    }
}

// The parameter is the sync mode, true for v2, so each prune test must hold for both.
class NotificationsPrune : public ::testing::TestWithParam<bool> {
protected:
    bool v2() const { return GetParam(); }

    // The laptop's first list reads them.
    void fill(bool oldest_read)
    {
        fill_server(devices, oldest_read);
        devices.laptop.sync_v2(v2());
    }

    TwoDevices devices;
};

TEST_P(NotificationsPrune, OnlyReadEntriesBeyondTheNewestTwoHundredArePruned)
{
    fill(true);
    EXPECT_EQ(devices.laptop.ok("notifications_list").size(), 201u) << "the pruning call still lists it";
    // A deleted object is still found on the server, marked as deleted, which is why the flag is
    // checked and not its absence.
    EXPECT_TRUE(devices.server.object(devices.user, "notifications", "n1")->deleted);
    const auto after = devices.laptop.ids("notifications_list");
    ASSERT_EQ(after.size(), 200u);
    EXPECT_EQ(after.front(), "n201");
    EXPECT_EQ(after.back(), "n2") << "read entries among the newest 200 stay";
}

TEST_P(NotificationsPrune, AnUnreadEntryBeyondTheNewestTwoHundredStays)
{
    fill(false);
    EXPECT_EQ(devices.laptop.ok("notifications_list").size(), 201u);
    // The second call is the real check: a call that prunes still lists the entry, so a wrong
    // prune would only show up here.
    EXPECT_EQ(devices.laptop.ok("notifications_list").size(), 201u);
    EXPECT_FALSE(devices.server.object(devices.user, "notifications", "n1")->deleted);
}

INSTANTIATE_TEST_SUITE_P(BothModes, NotificationsPrune, ::testing::Bool());

// The laptop marks the pruned entry unread again, offline, while the list's
// delete is out: that write and its queue entry outlive the prune.
TEST(NotificationsPruneLegacy, AnEntryWrittenWhileItsDeleteIsOutStaysWithItsQueueEntry)
{
    TwoDevices devices;
    fill_server(devices, true);
    auto unread = notification("n1", 1, 600);
    // The handler runs inside the laptop's first list call, at the moment its delete request is
    // being answered. That makes the overlap of write and delete certain without any threads.
    devices.server.route("DELETE", "/v1/workspace/notifications/n1", [&](const auto&, const auto&) {
        auto& store = devices.laptop.store();
        records::Notification record{"n1", "reminder", "Water the plants"};
        record.createdAt = 1;
        // Later than the 499 the server's copy carries, so the local write wins when the next list
        // merges the two.
        record.updatedAt = 600;
        EXPECT_TRUE(
            local_store::put_object<Policy>(store, "notifications", "n1", record, local_store::PushQueue::leave_clean));
        // The queue entry is made by hand, next to the stored record, because the prune has to
        // leave both in place.
        EXPECT_TRUE(sync_collection::enqueue_push(store, Policy::push_queue, "n1"));
        // A success answer, so the list sees its delete as done and would go on to remove the
        // local copy if it did not notice the newer write.
        return fake_backend::Reply{204, "", ""};
    });

    EXPECT_EQ(devices.laptop.ok("notifications_list").size(), 201u);
    EXPECT_EQ(devices.server.count("DELETE", "/v1/workspace/notifications/n1"), 1u);
    EXPECT_EQ(devices.laptop.objects("notifications_pending_push"), 1) << "the write is still queued";
    const auto listed = devices.laptop.ok("notifications_list");
    ASSERT_EQ(listed.size(), 201u) << "the entry written meanwhile was pruned";
    // With createdAt 1 it sorts last, at index 200. Comparing the whole record shows that the
    // laptop's unread version is listed, not the server's read one.
    EXPECT_EQ(listed[200], unread);
}

TEST(NotificationsPruneOffline, TheLegacyListPrunesNothingWithoutTheServersList)
{
    // A single device with no sign-in, so the records are put straight into its store and no list
    // can come from a server.
    Device device;
    for (std::int64_t created = 1; created <= 201; ++created) {
        records::Notification stored{"n" + std::to_string(created), "reminder", "Water the plants"};
        stored.read = true;
        stored.createdAt = created;
        ASSERT_TRUE(local_store::put_object<notifications_store::NotificationsPolicy>(device.store(), "notifications",
                                                                                      stored.id, stored));
    }
    EXPECT_EQ(device.ok("notifications_list").size(), 201u);
    // Listing twice shows that the first call pruned nothing, though n1 is read and beyond the
    // newest 200.
    EXPECT_EQ(device.ok("notifications_list").size(), 201u);
    device.sync_v2(true);
    EXPECT_EQ(device.ok("notifications_list").size(), 201u);
    EXPECT_EQ(device.ok("notifications_list").size(), 200u) << "sync v2 prunes locally and pushes later";
    // The pruned row is kept, marked deleted and dirty, so that the deletion can still be pushed
    // once a server is reachable.
    EXPECT_EQ(device.count("SELECT COUNT(*) FROM sync_objects WHERE deleted = 1 AND dirty = 1 "
                           "AND collection = 'notifications' AND object_id = 'n1'"),
              1);
}

}  // namespace
