// The fifteen folder commands through the command table: each collection
// offline, between two devices in both sync modes, and the folder item
// identity rule on the way in and out.
#include "folders_device.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <thread>

namespace folders_test {
namespace {

// In the first half, without sync v2, an offline command returns an error although its work is
// done locally: the record is stored and queued, or removed and its delete queued. In the second
// half sync v2 is on, and the same commands succeed.
TEST(FoldersOffline, EachCollectionStoresNormalisedRecordsQueuesThemAndDeletes)
{
    for (const auto& member : members()) {
        SCOPED_TRACE(member.collection);
        Device device;
        EXPECT_EQ(device.invoke(member.save, member.save_args("a", 10)).error(), "Sign in to cloud sync first");
        EXPECT_FALSE(device.invoke(member.save, member.save_args("b", 20)));
        // The list is ordered by updatedAt, newest first, so b at 20 comes before a at 10.
        EXPECT_EQ(device.ok(member.list), json::Value::array({member.stored("b", 20), member.stored("a", 10)}));
        EXPECT_EQ(device.objects(member.push_queue), 2);

        EXPECT_EQ(device.invoke(member.remove, member.delete_args("b")).error(), "Sign in to cloud sync first");
        EXPECT_EQ(device.objects(member.delete_queue()), 1);
        EXPECT_EQ(device.ids(member.list), std::vector<std::string>{member.id("a")});

        device.sync_v2(true);
        // The three waiting changes are the new c, the queued write of a, and the queued delete of
        // b. Switching modes must carry the older queues over, or the first two would be lost.
        EXPECT_EQ(device.ok(member.save, member.save_args("c", 5))["waiting"], 3)
            << "sync v2 saves offline wait for the next push";
        EXPECT_EQ(device.ok(member.remove, member.delete_args("a")), nullptr);
        EXPECT_EQ(device.ids(member.list), std::vector<std::string>{member.id("c")});
        EXPECT_EQ(device.objects(member.push_queue), 0) << "the queued writes became dirty marks";
        EXPECT_EQ(device.objects(member.delete_queue()), 0) << "and so did the queued delete";
        // Still three, since deleting a replaces its pending write rather than adding a change: a
        // and b are now deletes and c is a save.
        EXPECT_EQ(device.dirty(member.collection).size(), 3u);
    }
}

TEST(FoldersOffline, TheMigrationMarkerIsWrittenOnceAndAnyValueCounts)
{
    Device device;
    // Preset with a value other than the "1" the code writes, so that an overwrite would show. The
    // presence of the key is what marks the migration as done.
    device.set_meta("migration.folder_links.v1", "0");
    device.ok("folders_list");
    device.ok("folder_links_list");
    EXPECT_EQ(device.count("SELECT COUNT(*) FROM sync_meta WHERE key = 'migration.folders.v1' AND value = '1'"), 1);
    EXPECT_EQ(device.count("SELECT COUNT(*) FROM sync_meta WHERE key = 'migration.folder_links.v1' AND value = '0'"),
              1);
}

TEST(FoldersOffline, AFolderItemNoIdCanBeMadeForIsRefusedBeforeAnythingIsStored)
{
    Device device;
    device.sync_v2(true);
    // Neither route to an id works here: the given id has the unknown section "decks", and the
    // fields lack an itemId.
    const auto refused = device.invoke("folder_item_save",
                                       {{"item", {{"id", "fi:p1:decks:d1"}, {"folderId", "p1"}, {"section", "Deck"}}}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "folder item id must be fi:{folderId}:{section}:{itemId} with colon-free segments, section "
              "task|note|expense|file|date|link|financeEntry|deck, \u2264128 bytes; got fi:p1:decks:d1");
    EXPECT_EQ(device.objects("folderItems"), 0);

    // An id alone that makes one fills in the fields.
    EXPECT_EQ(device.ok("folder_item_save", {{"item", {{"id", "fi:p1:note:n1"}, {"updatedAt", 3}}}})["status"],
              "savedLocally");
    // The folderId, section and itemId were read out of the id "fi:p1:note:n1"; createdAt was not
    // sent and is stored as 0.
    EXPECT_EQ(device.ok("folder_items_list")[0],
              json::Value::parse(R"({"id":"fi:p1:note:n1","folderId":"p1","section":"note","itemId":"n1",
                  "createdAt":0,"updatedAt":3})"));
    EXPECT_EQ(device.ok("folder_item_delete", {{"id", "any id at all"}}), nullptr) << "deletes take any id";
}

TEST(FoldersSynced, EachCollectionReachesTheOtherDeviceInBothModes)
{
    for (const auto& member : members()) {
        SCOPED_TRACE(member.collection);
        TwoDevices devices;
        EXPECT_EQ(devices.laptop.ok(member.list), json::Value::array());  // the one-time import, with nothing to send
        EXPECT_EQ(devices.laptop.ok(member.save, member.save_args("a", 10))["status"], "synced");
        EXPECT_EQ(devices.desktop.ok(member.list), json::Value::array({member.stored("a", 10)}));
        EXPECT_EQ(devices.laptop.ok(member.remove, member.delete_args("a")), nullptr);
        EXPECT_EQ(devices.desktop.ok(member.list), json::Value::array());

        // Both devices switch in the same round, with the server and stores kept, so the second
        // half also runs on what the first mode left behind. A fresh name, b, keeps it apart from
        // the deleted a.
        devices.laptop.sync_v2(true);
        devices.desktop.sync_v2(true);
        EXPECT_EQ(devices.laptop.ok(member.save, member.save_args("b", 20))["status"], "synced");
        EXPECT_EQ(devices.desktop.ok(member.list), json::Value::array({member.stored("b", 20)}));
        EXPECT_EQ(devices.laptop.ok(member.remove, member.delete_args("b")), nullptr);
        EXPECT_EQ(devices.desktop.ok(member.list), json::Value::array());
    }
}

// Tests that start with sync v2 off, on a laptop and a desktop sharing one user and server.
class FoldersLegacy : public ::testing::Test {
protected:
    // Gets the one-time import of folders out of the way, so the faults and server objects a test
    // sets up next meet ordinary commands.
    void SetUp() override { EXPECT_EQ(devices.laptop.ok("folders_list"), json::Value::array()); }

    json::Value folder(const std::string& id, std::int64_t updated_at)
    {
        return {{"id", id}, {"name", "Garden"}, {"createdAt", 1}, {"updatedAt", updated_at}};
    }

    // Must stay ahead of the references below: members are initialised in declaration order, and
    // those bind to parts of this one.
    TwoDevices devices;
    Device& laptop = devices.laptop;
    fake_backend::FakeBackend& server = devices.server;
    const std::string& user = devices.user;
};

TEST_F(FoldersLegacy, ANewRecordSurvivesThePassInWhichItIsFirstPushed)
{
    // A large count, so that each request the save makes fails however many there are;
    // clear_faults then drops the unused rest.
    server.fail_next("/v1/", 503, 100);
    EXPECT_FALSE(laptop.invoke("folder_save", {{"folder", folder("new", 10)}}));
    server.clear_faults();
    EXPECT_EQ(laptop.ids("folders_list"), std::vector<std::string>{"new"})
        << "fetched before the push, the server's list lacks it; it is listed all the same";
    EXPECT_EQ(laptop.objects("folders"), 1) << "and not pruned from the store";
    EXPECT_EQ(laptop.objects("folders_pending_push"), 0);
    EXPECT_TRUE(server.object(user, "folders", "new"));
    // This second list finds the record on the server, so it must give the same answer by the
    // ordinary route.
    EXPECT_EQ(laptop.ids("folders_list"), std::vector<std::string>{"new"});
}

TEST_F(FoldersLegacy, AQueuedDeleteReachesTheServerAfterASwitchToSyncV2)
{
    EXPECT_EQ(laptop.ok("folder_save", {{"folder", folder("old", 10)}})["status"], "synced");
    // Fails one request for this folder, enough to leave the delete in the queue while the server
    // still holds a live copy.
    server.fail_next("/v1/workspace/folders/old", 503);
    EXPECT_FALSE(laptop.invoke("folder_delete", {{"id", "old"}}));
    EXPECT_EQ(laptop.objects("folders_pending_delete"), 1);
    ASSERT_FALSE(server.object(user, "folders", "old")->deleted);

    // The queued delete was recorded under the other mode. The next list has to send it, or the
    // folder would come back from the server's copy.
    laptop.sync_v2(true);
    EXPECT_EQ(laptop.ok("folders_list"), json::Value::array());
    EXPECT_TRUE(server.object(user, "folders", "old")->deleted);
    EXPECT_EQ(laptop.objects("folders_pending_delete"), 0);
    EXPECT_EQ(devices.desktop.ok("folders_list"), json::Value::array());
}

TEST_F(FoldersLegacy, PushesAreStampedPastTheServerCopyAndTheStampSaturates)
{
    // The server is at 200 and the save arrives with 100, so the pushed record gets 200 + 1 = 201.
    // With its own time it would look older than the copy it replaces.
    server.put_object(user, "folders", "f", folder("f", 200));
    EXPECT_EQ(laptop.ok("folder_save", {{"folder", folder("f", 100)}})["status"], "synced");
    EXPECT_EQ(server.object(user, "folders", "f")->data["updatedAt"], 201);

    // No later time exists than INT64_MAX, and adding 1 would overflow, so the stamp has to stay
    // there.
    server.put_object(user, "folders", "f", folder("f", INT64_MAX));
    EXPECT_EQ(laptop.ok("folder_save", {{"folder", folder("f", 300)}})["status"], "synced");
    EXPECT_EQ(server.object(user, "folders", "f")->data["updatedAt"], INT64_MAX) << "never wraps to the past";
    EXPECT_EQ(laptop.ok("folders_list")[0]["updatedAt"], INT64_MAX);
}

TEST_F(FoldersLegacy, AFolderItemIdTravelsAsOnePathSegment)
{
    // The empty id makes the save build one from the other fields. They hold a space, a slash, a
    // question mark and a hash, and an unescaped slash would split the path, while a question mark
    // or hash would end it.
    const json::Value item{{"id", ""}, {"folderId", "p 1/x?"}, {"section", "task"}, {"itemId", "t#1"}};
    EXPECT_EQ(laptop.ok("folder_item_save", {{"item", item}})["status"], "synced");
    const std::string id = "fi:p 1/x?:task:t#1";
    ASSERT_TRUE(server.object(user, "folderItems", id));
    EXPECT_EQ(server.count("PUT", "/v1/workspace/folderItems/fi:p%201%2Fx%3F:task:t%231"), 1u)
        << "the colons stay as they are, the rest is percent-encoded";
    EXPECT_EQ(laptop.ok("folder_item_delete", {{"id", id}}), nullptr);
    EXPECT_TRUE(server.object(user, "folderItems", id)->deleted);
}

TEST(FoldersImport, TwoCommandsAtOnceUploadTheLocalRecordsOnce)
{
    TwoDevices devices;
    auto& laptop = devices.laptop;
    // Keeps the link on the laptop alone, so the import that follows has one local record to
    // upload.
    devices.server.fail_next("/v1/", 503, 100);
    EXPECT_FALSE(laptop.invoke("folder_link_save", {{"link", {{"id", "l1"}, {"url", "https://a.example"}}}}));
    devices.server.clear_faults();
    // The first fetch of the import is slow, so that the second command asks while the first waits.
    devices.server.delay_next("/v1/workspace/folderLinks", std::chrono::milliseconds(300));
    // The threads use the laptop by reference, so both must be joined before the counts are read
    // and before devices goes out of scope.
    std::thread first([&] { laptop.ok("folder_links_list"); });
    std::thread second([&] { laptop.ok("folder_links_list"); });
    first.join();
    second.join();
    // One upload for two commands: the second must find the import done or wait for it, not start
    // its own.
    EXPECT_EQ(devices.server.count("POST", "/v1/workspace/folderLinks/import"), 1u);
    EXPECT_EQ(devices.desktop.ids("folder_links_list"), std::vector<std::string>{"l1"});
}

// An item the server holds under an id of another shape (an earlier version's,
// say) is listed under its canonical id; deleting that id removes it here and
// on the server, in either sync mode. The control is an item stored under
// its canonical id.
TEST(FolderItemsTwoDevices, DeletingTheListedIdRemovesAnItemStoredUnderAnotherId)
{
    const std::string canonical = "fi:p:task:t";
    for (bool v2 : {false, true}) {
        for (const std::string stored_id : {"legacy-item", "fi:p:task:t"}) {
            folders_test::TwoDevices two;
            two.laptop.sync_v2(v2);
            two.desktop.sync_v2(v2);
            // Put straight on the server, because a save through a device would turn the id into
            // the canonical one.
            two.server.put_object(two.user, "folderItems", stored_id,
                                  {{"id", stored_id},
                                   {"folderId", "p"},
                                   {"section", "task"},
                                   {"itemId", "t"},
                                   {"createdAt", 1},
                                   {"updatedAt", 1}});
            const std::string where = std::string(v2 ? "sync v2, " : "legacy, ") + stored_id;
            EXPECT_EQ(two.desktop.ids("folder_items_list"), std::vector<std::string>{canonical}) << where;
            // The laptop lists before the delete so that it holds a local copy too, which the
            // later list must remove.
            EXPECT_EQ(two.laptop.ids("folder_items_list"), std::vector<std::string>{canonical}) << where;

            EXPECT_EQ(two.desktop.ok("folder_item_delete", {{"id", canonical}}), nullptr) << where;
            // The desktop is asked again after the laptop, to catch an item that the laptop's list
            // might have sent back to the server.
            for (auto* device : {&two.desktop, &two.laptop, &two.desktop}) {
                EXPECT_EQ(device->ids("folder_items_list"), std::vector<std::string>{}) << where;
                EXPECT_EQ(device->objects("folderItems"), 0) << where;
            }
            // Either outcome counts as removed: no object under the stored id, or one marked
            // deleted.
            auto on_server = two.server.object(two.user, "folderItems", stored_id);
            EXPECT_TRUE(!on_server || on_server->deleted) << where;
        }
    }
}

}  // namespace
}  // namespace folders_test
