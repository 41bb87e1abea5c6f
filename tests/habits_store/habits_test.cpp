// Habits through the command table: offline, between two devices, and with
// the server failing or signing the user out in the middle of a list.
#include "devices/collection_device.hpp"
#include "fake_sockets/sync_v2_acks.hpp"
#include "habits_store/habits.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using Device = devices::Device<habits_store::HabitsPolicy>;

// A full habit whose fields are all expected back unchanged. The weekdays include 7, -1 and a
// repeated 3 on purpose: they are neither range-checked nor deduplicated on the way through. Each
// entry repeats its date as the key, and tests add or omit days in entries to simulate ticking and
// clearing.
json::Value habit(const std::string& id, std::int64_t updated_at)
{
    return {{"id", id},
            {"title", "Read"},
            {"description", "ten pages"},
            {"kind", "quantity"},
            {"target", 10.0},
            {"unit", "pages"},
            {"timeOfDay", "evening"},
            {"schedule", {{"kind", "weekdays"}, {"weekdays", {7, -1, 3, 3}}}},
            {"reminder", {{"enabled", true}, {"time", "21:30"}}},
            {"entries",
             {{"2024-05-01", {{"date", "2024-05-01"}, {"value", 12.5}, {"status", "done"}, {"completedAt", 5}}},
              {"2024-05-02", {{"date", "2024-05-02"}, {"value", 0.0}, {"status", "skipped"}, {"note", "ill"}}}}},
            {"createdAt", 1},
            {"updatedAt", updated_at}};
}

// Offline saves and deletes return an error, yet take effect in the local store, which is what the
// lists here read.
TEST(HabitsOffline, EntriesSchedulesAndRemindersRoundTripAndSavesAreNormalised)
{
    Device device;
    EXPECT_EQ(device.invoke("habit_save", {{"habit", habit("a", 10)}}).error(), "Sign in to cloud sync first");
    auto blank = habit("b", 20);
    // A blank time of day becomes "anytime" and a target of 0 becomes 1.0, as the checks on
    // listed[0] show.
    blank["timeOfDay"] = "  ";
    blank["target"] = 0;
    EXPECT_FALSE(device.invoke("habit_save", {{"habit", blank}}));

    auto listed = device.ok("habits_list");
    ASSERT_EQ(listed.size(), 2u);
    // Habit a was saved first but has the older time, 10 against 20, so it is listed second.
    EXPECT_EQ(listed[1], habit("a", 10));
    EXPECT_EQ(listed[0]["timeOfDay"], "anytime");
    EXPECT_EQ(listed[0]["target"], 1.0);

    EXPECT_FALSE(device.invoke("habit_delete", {{"id", "b"}}));
    EXPECT_EQ(device.ids("habits_list"), std::vector<std::string>{"a"});
}

TEST(HabitsOffline, BlankIdsAreRefusedBeforeAnythingIsStoredOrSent)
{
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    Device device(server, user);
    // Drops whatever was recorded while the account and device were set up, so the empty request
    // log at the end speaks for the refused commands alone.
    server.clear_requests();
    // Whitespace counts as blank, so "  " is refused with the same message as the empty id, for
    // saves and deletes alike.
    for (std::string id : {"", "  "}) {
        EXPECT_EQ(device.invoke("habit_save", {{"habit", habit(id, 1)}}).error(), "habit is missing a string id");
        EXPECT_EQ(device.invoke("habit_delete", {{"id", id}}).error(), "habit is missing a string id");
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(device.objects("habits"), 0);
}

// Follows one habit through a save, a concurrent edit on each device, and a delete, checking the
// server's copy as well as what the devices list.
TEST(HabitsSynced, HabitsReachTheOtherDeviceWithTheirEntriesAndDeletesFollow)
{
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    Device laptop(server, user);
    Device desktop(server, user);
    EXPECT_EQ(laptop.ok("habits_list"), json::Value::array()) << "the one-time import runs here";
    EXPECT_EQ(laptop.ok("habit_save", {{"habit", habit("h", 10)}})["status"], "synced");
    auto on_server = server.object(user, "habits", "h");
    ASSERT_TRUE(on_server);
    EXPECT_EQ(on_server->data["updatedAt"], 10) << "the server had no copy to stamp past";

    auto listed = desktop.ok("habits_list");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], habit("h", 10));

    // The desktop ticks another day; the laptop, behind, saves an edit of its own.
    auto ticked = habit("h", 30);
    ticked["entries"]["2024-05-03"] = {{"date", "2024-05-03"}, {"value", 10.0}, {"completedAt", 29}};
    EXPECT_EQ(desktop.ok("habit_save", {{"habit", ticked}})["status"], "synced");
    // The laptop has not listed since the desktop's save, so this copy is older (20 against 30)
    // and lacks 2024-05-03. Its title must still win, because it is the later save, while the
    // missing day must not be read as a clearing.
    auto renamed = habit("h", 20);
    renamed["title"] = "Read more";
    EXPECT_EQ(laptop.ok("habit_save", {{"habit", renamed}})["status"], "synced");
    auto merged = server.object(user, "habits", "h")->data;
    EXPECT_EQ(merged["title"], "Read more");
    // The result lies above both incoming times, 20 and 30, so a device holding either copy sees
    // the merged one as newer.
    EXPECT_EQ(merged["updatedAt"], 32) << "stamped past the server's copy";
    EXPECT_TRUE(merged["entries"].contains("2024-05-03")) << "the day ticked elsewhere is kept";

    EXPECT_EQ(desktop.ok("habit_delete", {{"id", "h"}}), nullptr);
    EXPECT_EQ(laptop.ids("habits_list"), std::vector<std::string>{});
    EXPECT_EQ(laptop.objects("habits"), 0) << "deleted on the server, so gone from this store too";
}

