// Zones through the command table, offline and between two devices.
#include "devices/collection_device.hpp"
#include "fake_sockets/sync_v2_acks.hpp"
#include "local_store/json_value_policy.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "sync_engine/switch.hpp"
#include "zones_store/zones.hpp"

#include <gtest/gtest.h>

namespace {

using Device = devices::Device<zones_store::ZonesPolicy>;

// The values are awkward on purpose: weekdays 7 and -1, an end time earlier than the start, a date
// range with no end and no allDay field. Tests vary just the id and the stamp, so differences in
// order or in which copy wins come from those two.
json::Value zone(const std::string& id, std::int64_t updated_at)
{
    return {{"id", id},           {"label", "Deep work"},        {"kind", "focus"},
            {"color", "sky"},     {"blocksAutoPlacement", true}, {"startTime", "22:00"},
            {"endTime", "06:00"}, {"daysOfWeek", {7, -1, 3}},    {"dateRange", {{"start", "2024-05-01"}}},
            {"createdAt", 1},     {"updatedAt", updated_at}};
}

TEST(ZonesOffline, SavedZonesAreListedNewestFirstAsTheyWereSent)
{
    Device device;
    // The call reports an error because nobody is signed in, yet the zone is stored, as the
    // listing below shows. An error from a save therefore doesn't mean that nothing was written.
    EXPECT_EQ(device.invoke("zone_save", {{"zone", zone("a", 10)}}).error(), "Sign in to cloud sync first");
    EXPECT_FALSE(device.invoke("zone_save", {{"zone", zone("b", 20)}}));
    auto listed = device.ok("zones_list");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["id"], "b");
    // allDay comes back as false although zone() never sent it; the odd weekdays and the open date
    // range come back unchanged.
    EXPECT_EQ(listed[1], json::Value::parse(R"({"id":"a","label":"Deep work","kind":"focus","color":"sky",
        "blocksAutoPlacement":true,"allDay":false,"startTime":"22:00","endTime":"06:00","daysOfWeek":[7,-1,3],
        "dateRange":{"start":"2024-05-01"},"createdAt":1,"updatedAt":10})"));
    EXPECT_FALSE(device.invoke("zone_delete", {{"id", "b"}}));
    EXPECT_EQ(device.ids("zones_list"), std::vector<std::string>{"a"});

    // The delete waits for the server across the switch: a v2 save from a copy
    // read before it leaves it standing, a later one writes over it.
    device.sync_v2(true);
    // Two layers to check: the outer one says whether the read worked, the inner one whether a
    // delete stamp exists.
    auto deleted_at = local_store::read_tombstone_updated_at(device.store(), "zones", "b");
    ASSERT_TRUE(deleted_at && *deleted_at);
    // The call succeeds but a tie goes to the delete. With a delete stamped 1000, a save stamped
    // 1000 leaves just "a" listed, while one stamped 1001 brings "b" back.
    device.ok("zone_save", {{"zone", zone("b", **deleted_at)}});
    EXPECT_EQ(device.ids("zones_list"), std::vector<std::string>{"a"});
    EXPECT_EQ(device.ok("zone_save", {{"zone", zone("b", **deleted_at + 1)}})["status"], "savedLocally")
        << "a v2 save writes over an older delete";
    // "b" leads again because its new stamp, one past the delete, is later than the 10 on "a".
    EXPECT_EQ(device.ids("zones_list"), (std::vector<std::string>{"b", "a"}));
}

TEST(ZonesSynced, ZonesReachTheOtherDeviceAndEqualStampsListTheLocalCopy)
{
    fake_backend::FakeBackend server;
    fake_sockets::serve_sync_v2_writes_with_object(server);
    auto user = server.add_account("ada@example.com", "secret-password");
    Device laptop(server, user);
    Device desktop(server, user);
    EXPECT_EQ(laptop.ok("zone_save", {{"zone", zone("z", 10)}})["status"], "synced");
    EXPECT_EQ(desktop.ids("zones_list"), std::vector<std::string>{"z"});

    // Same id and same stamp 10, with just the label changed and placed straight on the server.
    // The stamps can't decide between the copies, so the label shows which one the laptop kept.
    auto server_copy = zone("z", 10);
    server_copy["label"] = "server label";
    server.put_object(user, "zones", "z", server_copy);
    EXPECT_EQ(laptop.ok("zones_list")[0]["label"], "Deep work");

    EXPECT_EQ(laptop.ok("zone_delete", {{"id", "z"}}), nullptr);
    // The desktop had listed "z" before, so this also shows that a delete made elsewhere removes a
    // copy it already held.
    EXPECT_EQ(desktop.ids("zones_list"), std::vector<std::string>{});
}

