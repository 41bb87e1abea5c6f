// The sync v2 switches and the hand-over of unsent work between the legacy
// queues and the dirty marks.
#include "command/command.hpp"
#include "device.hpp"
#include "local_store/meta.hpp"
#include "store_runs/sql_count.hpp"
#include "sync_collection/services.hpp"
#include "sync_engine/commands.hpp"
#include "sync_engine/switch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using namespace sync_engine;

// One fake backend, one account and one device make up the fixture, and each test works on that
// device's store. Unsent work can sit in two places: legacy queue collections such as
// tasks_pending_push and notes_pending_delete, or dirty marks on the object rows. The hand_over
// functions move it between them, towards the dirty marks when their last argument is true and
// back to the queues when it is false. The tests look at both places after a move, since work
// missing from both would be lost.
class SwitchTest : public ::testing::Test {
protected:
    local_store::UserStore& store() { return device_.store(); }
    void set(const std::string& key, const std::string& value)
    {
        ASSERT_TRUE(local_store::set_sync_meta(store().connection(), key, value));
    }
    // The ids come back sorted, so a test can compare them with a literal list whatever order the
    // store lists them in.
    std::vector<std::string> queued(const std::string& queue)
    {
        auto ids = local_store::list_live_object_ids(store(), queue);
        EXPECT_TRUE(ids);
        std::sort(ids->begin(), ids->end());
        return *ids;
    }

    // The declaration order of these three matters: user_ is initialised from server_, and device_
    // from both.
    fake_backend::FakeBackend server_;
    std::string user_ = server_.add_account("a@example.com", "password");
    sync_test::Device device_{server_, user_};
};

TEST_F(SwitchTest, TheCollectionFlagDecidesWhenPresentAndOnlyOneIsOn)
{
    // With no flag stored at all, sync v2 is off.
    EXPECT_FALSE(is_sync_v2_enabled(store(), "tasks"));
    set("feature:sync_v2", "1");
    set("feature:sync_v2:notes", "0");
    set("feature:sync_v2:habits", "true");
    // Tasks has no flag of its own, so the general "1" decides.
    EXPECT_TRUE(is_sync_v2_enabled(store(), "tasks"));
    EXPECT_FALSE(is_sync_v2_enabled(store(), "notes"));
    // A collection flag that is present but not "1" means off. "true" does not fall back to the
    // general flag, which is on at this point.
    EXPECT_FALSE(is_sync_v2_enabled(store(), "habits"));
    set("feature:sync_v2", "yes");
    set("feature:sync_v2:notes", "1");
    EXPECT_FALSE(is_sync_v2_enabled(store(), "tasks"));
    // The collection's own "1" wins although the general flag, now "yes", counts as off.
    EXPECT_TRUE(is_sync_v2_enabled(store(), "notes"));
}

TEST_F(SwitchTest, ThePushQueueMovesBothWays)
{
    // A first call towards the legacy way has nothing to do and writes no marker.
    ASSERT_TRUE(hand_over_push_queue(store(), "tasks", "tasks_pending_push", false));
    // Comparing with false also fails the test when the lookup itself returns an error.
    EXPECT_EQ(local_store::has_sync_meta_key(store(), "sync_queue_on_v2:tasks"), false);

    device_.save("tasks", "a", {{"id", "a"}});
    device_.save("tasks", "b", {{"id", "b"}});
    device_.remove("tasks", "gone");
    ASSERT_TRUE(hand_over_push_queue(store(), "tasks", "tasks_pending_push", true));  // marker only
    ASSERT_TRUE(hand_over_push_queue(store(), "tasks", "tasks_pending_push", false));
    // The push queue takes over edits and tombstones alike, so the removed "gone" is queued beside
    // "a" and "b", and the dirty marks are cleared in the same move.
    EXPECT_EQ(queued("tasks_pending_push"), (std::vector<std::string>{"a", "b", "gone"}));
    EXPECT_TRUE(device_.dirty("tasks").empty());

    // This entry names an object that has no row in tasks, so there is nothing a dirty mark could
    // be set on.
    ASSERT_TRUE(local_store::put_object<local_store::JsonValuePolicy>(store(), "tasks_pending_push", "no-row",
                                                                      json::Value{{"id", "no-row"}}));
    ASSERT_TRUE(hand_over_push_queue(store(), "tasks", "tasks_pending_push", true));
    EXPECT_TRUE(queued("tasks_pending_push").empty());
    auto dirty = device_.dirty("tasks");
    std::sort(dirty.begin(), dirty.end());
    // The entry "no-row" has left the queue without becoming dirty, while the three entries backed
    // by rows, the tombstone included, have their marks again.
    EXPECT_EQ(dirty, (std::vector<std::string>{"a", "b", "gone"}));
    EXPECT_EQ(local_store::read_sync_meta_flag(store(), "sync_queue_on_v2:tasks"), true);
}

