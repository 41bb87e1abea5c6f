// The tasks store's own steps: migrations, the recurrence-history merge, the
// purge of tasks the server no longer lists, and the remote-task cache.
#include "categories_store/categories.hpp"
#include "devices/collection_device.hpp"
#include "local_store/connection_pool.hpp"
#include "local_store/write_transaction.hpp"
#include "result/try.hpp"
#include "tasks_store/tasks.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <thread>

namespace {

using Device = devices::Device<tasks_store::TasksPolicy, categories_store::CategoriesPolicy>;
using tasks_store::Tasks;

// The title is built from made.id, as id has been moved from by then.
records::Task task(std::string id, std::int64_t updated_at)
{
    records::Task made;
    made.id = std::move(id);
    made.title = "task " + made.id;
    made.createdAt = 1;
    made.updatedAt = updated_at;
    return made;
}

TEST(TasksStore, MigrationsWipeTasksOnceRewindTheCursorAndSeedCategories)
{
    Device device;
    auto& store = device.store();
    // Writes the row directly, without a command that would run the migrations first, so there is
    // something left to wipe.
    ASSERT_TRUE(local_store::put_object<tasks_store::TasksPolicy>(store, "tasks", "old", task("old", 5)));
    // Were the cursor left at 42, the next pull would ask only for later changes and the wiped
    // tasks would never return.
    ASSERT_TRUE(local_store::write_sync_cursor(store, "tasks", 42));
    ASSERT_TRUE(tasks_store::run_tasks_migrations(store));
    EXPECT_EQ(device.objects("tasks"), 0);
    EXPECT_EQ(*local_store::read_sync_cursor(store, "tasks"), 0) << "wiped tasks must be pulled again";
    EXPECT_EQ(device.objects("categories"), 4);

    // A second run only reads its markers.
    ASSERT_TRUE(local_store::put_object<tasks_store::TasksPolicy>(store, "tasks", "new", task("new", 5)));
    // The cursor is set again to show that a run finding its markers neither wipes the new task
    // nor rewinds.
    ASSERT_TRUE(local_store::write_sync_cursor(store, "tasks", 7));
    ASSERT_TRUE(tasks_store::run_tasks_migrations(store));
    EXPECT_EQ(device.objects("tasks"), 1);
    EXPECT_EQ(*local_store::read_sync_cursor(store, "tasks"), 7);
    for (auto marker : {"migration.task_event_reset.v1", "migration.tasks_canonical_reset.v1",
                        "migration.tasks_json.v1", "migration.seed_categories.v1"})
        EXPECT_TRUE(*local_store::has_sync_meta_key(store, marker)) << marker;
}

TEST(TasksStore, StoreWithOnlyTheFirstMarkerIsWipedByTheSecondReset)
{
    Device device;
    // The marker makes the first reset count as done. The task must fall to the second reset,
    // which has a marker of its own.
    device.set_meta("migration.task_event_reset.v1", "1");
    ASSERT_TRUE(local_store::put_object<tasks_store::TasksPolicy>(device.store(), "tasks", "a", task("a", 5)));
    ASSERT_TRUE(tasks_store::run_tasks_migrations(device.store()));
    EXPECT_EQ(device.objects("tasks"), 0);
}

// Many runs saving their first tasks at once into a store nobody has used yet,
// each opening the store as a command does: the migrations of the late runs must
// not wipe what the early ones already saved.
TEST(TasksStore, ConcurrentFirstSavesOnAFreshStoreAreAllKept)
{
    constexpr int rounds = 4, runs = 16, saves_per_run = 3;
    for (int round = 0; round < rounds; ++round) {
        Device device;
        // Each thread writes only to its own element, and the vector is not resized while they
        // run. No lock is needed, and the errors are read only after the joins.
        std::vector<std::string> errors(runs);
        std::vector<std::thread> threads;
        for (int run = 0; run < runs; ++run)
            threads.emplace_back([&, run] {
                // A run stops at its first error, which keeps that error from being overwritten by
                // a later save.
                for (int n = 0; n < saves_per_run && errors[run].empty(); ++n) {
                    // Opening the store anew for every save is what lets the migrations of
                    // different runs meet. A single store opened beforehand would hide the race.
                    auto store = local_store::UserStore::open(device.context());
                    if (!store) {
                        errors[run] = store.error();
                        return;
                    }
                    // Run and save number together make each id unique, so 16 runs of 3 saves must
                    // leave 48 tasks.
                    auto made = task("t" + std::to_string(run) + "-" + std::to_string(n), 5);
                    // Signed out, the save stores and queues the task, then says to sign in.
                    auto saved = Tasks::save({*store, device.session()}, made);
                    if (!saved && saved.error() != "Sign in to cloud sync first")
                        errors[run] = saved.error();
                }
            });
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(errors, std::vector<std::string>(runs)) << "round " << round;

        auto listed = Tasks::list({device.store(), device.session()});
        ASSERT_TRUE(listed) << listed.error();
        // The set counts distinct ids, so a task listed twice cannot make up for one that was
        // lost. The row count below checks the store itself.
        std::set<std::string> ids;
        for (const auto& each : *listed)
            ids.insert(each.id);
        EXPECT_EQ(ids.size(), std::size_t{runs * saves_per_run}) << "round " << round;
        EXPECT_EQ(device.objects("tasks"), runs * saves_per_run) << "round " << round;
    }
}

TEST(TasksStore, RecurrenceHistoryMergesFromANewerCopyAndStampsPastBoth)
{
    auto mine = task("t", 10);
    // Without a copy of the same id the task comes back unchanged, stamp included.
    EXPECT_EQ(tasks_store::merge_task_recurrence_history(mine, {task("other", 99)}), mine);
    // The stamp is the larger of the two plus one. The older copy at 7 leaves 10 as the larger, so
    // the result is 11.
    EXPECT_EQ(tasks_store::merge_task_recurrence_history(mine, {task("t", 7)}).updatedAt, 11);

    mine.recurrence = records::TaskRecurrence{};
    // Both sides have 05-01 and 05-02, with the later completion once here and once there, so
    // taking either side whole would give a wrong result.
    mine.recurrence->completions = {{"2024-05-02", 5}, {"2024-05-01", 9}};
    mine.recurrence->excludedDates = {"2024-05-09"};
    mine.recurrence->until = "2024-12-31";
    auto theirs = task("t", 20);
    theirs.recurrence = records::TaskRecurrence{};
    theirs.recurrence->frequency = records::RecurrenceFrequency::daily;
    // For each date the later completedAt wins: 05-01 keeps 9 over 3, 05-02 takes 8 over 5, and
    // 05-03 exists only here. The result is sorted by date.
    theirs.recurrence->completions = {{"2024-05-01", 3}, {"2024-05-03", 4}, {"2024-05-02", 8}};
    theirs.recurrence->excludedDates = {"2024-05-08", "2024-05-09"};
    auto merged = tasks_store::merge_task_recurrence_history(mine, {theirs});
    EXPECT_EQ(merged.updatedAt, 21);
    EXPECT_EQ(merged.recurrence->frequency, records::RecurrenceFrequency::weekly) << "the rule stays the task's own";
    EXPECT_EQ(merged.recurrence->completions, (std::vector<records::TaskRecurrenceCompletion>{
                                                  {"2024-05-01", 9}, {"2024-05-02", 8}, {"2024-05-03", 4}}));
    // The excluded dates are the union of both lists, sorted, with 05-09 appearing once.
    EXPECT_EQ(merged.recurrence->excludedDates, (std::vector<std::string>{"2024-05-08", "2024-05-09"}));
    // The end date is not handled like the frequency: the task's own 2024-12-31 gives way to the
    // newer copy, which has none.
    EXPECT_EQ(merged.recurrence->until, std::nullopt);

    // The stamp saturates instead of wrapping.
    EXPECT_EQ(tasks_store::merge_task_recurrence_history(task("t", INT64_MAX), {task("t", 1)}).updatedAt, INT64_MAX);
}

TEST(TasksStore, PurgeKeepsQueuedRecentAndListedTasksOnly)
{
    Device device;
    auto& store = device.store();
    // Passed to the purge as the current time. A task stamped within 60,000 of it is kept even if
    // the server does not list it: "edge" at 940,000 just stays, "old" at 939,999 goes.
    const std::int64_t horizon = 1'000'000;
    // This task is both recent and queued, and either would keep an ordinary task. Having a share
    // takes that protection away, so its absence from the server's list decides.
    auto shared = task("shared", horizon);
    shared.share = json::Value::object();
    std::vector<records::Task> local = {task("listed", 1),
                                        task("recent", horizon - 30'000),
                                        task("edge", horizon - 60'000),
                                        task("old", horizon - 60'001),
                                        task("queued", 1),
                                        shared};
    for (const auto& each : local)
        ASSERT_TRUE(local_store::put_object<tasks_store::TasksPolicy>(store, "tasks", each.id, each));
    ASSERT_TRUE(sync_collection::enqueue_push(store, "tasks_pending_push", "queued"));
    ASSERT_TRUE(sync_collection::enqueue_push(store, "tasks_pending_push", "shared"));

    // The row versions are read after all the rows are written, so the purge sees these tasks as
    // unchanged since the server was asked.
    auto kept =
        Tasks::purge_absent(store, local, {{task("listed", 1)}, true, *Tasks::row_versions(store), {}}, horizon);
    ASSERT_TRUE(kept) << kept.error();
    std::vector<std::string> ids;
    for (const auto& each : *kept)
        ids.push_back(each.id);
    // The kept tasks come back in the order of the local list handed in.
    EXPECT_EQ(ids, (std::vector<std::string>{"listed", "recent", "edge", "queued"}));
    EXPECT_EQ(device.objects("tasks"), 4);
    // The entry of the purged task leaves with its row, as a push of it would find nothing to
    // send. The entry of "queued" has to stay.
    EXPECT_EQ(*sync_collection::queued_push_ids(store, "tasks_pending_push"), std::vector<std::string>{"queued"});
}

// A shared task the server no longer lists is purged with its queue entry. A
// save of that id landing just after the purge (the listing connection's
// commit) stores and queues the task anew; the purge must leave that entry,
// or the save would never be sent.
TEST(TasksStore, ASaveLandingJustAfterAPurgeKeepsItsQueueEntry)
{
    Device device;
    auto& listing = device.store();
    // Another program's run, writing through a connection of its own: a run of
    // this process waits for the purge's turn to end.
    local_store::StoreContext other_program(device.context().data_folder, device.context().credentials);
    // The second store has its own context and thus its own connections, so its save can commit
    // while the purge is still in progress.
    auto elsewhere = local_store::UserStore::open(other_program);
    ASSERT_TRUE(elsewhere) << elsewhere.error();
    auto& saving = *elsewhere;
    auto shared = task("s", 1);
    shared.share = json::Value::object();
    ASSERT_TRUE(local_store::put_object<tasks_store::TasksPolicy>(listing, "tasks", "s", shared));
    ASSERT_TRUE(sync_collection::enqueue_push(listing, "tasks_pending_push", "s"));
    // The versions are taken while the shared task is still in the store, which is the state the
    // server's empty list is compared with.
    const Tasks::RemoteSide remote{{}, true, *Tasks::row_versions(listing), {"s"}};

    // The hook is a plain C callback without captures. It reaches its store and reports back
    // through this object, which must outlive the registration.
    struct SaveAfterPurge {
        local_store::UserStore& store;
        bool saved = false;
        std::string error;
    } save{saving, false, {}};
    // Called after each commit of the connection the listing run writes
    // through, its write lock released.
    auto on_commit = [](void* context, sqlite3*, const char*, int) {
        // No exception or assertion belongs in here, as the caller is SQLite's C code; failures
        // are noted in error and checked after the purge.
        auto& save = *static_cast<SaveAfterPurge*>(context);
        // The purge may commit more than once. As long as the row can still be read the hook does
        // nothing, and it acts on the first commit after which the row is gone.
        auto row = local_store::read_row_version(save.store, "tasks", "s");
        if (save.saved || !row || *row)
            return SQLITE_OK;
        // Set before writing, so that later commits of the purge do not save a second time.
        save.saved = true;
        // The steps sit in a lambda of their own because TRY returns from the enclosing function
        // on failure, and the hook itself has to return a status code. The row and its queue entry
        // are committed together, as a real save would leave them.
        auto stored = [&]() -> std::expected<void, std::string> {
            auto transaction = TRY(local_store::WriteTransaction::begin(save.store));
            TRY(local_store::put_object<tasks_store::TasksPolicy>(save.store, "tasks", "s", task("s", 2)));
            TRY(sync_collection::enqueue_push(save.store, "tasks_pending_push", "s"));
            return transaction.commit();
        }();
        save.error = stored ? "" : stored.error();
        // Any other code would make the purge's commit report an error. A failed save is therefore
        // told through save.error.
        return SQLITE_OK;
    };
    // The purge writes through the pool's writer for this store's path, not through the handle
    // held by listing. The hook has to sit on that connection to be called at all.
    auto writer = device.context().connections->writer(listing.path(), [&] {
        return local_store::open_local_store(device.context(), listing.user_id(), sqlite::CommitSync::by_the_caller);
    });
    ASSERT_TRUE(writer) << writer.error();
    sqlite3* writes = (*writer)->connection().handle();
    sqlite3_wal_hook(writes, on_commit, &save);
    auto kept = Tasks::purge_absent(listing, {shared}, remote, 1'000'000);
    // Removed before the assertions, which may leave the test early: the pooled connection lives
    // on and would otherwise keep a pointer to a destroyed object.
    sqlite3_wal_hook(writes, nullptr, nullptr);

    ASSERT_TRUE(kept) << kept.error();
    EXPECT_TRUE(kept->empty());
    // If the hook never saw the row gone, the checks below would prove nothing about the race.
    ASSERT_TRUE(save.saved) << "the task was never purged";
    ASSERT_EQ(save.error, "");
    // Stamp 2 belongs to the new save, so the purge removed only the version it had judged and not
    // the one that followed.
    auto stored = local_store::get_object<tasks_store::TasksPolicy>(saving, "tasks", "s");
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->updatedAt, 2);
    EXPECT_EQ(*sync_collection::queued_push_ids(saving, "tasks_pending_push"), std::vector<std::string>{"s"})
        << "the save's queue entry was lost";
}

TEST(TasksStore, RemoteCacheIsEmptiedBySignOut)
{
    const local_store::UserId ada = "ada";
    // The cache is shared by the whole process, so the test starts by emptying it.
    tasks_store::clear_remote_tasks_cache();
    EXPECT_TRUE(tasks_store::cached_remote_tasks(ada).empty());
    tasks_store::cache_remote_tasks(ada, {task("a", 1)});
    EXPECT_EQ(tasks_store::cached_remote_tasks(ada).size(), 1u);
    tasks_store::clear_remote_tasks_cache();
    EXPECT_TRUE(tasks_store::cached_remote_tasks(ada).empty());
}

// A fetch that ends just after a switch still fills the cache; what it holds
// is never served to whoever signed in meanwhile, nor to nobody.
TEST(TasksStore, RemoteCacheServesOnlyTheUserTheListWasFetchedFor)
{
    tasks_store::clear_remote_tasks_cache();
    tasks_store::cache_remote_tasks("ada", {task("a", 1)});
    EXPECT_TRUE(tasks_store::cached_remote_tasks("grace").empty());
    // With nobody signed in there is no user to match, so the cached list stays hidden.
    EXPECT_TRUE(tasks_store::cached_remote_tasks(std::nullopt).empty());
    // Asking for another user does not empty the cache; ada's list is still there.
    EXPECT_EQ(tasks_store::cached_remote_tasks("ada").size(), 1u);
    // The cache holds one user's list at a time: storing grace's replaces ada's, which is then
    // answered as empty.
    tasks_store::cache_remote_tasks("grace", {task("g", 1), task("h", 1)});
    EXPECT_TRUE(tasks_store::cached_remote_tasks("ada").empty());
    EXPECT_EQ(tasks_store::cached_remote_tasks("grace").size(), 2u);
    tasks_store::clear_remote_tasks_cache();
}

}  // namespace