TEST(ZonesSynced, ZonesDeletedOnAnotherDeviceLeaveThisOneButUnsentWritesStay)
{
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    Device laptop(server, user);
    Device desktop(server, user);
    EXPECT_EQ(desktop.ok("zone_save", {{"zone", zone("gym", 10)}})["status"], "synced");
    EXPECT_EQ(laptop.ids("zones_list"), std::vector<std::string>{"gym"});
    EXPECT_EQ(laptop.ok("zone_delete", {{"id", "gym"}}), nullptr);

    // A write the server has not taken yet is still this device's to send.
    server.fail_next("/v1/workspace/zones/reading", 500, 2, "boom");
    // The first of the two prepared failures is used up here; the save reports an error but keeps
    // the zone locally.
    EXPECT_FALSE(desktop.invoke("zone_save", {{"zone", zone("reading", 20)}}));

    // Two zones are missing from the server at this point and must be told apart: "gym" was synced
    // once and then deleted, so it goes, while "reading" was never accepted, so it stays. This
    // listing also meets the second failure, which is why the server still lacks "reading" below.
    EXPECT_EQ(desktop.ids("zones_list"), std::vector<std::string>{"reading"});
    EXPECT_EQ(desktop.objects("zones"), 1) << "the deleted zone is gone from the store too";
    EXPECT_FALSE(server.object(user, "zones", "reading"));
    // With both failures spent, listing again delivers the waiting write; no second save is
    // needed.
    EXPECT_EQ(desktop.ids("zones_list"), std::vector<std::string>{"reading"});
    EXPECT_TRUE(server.object(user, "zones", "reading"));
    EXPECT_EQ(laptop.ids("zones_list"), std::vector<std::string>{"reading"});
}

TEST(ZonesSynced, QueuedDeletesInTheArrayFormAreReplayed)
{
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    Device device(server, user);
    device.ok("zones_list");
    server.put_object(user, "zones", "z", zone("z", 10));
    // Queue entries as an earlier version wrote them: the one-element array
    // form beside the object form, and one that no reader takes.
    ASSERT_TRUE(local_store::write_tombstone(device.store(), "zones", "z", local_store::delete_marker("z")));
    ASSERT_TRUE(local_store::put_object<local_store::JsonValuePolicy>(device.store(), "zones_pending_delete", "z",
                                                                      json::Value::array({"z"})));
    // Has a name but no id, so it can't be turned into a pending delete.
    ASSERT_TRUE(local_store::put_object<local_store::JsonValuePolicy>(device.store(), "zones_pending_delete", "bad",
                                                                      json::Value{{"name", "bad"}}));

    // Capture has to start before the load, which prints the warning while it reads the rows.
    testing::internal::CaptureStderr();
    auto pending = sync_engine::load_pending_deletes(device.store(), "zones");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[zintra] 1 unreadable local row(s) in zones_pending_delete were skipped; they will be replaced on the "
              "next sync\n");
    ASSERT_TRUE(pending) << pending.error();
    // A bad row is skipped and doesn't fail the load: "bad" is dropped and "z" still comes
    // through.
    EXPECT_EQ(*pending, std::vector<records::PendingDelete>{{"z"}});

    // Clearing the log makes the count below cover just this listing. The load above left the
    // queue in place, so the listing still finds "z" to replay, and sends its delete once.
    server.clear_requests();
    EXPECT_EQ(device.ids("zones_list"), std::vector<std::string>{});
    EXPECT_EQ(server.count("DELETE", "/v1/workspace/zones/z"), 1u);
    // The server keeps a deleted zone as an object marked deleted, so the lookup still finds it.
    EXPECT_TRUE(server.object(user, "zones", "z")->deleted);
}

}  // namespace
