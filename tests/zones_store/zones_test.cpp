// Zones through the command table, offline and between two devices.
#include "fake_sockets/sync_v2_acks.hpp"
#include "sync_collection/device.hpp"

#include <gtest/gtest.h>

namespace {

using collection_test::Device;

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
    EXPECT_EQ(device.invoke("zone_save", {{"zone", zone("a", 10)}}).error(), "Sign in to cloud sync first");
    EXPECT_FALSE(device.invoke("zone_save", {{"zone", zone("b", 20)}}));
    auto listed = device.ok("zones_list");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["id"], "b");
    EXPECT_EQ(listed[1], json::Value::parse(R"({"id":"a","label":"Deep work","kind":"focus","color":"sky",
        "blocksAutoPlacement":true,"allDay":false,"startTime":"22:00","endTime":"06:00","daysOfWeek":[7,-1,3],
        "dateRange":{"start":"2024-05-01"},"createdAt":1,"updatedAt":10})"));
    EXPECT_FALSE(device.invoke("zone_delete", {{"id", "b"}}));
    EXPECT_EQ(device.ids("zones_list"), std::vector<std::string>{"a"});

    device.sync_v2(true);
    EXPECT_EQ(device.ok("zone_save", {{"zone", zone("b", 30)}}), nullptr) << "a v2 save writes over a delete";
    EXPECT_EQ(device.ids("zones_list"), (std::vector<std::string>{"b", "a"}));
}

TEST(ZonesSynced, ZonesReachTheOtherDeviceAndEqualStampsListTheLocalCopy)
{
    fake_backend::FakeBackend server;
    fake_sockets::serve_sync_v2_writes_with_object(server);
    auto user = server.add_account("ada@example.com", "secret-password");
    Device laptop(server, user);
    Device desktop(server, user);
    EXPECT_EQ(laptop.ok("zone_save", {{"zone", zone("z", 10)}}), nullptr);
    EXPECT_EQ(desktop.ids("zones_list"), std::vector<std::string>{"z"});

    auto server_copy = zone("z", 10);
    server_copy["label"] = "server label";
    server.put_object(user, "zones", "z", server_copy);
    EXPECT_EQ(laptop.ok("zones_list")[0]["label"], "Deep work");

    EXPECT_EQ(laptop.ok("zone_delete", {{"id", "z"}}), nullptr);
    EXPECT_EQ(desktop.ids("zones_list"), std::vector<std::string>{});
}

}  // namespace