TEST_F(SwitchTest, LegacyQueueEntriesNeverGetAnOutboxRow)
{
    device_.save("tasks", "a", {{"id", "a"}});
    device_.remove("notes", "n1");
    // The order true, then false matters: the loop ends in legacy mode, so the work has gone
    // through both moves and is back in the queues when they are read below.
    for (bool v2 : {true, false}) {
        ASSERT_TRUE(hand_over_push_queue(store(), "tasks", "tasks_pending_push", v2));
        ASSERT_TRUE(hand_over_delete_queue(store(), "notes", v2));
    }
    // These two calls add entries directly, so the check covers the enqueue functions as well as
    // the hand-overs.
    ASSERT_TRUE(queue_pending_delete(store(), "notes", "n2"));
    ASSERT_TRUE(sync_collection::enqueue_push(store(), "habits_pending_push", "h1"));
    EXPECT_EQ(queued("tasks_pending_push"), std::vector<std::string>{"a"});
    EXPECT_EQ(queued("notes_pending_delete"), (std::vector<std::string>{"n1", "n2"}));
    EXPECT_EQ(queued("habits_pending_push"), std::vector<std::string>{"h1"});
    // The pattern matches queue collections by name, for example tasks_pending_push or
    // notes_pending_delete. Rows for the plain collections are not counted.
    EXPECT_EQ(
        store_runs::count_in(store().path(), "SELECT COUNT(*) FROM sync_outbox WHERE collection LIKE '%_pending_%'"),
        0);
}

TEST_F(SwitchTest, ASaveQueuedWhileTheQueueMovesToDirtyMarksIsNeverDropped)
{
    constexpr int rounds = 8, queued_before = 30, saved_during = 10;
    // The object is written first and its queue entry second, in two separate calls, so the
    // hand-over can run between them. The entry then arrives after the move and has to be found in
    // the queue.
    auto legacy_save = [](local_store::UserStore& into, const std::string& id) {
        const json::Value value{{"id", id}};
        EXPECT_TRUE(local_store::put_object<local_store::JsonValuePolicy>(into, "tasks", id, value));
        EXPECT_TRUE(local_store::put_object<local_store::JsonValuePolicy>(into, "tasks_pending_push", id, value));
    };
    auto& mine = store();
    auto& other = store();
    for (int round = 0; round < rounds; ++round) {
        // A prefix per round, as in "r0-during3", keeps ids from repeating, so an entry left by an
        // earlier round cannot satisfy this round's search.
        const std::string prefix = "r" + std::to_string(round) + "-";
        for (int i = 0; i < queued_before; ++i)
            legacy_save(mine, prefix + "before" + std::to_string(i));
        std::thread saver([&] {
            for (int i = 0; i < saved_during; ++i)
                legacy_save(other, prefix + "during" + std::to_string(i));
        });
        ASSERT_TRUE(hand_over_push_queue(mine, "tasks", "tasks_pending_push", true));
        // Both places may be read only after the saver has finished, or an id could be missing
        // just because it was not written yet.
        saver.join();

        auto waiting = queued("tasks_pending_push");
        auto dirty = device_.dirty("tasks");
        // Either place will do: an entry the move caught is now a dirty mark, and one written
        // after it still waits in the queue.
        waiting.insert(waiting.end(), dirty.begin(), dirty.end());
        for (int i = 0; i < saved_during; ++i) {
            auto id = prefix + "during" + std::to_string(i);
            EXPECT_NE(std::find(waiting.begin(), waiting.end(), id), waiting.end())
                << id << " is neither queued nor dirty";
        }
        // Going back to the legacy mode gives the next round's hand-over a real move to make.
        // Without this the collection would already be settled on dirty marks.
        ASSERT_TRUE(hand_over_push_queue(mine, "tasks", "tasks_pending_push", false));
    }
}