TEST(HabitsSynced, AnUnsyncedHabitSurvivesAListAgainstAServerThatLacksIt)
{
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    Device device(server, user);
    // Completes the import first, so that the single failure set up next falls on the save itself.
    EXPECT_EQ(device.ok("habits_list"), json::Value::array());

    // Fails once, so the save is queued and the next attempt, made by the list, goes through.
    server.fail_next("/v1/workspace/habits/h", 500, 1, "boom");
    EXPECT_FALSE(device.invoke("habit_save", {{"habit", habit("h", 10)}}));
    EXPECT_FALSE(server.object(user, "habits", "h"));

    // The list fetches a server list without it, then sends the queued write.
    auto listed = device.ok("habits_list");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["id"], "h");
    EXPECT_EQ(device.objects("habits"), 1);
    EXPECT_EQ(device.objects("habits_pending_push"), 0);
    ASSERT_TRUE(server.object(user, "habits", "h"));
    // The first list kept the habit although the fetched list lacked it; this one runs with the
    // habit on the server and must agree.
    EXPECT_EQ(device.ids("habits_list"), std::vector<std::string>{"h"});
}

// A list normally removes local habits that the server reports as gone. If the user is signed out
// midway, that step must not run, because the store may by then belong to someone else.
TEST(HabitsSynced, ASignOutDuringTheListPrunesNothing)
{
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    Device laptop(server, user);
    Device desktop(server, user);
    EXPECT_EQ(laptop.ok("habit_save", {{"habit", habit("old", 10)}})["status"], "synced");
    // The laptop is not told of this delete, so its store still holds "old" as a live row when its
    // list starts.
    EXPECT_EQ(desktop.ok("habit_delete", {{"id", "old"}}), nullptr);
    server.fail_next("/v1/workspace/habits/queued", 500, 1, "boom");
    EXPECT_FALSE(laptop.invoke("habit_save", {{"habit", habit("queued", 20)}}));

    // The queued write is refused twice: the user is signed out while the list runs.
    auto& signed_in_store = laptop.store();
    server.fail_next("/v1/workspace/habits/queued", 401, 2);
    auto listed = laptop.invoke("habits_list");
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), local_store::user_changed_text);
    auto statement = signed_in_store.connection().prepare(
        "SELECT COUNT(*) FROM sync_objects WHERE collection = 'habits' AND deleted = 0");
    ASSERT_TRUE(statement);
    ASSERT_TRUE(*statement->step());
    // The two rows are "old", deleted on the server but not yet removed here, and "queued", whose
    // write has not been accepted.
    EXPECT_EQ(*statement->integer(0), 2) << "the habit deleted elsewhere waits for a list by its own user";
}

TEST(HabitsSynced, SyncV2SavesOfflineArePushedByTheNextList)
{
    fake_backend::FakeBackend server;
    fake_sockets::serve_sync_v2_writes_with_object(server);
    auto user = server.add_account("ada@example.com", "secret-password");
    Device device(server, user);
    device.sync_v2(true);
    server.fail_next("/v1/workspace/habits", 503, 2);  // the save's pull and push
    // With sync v2 on, a save that cannot reach the server succeeds as "savedLocally" and leaves a
    // dirty mark, where the other mode returns an error and queues the write.
    EXPECT_EQ(device.ok("habit_save", {{"habit", habit("h", 10)}})["status"], "savedLocally");
    EXPECT_EQ(device.dirty("habits"), std::vector<std::string>{"h"});
    // Both prepared failures are used up by now, so this list can push the habit; the checks that
    // follow find the mark cleared and the object on the server.
    EXPECT_EQ(device.ids("habits_list"), std::vector<std::string>{"h"});
    EXPECT_EQ(device.dirty("habits"), std::vector<std::string>{});
    EXPECT_TRUE(server.object(user, "habits", "h"));
}

// Takes the habit by value, so the caller's copy stays as it was. A day already present under that
// date is replaced.
json::Value with_day(json::Value habit, const std::string& date, std::int64_t completed_at)
{
    habit["entries"][date] = {{"date", date}, {"value", 10.0}, {"completedAt", completed_at}};
    return habit;
}

