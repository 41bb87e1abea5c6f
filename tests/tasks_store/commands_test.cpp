// The task commands offline, through the command table: every command answers
// from the local store, in both sync modes.
#include "categories_store/categories.hpp"
#include "devices/collection_device.hpp"
#include "tasks_store/tasks.hpp"

#include <gtest/gtest.h>

namespace {

using Device = devices::Device<tasks_store::TasksPolicy, categories_store::CategoriesPolicy>;

// A task with nearly every field filled. The excluded dates are out of order, the lead times
// ascend and targetCount is missing, so a stored copy shows whether normalisation ran.
json::Value full_task(const std::string& id, std::int64_t updated_at)
{
    return {{"id", id},
            {"title", "Water the plants"},
            {"description", "balcony **first**"},
            {"status", "in_progress"},
            {"energyLevel", "low"},
            {"estimatedMinutes", 20},
            {"scheduledStart", "2024-05-01T09:30"},
            {"scheduleFlexibility", "fixed"},
            {"recurrence",
             {{"frequency", "weekly"},
              {"interval", 2},
              {"weekdays", {1, 3}},
              {"completions", {{{"date", "2024-05-01"}, {"completedAt", 5}}}},
              {"excludedDates", {"2024-05-15", "2024-05-08"}}}},
            {"reminders", {{"leadMinutes", {10, 60}}, {"escalateEveryMinutes", 15}, {"style", "alarm"}}},
            {"createdAt", 1},
            {"updatedAt", updated_at},
            {"tags", {"home"}}};
}

class TaskCommandsOffline : public ::testing::Test {
protected:
    // The cache of remote tasks lives outside the device, so a fresh device alone would still see
    // what an earlier test left there.
    void SetUp() override { tasks_store::clear_remote_tasks_cache(); }
    Device device;
};

TEST_F(TaskCommandsOffline, FirstListOfAnEmptyStoreIsEmptyAndSeedsCategoriesOnce)
{
    // Listing the tasks is what runs the migrations, and these seed the categories. It has to come
    // before the categories are listed.
    EXPECT_EQ(device.ok("tasks_list"), json::Value::array());
    EXPECT_EQ(device.ids("categories_list"),
              (std::vector<std::string>{"cat-seed-critical", "cat-seed-high", "cat-seed-low", "cat-seed-medium"}))
        << "equal createdAt falls back to the id";
    // The seeds share one createdAt and are therefore ordered by id, which makes the critical one
    // the first element.
    auto critical = device.ok("categories_list")[0];
    EXPECT_GT(critical["createdAt"], 0);
    EXPECT_EQ(critical["updatedAt"], 0) << "a seed is older than any edit";
    // createdAt comes from the clock and cannot be compared with a fixed text, so both stamps are
    // checked above and removed here.
    critical.erase("createdAt");
    critical.erase("updatedAt");
    EXPECT_EQ(critical, json::Value::parse(R"({"id":"cat-seed-critical","name":"Critical","color":"rose",
        "icon":"flag","mandatory":false,"escalateEveryMinutes":30,"style":"nudge"})"));

    // A deleted seed stays deleted.
    EXPECT_FALSE(device.invoke("category_delete", {{"id", "cat-seed-low"}}));  // signed out: error, yet deleted
    // A second list would be the moment to seed again, but the marker of the first run prevents
    // it.
    device.ok("tasks_list");
    EXPECT_EQ(device.ids("categories_list").size(), 3u);
}

TEST_F(TaskCommandsOffline, LegacySaveStoresAndQueuesThenFailsWithTheSignInText)
{
    // The error tells only of the push. The task is already stored and queued by then, so a caller
    // must not take the failure for a lost save.
    auto saved = device.invoke("task_save", {{"task", full_task("t1", 10)}});
    EXPECT_EQ(saved.error(), "Sign in to cloud sync first");
    // Compared with the input, targetCount 1 is filled in, the excluded dates are sorted ascending
    // and the lead times descending. The unchanged rest, tags included, must survive the round
    // trip.
    EXPECT_EQ(device.ok("tasks_list"), json::Value::array({json::Value::parse(R"({"id":"t1","title":"Water the plants",
        "description":"balcony **first**","status":"in_progress","energyLevel":"low","estimatedMinutes":20,
        "scheduledStart":"2024-05-01T09:30","scheduleFlexibility":"fixed",
        "recurrence":{"frequency":"weekly","interval":2,"weekdays":[1,3],"targetCount":1,
                      "completions":[{"date":"2024-05-01","completedAt":5}],"excludedDates":["2024-05-08","2024-05-15"]},
        "reminders":{"leadMinutes":[60,10],"escalateEveryMinutes":15,"style":"alarm"},
        "createdAt":1,"updatedAt":10,"tags":["home"]})")}));
    EXPECT_EQ(device.objects("tasks_pending_push"), 1);

    // An edit replaces it; the list is newest first.
    auto edited = full_task("t1", 20);
    edited["title"] = "Water the plants and herbs";
    // The task is already queued from its first save. The edit must replace the row and not add a
    // second one, hence the two tasks expected below.
    EXPECT_FALSE(device.invoke("task_save", {{"task", edited}}));
    EXPECT_FALSE(device.invoke("task_save", {{"task", full_task("t2", 15)}}));
    auto listed = device.ok("tasks_list");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["title"], "Water the plants and herbs");
    EXPECT_EQ(listed[1]["id"], "t2");

    // A delete hides it at once and waits in the delete queue.
    EXPECT_EQ(device.invoke("task_delete", {{"id", "t1"}}).error(), "Sign in to cloud sync first");
    EXPECT_EQ(device.ids("tasks_list"), std::vector<std::string>{"t2"});
    EXPECT_EQ(device.objects("tasks_pending_delete"), 1);

    // A save no newer than the delete is dropped; a later one brings the task back.
    auto tombstone = local_store::read_tombstone_updated_at(device.store(), "tasks", "t1");
    // The first check is that the read succeeded, the second that a tombstone exists. Only after
    // both may the value be taken with a double dereference.
    ASSERT_TRUE(tombstone && *tombstone);
    // A stamp equal to the tombstone's loses. Nothing is queued then, so there is no push to fail
    // and the command succeeds instead of asking for a sign-in.
    EXPECT_EQ(device.ok("task_save", {{"task", full_task("t1", **tombstone)}})["status"], "savedLocally");
    EXPECT_EQ(device.ids("tasks_list"), std::vector<std::string>{"t2"});
    // One past the tombstone is enough to win. That stamp comes from the time of the delete, far
    // above the 15 of t2, so t1 is listed first.
    EXPECT_FALSE(device.invoke("task_save", {{"task", full_task("t1", **tombstone + 1)}}));
    EXPECT_EQ(device.ids("tasks_list"), (std::vector<std::string>{"t1", "t2"}));
}

TEST_F(TaskCommandsOffline, LegacyListIsNewestFirstWhateverOrderTheTasksWereSavedIn)
{
    // Saved in an order that puts most tasks out of place in the store's order, in several cycles.
    const std::vector<std::pair<std::string, std::int64_t>> saved{{"a", 30}, {"b", 10}, {"c", 50}, {"d", 20}, {"e", 40},
                                                                  {"f", 60}, {"g", 5},  {"h", 40}, {"i", 70}};
    for (const auto& [id, updated_at] : saved)
        EXPECT_FALSE(device.invoke("task_save", {{"task", full_task(id, updated_at)}}));
    // The order is by updatedAt from 70 down to 5. The tie at 40 between e and h is settled by id.
    EXPECT_EQ(device.ids("tasks_list"), (std::vector<std::string>{"i", "f", "c", "e", "h", "a", "d", "b", "g"}));
}

TEST_F(TaskCommandsOffline, SyncV2SavesSayTheyWaitAndLeaveChangesDirty)
{
    device.sync_v2(true);
    // In this mode a save while signed out is a success that waits, where the legacy mode returns
    // the sign-in error.
    EXPECT_EQ(device.ok("task_save", {{"task", full_task("t1", 10)}})["status"], "savedLocally");
    EXPECT_EQ(device.ok("task_save", {{"task", full_task("t2", 5)}})["status"], "savedLocally");
    // t2 has the lower stamp, 5 against 10, and still comes first because it was written last.
    // Legacy lists sort by updatedAt instead.
    EXPECT_EQ(device.ids("tasks_list"), (std::vector<std::string>{"t2", "t1"})) << "store order, last written first";
    EXPECT_EQ(device.ok("task_delete", {{"id", "t1"}}), nullptr);
    EXPECT_EQ(device.ids("tasks_list"), std::vector<std::string>{"t2"});
    auto dirty = device.dirty("tasks");
    // The order of the dirty rows is not part of the check, so they are sorted before the
    // comparison.
    std::ranges::sort(dirty);
    // The deleted t1 stays dirty: its tombstone is a change the server has yet to receive. The
    // legacy delete queue is not used for it.
    EXPECT_EQ(dirty, (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(device.objects("tasks_pending_delete"), 0);
}

TEST_F(TaskCommandsOffline, BlankTitleIsStoredButKeptBack)
{
    auto blank = full_task("b", 3);
    blank["title"] = "   ";
    // The task is held back before any sign-in check, so the save succeeds even on the legacy
    // path. It is queued all the same, and remains visible to the user.
    EXPECT_EQ(device.ok("task_save", {{"task", blank}})["status"], "savedLocally") << "no backend step is tried";
    EXPECT_EQ(device.objects("tasks_pending_push"), 1);
    EXPECT_EQ(device.ids("tasks_list"), std::vector<std::string>{"b"});
}

TEST_F(TaskCommandsOffline, LegacyFieldsAreNormalisedOnSaveAndList)
{
    // An urgent priority maps to the critical seed category, and the due date and time join into
    // scheduledStart. The old keys are gone afterwards.
    json::Value legacy = {
        {"id", "old"},        {"title", "Old style"}, {"priority", "urgent"}, {"dueDate", "2024-05-01"},
        {"dueTime", "07:30"}, {"createdAt", 1},       {"updatedAt", 2}};
    (void)device.invoke("task_save", {{"task", legacy}});
    auto listed = device.ok("tasks_list");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["categoryId"], "cat-seed-critical");
    EXPECT_EQ(listed[0]["scheduledStart"], "2024-05-01T07:30");
    EXPECT_FALSE(listed[0].contains("priority"));
}

TEST_F(TaskCommandsOffline, UnreadableArgumentsNeverReachTheStore)
{
    // Arguments are parsed before the store is written, and the message names the argument, the
    // command and the reason.
    EXPECT_EQ(device.invoke("task_save", {{"task", "not a task"}}).error(),
              "invalid args `task` for command `task_save`: invalid type: string \"not a task\", expected struct Task");
    EXPECT_EQ(device.invoke("task_save", {{"task", {{"title", "x"}}}}).error(),
              "invalid args `task` for command `task_save`: missing field `id`");
    EXPECT_EQ(device.objects("tasks"), 0);
}

TEST_F(TaskCommandsOffline, SwitchingModesHandsOverQueuedWritesAndDeletes)
{
    (void)device.invoke("task_save", {{"task", full_task("keep", 10)}});
    (void)device.invoke("task_save", {{"task", full_task("gone", 10)}});
    (void)device.invoke("task_delete", {{"id", "gone"}});
    // Changing the flag moves nothing by itself. The next list finds the queues of the other mode
    // and carries them over.
    device.sync_v2(true);
    device.ok("tasks_list");
    auto dirty = device.dirty("tasks");
    std::ranges::sort(dirty);
    EXPECT_EQ(dirty, (std::vector<std::string>{"gone", "keep"})) << "the queued delete must become a dirty tombstone";
    // The queues must end up empty, or the same write would be pending in both modes.
    EXPECT_EQ(device.objects("tasks_pending_push"), 0);
    EXPECT_EQ(device.objects("tasks_pending_delete"), 0);

    // The way back splits the dirty rows again: the live "keep" goes to the push queue, and the
    // tombstone of "gone" to the delete queue.
    device.sync_v2(false);
    device.ok("tasks_list");
    EXPECT_TRUE(device.dirty("tasks").empty());
    EXPECT_EQ(device.objects("tasks_pending_push"), 1);
    EXPECT_EQ(device.objects("tasks_pending_delete"), 1);
}

}  // namespace

namespace {

TEST_F(TaskCommandsOffline, ATaskTooDeepToReadBackIsRefusedAndNothingIsStored)
{
    // The reader takes 127 levels, and a synced record travels three deep in a
    // change page (the page, its list, the change): the record and its opaque
    // share together may nest 124 levels; one more could be saved here but
    // would stop every page that carries it.
    auto nested = [](int levels) {
        // Wraps a null in the given number of arrays: nested(2) is [[null]].
        json::Value share = nullptr;
        for (int i = 0; i < levels; ++i)
            share = json::Value::array({std::move(share)});
        return share;
    };
    auto task = full_task("deep", 10);
    task["share"] = nested(1000);
    EXPECT_EQ(device.invoke("task_save", {{"task", task}}).error(), "recursion limit exceeded");
    // 124 levels of share plus the record around them make 125, one more than allowed.
    task["share"] = nested(124);
    EXPECT_EQ(device.invoke("task_save", {{"task", task}}).error(), "recursion limit exceeded");
    EXPECT_EQ(device.ok("tasks_list"), json::Value::array());
    // The check runs before both the row and its queue entry are written, so a refusal leaves
    // neither behind.
    EXPECT_EQ(device.objects("tasks_pending_push"), 0);

    // 123 levels plus the record make exactly 124. The sign-in error now shows that the depth
    // check was passed and that the task was stored.
    task["share"] = nested(123);
    EXPECT_EQ(device.invoke("task_save", {{"task", task}}).error(), "Sign in to cloud sync first");
    ASSERT_EQ(device.ok("tasks_list").size(), 1u);
}

}  // namespace
