// A delete that has not reached the server yet stands against a save of the
// record stamped no later than it, in either sync mode and for both presets:
// such a save comes from a copy read before the delete (an editor still open,
// a write sent late), and storing it would bring the record back on every
// device. A save stamped after the delete brings the record back.
#include "categories_store/categories.hpp"
#include "conversations_store/conversations.hpp"
#include "devices/collection_device.hpp"
#include "fake_sockets/sync_v2_acks.hpp"
#include "habits_store/habits.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "notes_store/commands.hpp"
#include "tasks_store/tasks.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// The list, save and delete commands of every collection below.
std::vector<command::CommandEntry> swept_commands()
{
    std::vector<command::CommandEntry> all;
    for (auto entries : {sync_collection::collection_commands<tasks_store::TasksPolicy>(),
                         sync_collection::collection_commands<categories_store::CategoriesPolicy>(),
                         sync_collection::collection_commands<conversations_store::ConversationsPolicy>(),
                         sync_collection::collection_commands<habits_store::HabitsPolicy>(), notes_store::commands()})
        all.insert(all.end(), entries.begin(), entries.end());
    return all;
}

using Device = devices::CommandDevice;

struct CollectionCase {
    std::string collection;
    std::string singular;
    std::function<json::Value(std::int64_t updated_at)> record;
};

const std::vector<CollectionCase> collection_cases{
    {"tasks", "task",
     [](std::int64_t updated_at) {
         return json::Value{{"id", "kept"}, {"title", "Water the plants"}, {"createdAt", 1}, {"updatedAt", updated_at}};
     }},
    {"categories", "category",
     [](std::int64_t updated_at) {
         return json::Value{{"id", "kept"},  {"name", "Garden"}, {"color", "sky"},
                            {"icon", "tag"}, {"createdAt", 1},   {"updatedAt", updated_at}};
     }},
};

struct StampCase {
    std::int64_t past_delete;  // the save's stamp minus the delete's
    bool back;  // whether the record is listed again, here and on the server
};

// Beside the two presets, one collection of each that merges a save with
// the stored copy, and the notes, whose legacy save is their own.
const std::vector<CollectionCase> other_save_cases{
    {"conversations", "conversation",
     [](std::int64_t updated_at) {
         return json::Value{{"id", "kept"},
                            {"title", "Chat"},
                            {"createdAt", 1},
                            {"updatedAt", updated_at},
                            {"messages", {{{"id", "m0"}, {"role", "user"}, {"text", "hello"}}}}};
     }},
    {"habits", "habit",
     [](std::int64_t updated_at) {
         return json::Value{{"id", "kept"},
                            {"title", "Read"},
                            {"description", "ten pages"},
                            {"kind", "quantity"},
                            {"target", 10.0},
                            {"unit", "pages"},
                            {"timeOfDay", "evening"},
                            {"schedule", {{"kind", "weekdays"}, {"weekdays", {1, 3}}}},
                            {"reminder", {{"enabled", false}, {"time", "21:30"}}},
                            {"entries", json::Value::object()},
                            {"createdAt", 1},
                            {"updatedAt", updated_at}};
     }},
    {"notes", "note",
     [](std::int64_t updated_at) {
         return json::Value{{"id", "kept"},   {"title", "Plants"},       {"body", "water them"},
                            {"createdAt", 1}, {"updatedAt", updated_at}, {"tags", json::Value::array()}};
     }},
};

const std::vector<StampCase> stamp_cases{{-1, false}, {0, false}, {1, true}};

// One device signed in to a fake backend that acknowledges sync v2 writes,
// in the mode given.
struct Installation {
    explicit Installation(bool v2)
    {
        fake_sockets::serve_sync_v2_writes_with_object(server);
        device.sync_v2(v2);
    }
    fake_backend::FakeBackend server;
    std::string user = server.add_account("ada@example.com", "secret-password");
    Device device{swept_commands(), server, user};
};

bool listed(Device& device, const CollectionCase& each)
{
    auto ids = device.ids(each.collection + "_list");
    return std::ranges::find(ids, "kept") != ids.end();
}

TEST(DeleteStands, ASaveNoNewerThanAnUnsentDeleteLeavesTheRecordDeletedInBothModes)
{
    for (const bool v2 : {false, true}) {
        for (const auto& each : collection_cases) {
            for (const auto& stamp : stamp_cases) {
                SCOPED_TRACE(testing::Message() << (v2 ? "sync v2 " : "legacy ") << each.collection << ", saved "
                                                << stamp.past_delete << " ms past the delete");
                Installation home(v2);
                auto& [server, user, device] = home;
                const auto save = each.singular + "_save";
                device.ok(save, {{each.singular, each.record(100)}});
                ASSERT_TRUE(listed(device, each));

                // The delete does not reach the server: it waits here.
                server.fail_next("/v1/workspace/" + each.collection + "/kept", 503, 1, "down");
                (void)device.invoke(each.singular + "_delete", {{"id", "kept"}});
                auto deleted_at = local_store::read_tombstone_updated_at(device.store(), each.collection, "kept");
                ASSERT_TRUE(deleted_at && *deleted_at);

                (void)device.invoke(save, {{each.singular, each.record(**deleted_at + stamp.past_delete)}});
                EXPECT_EQ(listed(device, each), stamp.back);
                auto on_server = server.object(user, each.collection, "kept");
                ASSERT_TRUE(on_server);
                EXPECT_EQ(!on_server->deleted, stamp.back);
            }
        }
    }
}

