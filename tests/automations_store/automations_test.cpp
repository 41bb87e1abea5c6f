// The automation commands through the command table: offline and between two
// devices in both sync modes, the status normalisation, and legacy pushes
// stamped past the server's copy.
#include "automations_store/automations.hpp"
#include "devices/collection_device.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Device = devices::Device<automations_store::AutomationsPolicy>;
using TwoDevices = devices::TwoDevices<automations_store::AutomationsPolicy>;

// Builds a complete record in which only the id, time and status vary, so a test can compare whole
// lists with an expected record.
json::Value automation(const std::string& id, std::int64_t updated_at, const std::string& status = "active")
{
    return {{"id", id},
            {"title", "Morning brief"},
            {"instruction", "Summarise my day"},
            {"trigger", {{"kind", "daily"}, {"at", "07:00"}}},
            {"delivery", nullptr},
            {"enabled", true},
            {"status", status},
            {"runCount", 0},
            {"createdAt", 1},
            {"updatedAt", updated_at}};
}

json::Value save_args(const json::Value& record) { return {{"automation", record}}; }

TEST(AutomationsOffline, SavesAndDeletesAreStoredQueuedAndReportTheFailure)
{
    Device device;
    // The save is stored and queued before the missing sign-in is reported, so the error does not
    // mean that nothing was kept.
    EXPECT_EQ(device.invoke("automation_save", save_args(automation("a", 10, " \t"))).error(),
              "Sign in to cloud sync first");
    EXPECT_EQ(device.ok("automations_list"), json::Value::array({automation("a", 10)})) << "a blank status is active";
    EXPECT_EQ(device.objects("automations_pending_push"), 1);
    // The delete behaves the same way: it takes effect in the local list at once and waits in its
    // own queue.
    EXPECT_EQ(device.invoke("automation_delete", {{"id", "a"}}).error(), "Sign in to cloud sync first");
    EXPECT_EQ(device.objects("automations_pending_delete"), 1);
    EXPECT_EQ(device.ok("automations_list"), json::Value::array());
    // The one-time import leaves its marker even though the device was never signed in.
    EXPECT_EQ(device.count("SELECT COUNT(*) FROM sync_meta WHERE key = 'migration.automations.v1'"), 1);
}

TEST(AutomationsSynced, ReachTheOtherDeviceInBothModes)
{
    TwoDevices devices;
    for (bool v2 : {false, true}) {
        SCOPED_TRACE(v2 ? "sync v2" : "legacy");
        devices.laptop.sync_v2(v2);
        devices.desktop.sync_v2(v2);
        // Both passes share the same two devices and server, so each uses its own id and the
        // second does not meet the record deleted in the first.
        const std::string id = v2 ? "a2" : "a1";
        devices.laptop.ok("automations_list");  // the one-time import, with nothing to send
        // The spaces around paused survive the trip: only a status that is blank altogether is
        // replaced by active.
        EXPECT_EQ(devices.laptop.ok("automation_save", save_args(automation(id, 10, " paused ")))["status"], "synced");
        EXPECT_EQ(devices.desktop.ok("automations_list"), json::Value::array({automation(id, 10, " paused ")}));
        EXPECT_EQ(devices.laptop.ok("automation_delete", {{"id", id}}), nullptr);
        EXPECT_EQ(devices.desktop.ok("automations_list"), json::Value::array());
    }
}

TEST(AutomationsLegacy, ASaveGoesOutStampedPastTheServersCopy)
{
    TwoDevices devices;
    // The server's copy is at 9 and the save carries 5, so the save goes out as 9 + 1 = 10. With
    // its own 5 it would be older than the copy it replaces.
    devices.server.put_object(devices.user, "automations", "a", automation("a", 9));
    EXPECT_EQ(devices.laptop.ok("automation_save", save_args(automation("a", 5, "paused")))["status"], "synced");
    EXPECT_EQ(devices.server.object(devices.user, "automations", "a")->data["updatedAt"], 10);
    // The local record takes the new stamp too, so both sides agree on 10.
    EXPECT_EQ(devices.laptop.ok("automations_list"), json::Value::array({automation("a", 10, "paused")}));
}

}  // namespace