// Whether habit "h" holds each day, as both devices list it and on the server.
void expect_days_everywhere(devices::TwoDevices<habits_store::HabitsPolicy>& two,
                            const std::map<std::string, bool>& holds, const std::string& where)
{
    // Collects three copies: the laptop's, the desktop's and the server's. The ASSERT macros leave
    // this helper only, so the calling test carries on after a failure.
    std::vector<json::Value> copies;
    for (auto* device : {&two.laptop, &two.desktop}) {
        auto listed = device->ok("habits_list");
        ASSERT_EQ(listed.size(), 1u) << where;
        copies.push_back(listed[0]);
    }
    auto on_server = two.server.object(two.user, "habits", "h");
    ASSERT_TRUE(on_server) << where;
    copies.push_back(on_server->data);
    for (const auto& copy : copies)
        for (const auto& [date, held] : holds)
            EXPECT_EQ(copy["entries"].contains(date), held) << where << ", " << date;
}

// Two devices tick different days of one habit; the second device's copy
// lacks the first one's day unless it listed in between (the control).
TEST(HabitsTwoDevices, DaysTickedOnTwoDevicesAreBothKeptInEitherSyncMode)
{
    // Four runs: each sync mode with the desktop behind and with it up to date. Fresh devices per
    // run keep one case from affecting the next.
    for (bool v2 : {false, true}) {
        for (bool desktop_behind : {true, false}) {
            devices::TwoDevices<habits_store::HabitsPolicy> two;
            two.laptop.sync_v2(v2);
            two.desktop.sync_v2(v2);
            two.laptop.ok("habits_list");
            EXPECT_EQ(two.laptop.ok("habit_save", {{"habit", habit("h", 10)}})["status"], "synced");
            // The desktop lists the habit before the first tick, so in the behind case its store
            // knows the habit but not 2024-05-03.
            two.desktop.ok("habits_list");

            EXPECT_EQ(two.laptop.ok("habit_save", {{"habit", with_day(habit("h", 20), "2024-05-03", 19)}})["status"],
                      "synced");
            // Built from the base habit, so 2024-05-03 is absent unless the control branch adds
            // it, as a front end would after listing again.
            auto desktop_copy = habit("h", 30);
            if (!desktop_behind) {
                two.desktop.ok("habits_list");
                desktop_copy = with_day(desktop_copy, "2024-05-03", 19);
            }
            EXPECT_EQ(two.desktop.ok("habit_save", {{"habit", with_day(desktop_copy, "2024-05-04", 29)}})["status"],
                      "synced");
            // The laptop lists twice because the desktop's list in between may still send changes,
            // which the laptop then has to pick up.
            for (auto* device : {&two.laptop, &two.desktop, &two.laptop})
                device->ok("habits_list");

            const auto where = std::string(v2 ? "sync v2" : "legacy") + (desktop_behind ? ", behind" : ", control");
            expect_days_everywhere(two, {{"2024-05-03", true}, {"2024-05-04", true}}, where);
        }
    }
}

// The laptop clears a day both devices had; the desktop, which has only
// listed the habit, then ticks another day on its copy from before the
// clearing (the control: it listed again first). The cleared day stays
// cleared everywhere and the new day is kept, in either mode.
TEST(HabitsTwoDevices, ADayClearedOnOneDeviceStaysClearedWhenTheOtherSavesFromAnOlderCopy)
{
    // The counterpart of the test above. There a day missing from a save had to be kept, as the
    // saving device had not seen it; here it has to go, as the laptop held the day and then saved
    // without it.
    for (bool v2 : {false, true}) {
        for (bool desktop_behind : {true, false}) {
            devices::TwoDevices<habits_store::HabitsPolicy> two;
            two.laptop.sync_v2(v2);
            two.desktop.sync_v2(v2);
            two.laptop.ok("habits_list");
            EXPECT_EQ(two.laptop.ok("habit_save", {{"habit", with_day(habit("h", 10), "2024-05-03", 9)}})["status"],
                      "synced");
            two.desktop.ok("habits_list");

            // The plain habit has no 2024-05-03, and leaving the day out is how a clearing is
            // expressed; no separate command is involved.
            EXPECT_EQ(two.laptop.ok("habit_save", {{"habit", habit("h", 20)}})["status"], "synced");
            // The old day keeps its completedAt of 9, exactly as the desktop listed it. It is thus
            // an unchanged leftover rather than a new tick, and must not bring the day back.
            auto desktop_copy = with_day(habit("h", 30), "2024-05-03", 9);
            if (!desktop_behind) {
                two.desktop.ok("habits_list");
                // Having listed again, the control starts from a copy without the cleared day, so
                // both cases must end in the same state.
                desktop_copy = habit("h", 30);
            }
            EXPECT_EQ(two.desktop.ok("habit_save", {{"habit", with_day(desktop_copy, "2024-05-04", 29)}})["status"],
                      "synced");
            for (auto* device : {&two.laptop, &two.desktop, &two.laptop})
                device->ok("habits_list");

            const auto where = std::string(v2 ? "sync v2" : "legacy") + (desktop_behind ? ", behind" : ", control");
            // The clearing must not take the new day with it: 2024-05-03 is absent and 2024-05-04
            // present in all three copies.
            expect_days_everywhere(two, {{"2024-05-03", false}, {"2024-05-04", true}}, where);
        }
    }
}

}  // namespace