// Lands a delete, made by another program's run, when the connections of the
// process begin their `at`th statement outside a transaction: the points
// where another run's write can come between two steps of a save. Every
// connection opened while it lives is watched, as a run takes whichever the
// pool holds.
class DeleteAtStatement {
public:
    DeleteAtStatement(local_store::UserStore& elsewhere, std::string collection, std::string id, bool v2)
        : elsewhere_(elsewhere)
        , collection_(std::move(collection))
        , id_(std::move(id))
        , queue_(v2 ? local_store::PushQueue::mark_dirty : local_store::PushQueue::leave_clean)
    {
        current_ = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watch));
    }
    ~DeleteAtStatement()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&watch));
        current_ = nullptr;
    }

    void arm(int at)
    {
        at_ = at;
        seen_ = 0;
        landed_ = false;
    }
    bool landed() const { return landed_; }
    // The statement the delete landed before.
    const std::string& before() const { return before_; }

private:
    static int watch(sqlite3* db, char**, const sqlite3_api_routines*)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &on_statement, nullptr);
        return SQLITE_OK;
    }

    static int on_statement(unsigned, void*, void* statement, void*)
    {
        auto* self = current_;
        sqlite3* db = sqlite3_db_handle(static_cast<sqlite3_stmt*>(statement));
        // While another connection holds a transaction (a trigger's statements
        // run inside their write's), the delete would wait for the very
        // thread that runs it.
        if (!self || self->at_ < 0 || self->landed_ || db == self->elsewhere_.connection().handle() ||
            !sqlite3_get_autocommit(db) || sqlite3_txn_state(db, nullptr) == SQLITE_TXN_WRITE)
            return 0;
        if (self->seen_++ == self->at_) {
            self->landed_ = true;
            self->before_ = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            self->land();
        }
        return 0;
    }

    // What a delete writes before it talks to the server.
    void land()
    {
        auto transaction = local_store::WriteTransaction::begin(elsewhere_);
        ASSERT_TRUE(transaction) << transaction.error();
        auto written =
            local_store::write_tombstone(elsewhere_, collection_, id_, local_store::delete_marker(id_), queue_);
        ASSERT_TRUE(written) << written.error();
        ASSERT_TRUE(transaction->commit());
    }

    static inline DeleteAtStatement* current_ = nullptr;
    local_store::UserStore& elsewhere_;
    std::string collection_;
    std::string id_;
    local_store::PushQueue queue_;
    int at_ = -1;
    int seen_ = 0;
    bool landed_ = false;
    std::string before_;
};

// A stamp past the delete the record holds, if it holds one.
std::int64_t stamp_past_delete(Device& device, const CollectionCase& each)
{
    auto deleted_at = local_store::read_tombstone_updated_at(device.store(), each.collection, "kept");
    EXPECT_TRUE(deleted_at) << deleted_at.error();
    auto now = local_store::now_epoch_ms();
    while (deleted_at && *deleted_at && now <= **deleted_at)
        now = local_store::now_epoch_ms();
    return now;
}

// The sweep lands the delete before each of a save's statements in turn,
// until the save ends before the point comes. The save is made from a copy
// stamped before the delete, wherever it lands, so the delete stands: the
// record has no live row after.
TEST(DeleteStands, ADeleteLandingAtAnyPointOfAnOlderSaveStandsInBothModes)
{
    auto cases = collection_cases;
    cases.insert(cases.end(), other_save_cases.begin(), other_save_cases.end());
    for (const bool v2 : {false, true}) {
        for (const auto& each : cases) {
            SCOPED_TRACE(testing::Message() << (v2 ? "sync v2 " : "legacy ") << each.collection);
            Installation home(v2);
            auto& device = home.device;
            const auto save = each.singular + "_save";
            // Another program's run: a writer of its own lands the delete wherever
            // no transaction holds the file, the save's first statement on its
            // writer included (a run of this process would wait for that turn).
            local_store::StoreContext other_program(device.context().data_folder, device.context().credentials);
            auto elsewhere = local_store::UserStore::open(other_program);
            ASSERT_TRUE(elsewhere) << elsewhere.error();
            DeleteAtStatement deletes(*elsewhere, each.collection, "kept", v2);
            int points = 0;
            for (int at = 0;; ++at) {
                // A save stamped past the last point's delete brings the record back.
                const auto copy = each.record(stamp_past_delete(device, each));
                device.ok(save, {{each.singular, copy}});
                ASSERT_TRUE(listed(device, each)) << "at " << at;
                deletes.arm(at);
                (void)device.invoke(save, {{each.singular, copy}});
                if (!deletes.landed())
                    break;
                deletes.arm(-1);
                ++points;
                // Gone or a tombstone: once the delete has gone out, its tombstone may be gone too.
                EXPECT_EQ(device.count("SELECT COUNT(*) FROM sync_objects WHERE object_id = 'kept' AND deleted = 0 "
                                       "AND collection = '" +
                                       each.collection + "'"),
                          0)
                    << "the save wrote over the delete that landed before its statement " << at << ": "
                    << deletes.before();
            }
            EXPECT_GT(points, 2);
        }
    }
}

}  // namespace