// Once a collection's work is in the mode's place, as on every run but the
// first after a switch, a hand-over has nothing to move and needs no write
// lock: it answers while another run holds that lock.
TEST_F(SwitchTest, ASettledHandOverGoesOnWhileAnotherRunHoldsTheWriteLock)
{
    for (bool v2 : {true, false}) {
        SCOPED_TRACE(v2 ? "sync v2" : "legacy");
        auto& mine = store();
        // These first calls do the actual switch and may write, so they have to come before the
        // lock is taken.
        ASSERT_TRUE(hand_over_push_queue(mine, "tasks", "tasks_pending_push", v2));
        ASSERT_TRUE(hand_over_delete_queue(mine, "tasks", v2));
        ASSERT_TRUE(hand_over_implicit_queue(mine, "notes", v2));
        auto& other = store();
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write.
        ASSERT_TRUE(other.connection().execute("BEGIN IMMEDIATE"));
        // The checks under the lock use EXPECT, so a failure still reaches the ROLLBACK and the
        // lock is released for the next mode.
        EXPECT_TRUE(hand_over_push_queue(mine, "tasks", "tasks_pending_push", v2));
        EXPECT_TRUE(hand_over_delete_queue(mine, "tasks", v2));
        EXPECT_TRUE(hand_over_implicit_queue(mine, "notes", v2));
        ASSERT_TRUE(other.connection().execute("ROLLBACK"));
    }
}

TEST_F(SwitchTest, QueuedDeletesSurviveEverySwitchOfMode)
{
    device_.save("notes", "kept", {{"id", "kept"}});
    device_.remove("notes", "n1");
    ASSERT_TRUE(hand_over_delete_queue(store(), "notes", true));
    ASSERT_TRUE(hand_over_delete_queue(store(), "notes", false));
    auto pending = load_pending_deletes(store(), "notes");
    ASSERT_TRUE(pending);
    ASSERT_EQ(pending->size(), 1u);
    EXPECT_EQ((*pending)[0].id, "n1");
    EXPECT_EQ(device_.dirty("notes"), std::vector<std::string>{"kept"}) << "only tombstones go to the delete queue";

    // The legacy way may have removed the local row already; the delete must still reach the server.
    ASSERT_TRUE(local_store::purge_object(store(), "notes", "n1"));
    // Nothing was ever saved locally under "n2", so this delete exists only as a queue entry.
    ASSERT_TRUE(queue_pending_delete(store(), "notes", "n2"));
    ASSERT_TRUE(hand_over_delete_queue(store(), "notes", true));
    EXPECT_TRUE(load_pending_deletes(store(), "notes")->empty());
    auto dirty = device_.dirty("notes");
    std::sort(dirty.begin(), dirty.end());
    // Unlike a push entry without a row, a queued delete without one still becomes dirty: "n1" was
    // purged and "n2" never had a row, yet both are here.
    EXPECT_EQ(dirty, (std::vector<std::string>{"kept", "n1", "n2"}));
    // "n2" is dirty but reads as absent, so its mark stands for a delete and not for an empty
    // object.
    EXPECT_EQ(device_.read("notes", "n2"), std::nullopt);

    // And the push sends them as deletes.
    ASSERT_TRUE(device_.push("notes"));
    EXPECT_EQ(device_.dirty("notes"), std::vector<std::string>{"kept"});
    for (const char* id : {"n1", "n2"})
        EXPECT_TRUE(server_.object(user_, "notes", id)->deleted) << id;
}

// This variant has no queue collection. What the legacy way still has to send is worked out from
// each row's remote version, so the hand-over changes versions in one direction and sets dirty
// marks in the other.
TEST_F(SwitchTest, TheImplicitQueueFollowsRemoteVersions)
{
    ASSERT_TRUE(
        local_store::put_object<local_store::JsonValuePolicy>(store(), "notes", "new", json::Value{{"id", "new"}}));
    ASSERT_TRUE(
        local_store::store_pulled_object(store(), "notes", "synced", json::Value{{"id", "synced"}}, 4, std::nullopt));
    // The legacy way's conditional-write base, later than the last local change: sent.
    ASSERT_TRUE(local_store::set_remote_version(store(), "notes", "synced", std::int64_t{1} << 50));

    ASSERT_TRUE(hand_over_implicit_queue(store(), "notes", true));
    // "new" has no remote version and counts as unsent. "synced" carries 1 << 50, which is
    // 1125899906842624, and is left clean.
    EXPECT_EQ(device_.dirty("notes"), std::vector<std::string>{"new"});
    ASSERT_TRUE(hand_over_implicit_queue(store(), "notes", false));
    // Moving to the legacy way resets the remote versions of the whole collection to 0.
    EXPECT_EQ(device_.count("SELECT COUNT(*) FROM sync_objects WHERE collection = 'notes' AND remote_version <> 0"), 0);
    EXPECT_EQ(device_.dirty("notes"), std::vector<std::string>{"new"}) << "dirty marks stay";
    ASSERT_TRUE(hand_over_implicit_queue(store(), "notes", true));
    // With its version gone, "synced" can no longer be told from an unsent row, so a second switch
    // marks it dirty as well. The cost is a repeated push, not a lost change.
    EXPECT_EQ(device_.dirty("notes").size(), 2u);
}

TEST_F(SwitchTest, PendingDeleteQueueOperations)
{
    ASSERT_TRUE(queue_pending_delete(store(), "note_folders", "f1"));
    ASSERT_TRUE(queue_pending_delete(store(), "note_folders", "f2"));
    EXPECT_EQ(load_pending_deletes(store(), "note_folders")->size(), 2u);
    // Clearing takes out the named id only; the other queued delete has to stay.
    ASSERT_TRUE(clear_pending_delete(store(), "note_folders", "f1"));
    auto left = load_pending_deletes(store(), "note_folders");
    ASSERT_EQ(left->size(), 1u);
    EXPECT_EQ((*left)[0].id, "f2");
}

TEST_F(SwitchTest, TheFlagCommandsReadAndWriteTheSwitches)
{
    command::State<local_store::StoreContext> state{std::make_shared<local_store::StoreContext>(device_.context())};
    // Passing nullopt asks for the general switch, and passing a name asks for the result for that
    // collection.
    EXPECT_EQ(sync_v2_enabled(state, std::nullopt), json::Value(false));
    EXPECT_EQ(set_sync_v2_enabled(state, true), json::Value(nullptr));
    EXPECT_EQ(set_sync_v2_collection(state, "notes", false), json::Value(nullptr));
    EXPECT_EQ(sync_v2_enabled(state, std::nullopt), json::Value(true));
    EXPECT_EQ(sync_v2_enabled(state, "notes"), json::Value(false));
    EXPECT_EQ(sync_v2_enabled(state, "tasks"), json::Value(true));
    EXPECT_EQ(set_sync_v2_enabled(state, false), json::Value(nullptr));
    // Turning the general switch off leaves the collection's own key in place, so that key would
    // decide for notes again after any later change of the general one.
    EXPECT_EQ(local_store::has_sync_meta_key(store(), "feature:sync_v2:notes"), true);
    EXPECT_EQ(sync_v2_enabled(state, std::nullopt), json::Value(false));

    auto names = std::vector<std::string>{};
    for (const auto& entry : commands())
        names.push_back(entry.name);
    // The list is compared with its order, so adding, renaming or moving a command needs a change
    // here too.
    EXPECT_EQ(names, (std::vector<std::string>{"sync_v2_enabled", "set_sync_v2_enabled", "set_sync_v2_collection"}));
}

}  // namespace
