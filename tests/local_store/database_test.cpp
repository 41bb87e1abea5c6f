#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "local_store/collection_loader.hpp"
#include "local_store/database.hpp"
#include "local_store/meta.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/secrets.hpp"
#include "local_store/user_store.hpp"
#include "row_builder.hpp"
#include "store_fixture.hpp"

namespace {

using namespace local_store;
using store_test::Memo;
using store_test::MemoPolicy;
using store_test::StoreTest;

class DatabaseTest : public StoreTest {
protected:
    // Writes a file as an older version of the program left it.
    void create_old_file(const std::string& sql)
    {
        std::filesystem::create_directories(context().data_folder);
        auto db = sqlite::Connection::open(context().data_folder / "zintra-local-sync.sqlite3");
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->execute(sql));
    }

    std::vector<std::string> columns(const std::string& table)
    {
        auto db = connection();
        auto info = db.prepare("PRAGMA table_info(" + table + ")");
        std::vector<std::string> names;
        while (*info->step())
            names.push_back(*info->text(1));
        return names;
    }
};

TEST(StoreFileName, KeepsOnlyLettersDigitsUnderscoreAndHyphen)
{
    EXPECT_EQ(store_file_name(std::nullopt), "zintra-local-sync.sqlite3");
    EXPECT_EQ(store_file_name("ab.c/d é-1_2"), "zintra-local-sync.abcd-1_2.sqlite3");
    EXPECT_EQ(store_file_name("../../etc"), "zintra-local-sync.etc.sqlite3");
    // An id made only of dropped characters still has a file apart from the signed-out one.
    EXPECT_EQ(store_file_name("é.é"), "zintra-local-sync..sqlite3");
    EXPECT_EQ(store_file_name(""), "zintra-local-sync..sqlite3");
}

TEST_F(DatabaseTest, CreatesTheSchemaInTheUsersFile)
{
    auto db = connection();
    EXPECT_TRUE(std::filesystem::exists(context().data_folder / "zintra-local-sync.sqlite3"));
    EXPECT_EQ(columns("sync_objects"),
              (std::vector<std::string>{"collection", "object_id", "schema_version", "key_version", "remote_version",
                                        "nonce", "ciphertext", "chunk_metadata", "deleted", "operation_id",
                                        "client_updated_at", "updated_at", "server_seq", "dirty"}));
    EXPECT_EQ(columns("sync_outbox").size(), 12u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 4);

    ASSERT_TRUE(write_secret(*credentials_, "backend_user_id", "user-1"));
    auto user_db = connection();
    EXPECT_TRUE(std::filesystem::exists(context().data_folder / "zintra-local-sync.user-1.sqlite3"));
}

TEST_F(DatabaseTest, CommandsOpeningANewFileAtOnceAllGetTheirStore)
{
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(write_secret(*credentials_, "backend_user_id", "racer-" + std::to_string(round)));
        std::vector<std::string> errors(6);
        std::vector<std::thread> openers;
        for (auto& error : errors)
            openers.emplace_back([&] {
                if (auto db = UserStore::open(context()); !db)
                    error = db.error();
            });
        for (auto& opener : openers)
            opener.join();
        EXPECT_EQ(errors, std::vector<std::string>(6)) << "round " << round;
    }
}

TEST_F(DatabaseTest, FailingCredentialStoreOpensNoFile)
{
    credentials_->fail_with("Cannot reach the keyring");
    auto db = UserStore::open(context());
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error(), "Cannot reach the keyring");
    EXPECT_TRUE(std::filesystem::is_empty(context().data_folder));
}

TEST_F(DatabaseTest, AddsMissingColumnsToAnOlderFile)
{
    create_old_file(R"(
        CREATE TABLE sync_objects (collection TEXT NOT NULL, object_id TEXT NOT NULL,
            schema_version INTEGER NOT NULL, key_version INTEGER NOT NULL,
            remote_version INTEGER NOT NULL DEFAULT 0, nonce TEXT NOT NULL, ciphertext TEXT NOT NULL,
            deleted INTEGER NOT NULL DEFAULT 0, operation_id TEXT NOT NULL,
            client_updated_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,
            PRIMARY KEY (collection, object_id));
        CREATE TABLE sync_outbox (collection TEXT NOT NULL, object_id TEXT NOT NULL, operation_id TEXT NOT NULL,
            base_version INTEGER, schema_version INTEGER NOT NULL, key_version INTEGER NOT NULL,
            nonce TEXT NOT NULL, ciphertext TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0,
            client_updated_at INTEGER NOT NULL, created_at INTEGER NOT NULL,
            PRIMARY KEY (collection, object_id));
        INSERT INTO sync_objects VALUES ('tasks', 'a', 1, 1, 3, 'n', 'c', 0, 'op', 5, 5);
    )");
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE server_seq = 0 AND dirty = 0 AND "
                    "chunk_metadata IS NULL AND remote_version = 3"),
              1);
    auto names = columns("sync_objects");
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"chunk_metadata", "server_seq", "dirty"}));
    auto outbox = columns("sync_outbox");
    EXPECT_EQ(outbox.back(), "chunk_metadata");
    EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'sync_objects_list_order'"), 1);
    EXPECT_EQ(count("PRAGMA user_version"), store_form) << "the file records the form it is now in";
    const std::int64_t before = must(read_change_counter(store(), "tasks"));
    ASSERT_TRUE(store().connection().execute("UPDATE sync_objects SET updated_at = 6"));
    EXPECT_NE(must(read_change_counter(store(), "tasks")), before) << "the older file counts its writes too";
}

// Each write of a collection's rows moves that collection's counter alone,
// whichever connection makes it.
TEST_F(DatabaseTest, EveryWriteOfACollectionsRowsMovesItsCounterAlone)
{
    const std::string path = local_store_path(context(), std::nullopt);
    (void)store();
    auto other = must(sqlite::Connection::open(path));
    for (const char* row : {"('tasks', 'a')", "('tasks', 'b')", "('notes', 'n')"})
        ASSERT_TRUE(other.execute(std::string("INSERT INTO sync_objects (collection, object_id, schema_version, "
                                              "key_version, nonce, ciphertext, operation_id, client_updated_at, "
                                              "updated_at) SELECT column1, column2, 1, 1, 'n', 'c', 'op', 1, 1 FROM "
                                              "(VALUES ") +
                                  row + ")"));
    const struct {
        const char* write;
        bool tasks_moved;
        bool notes_moved;
    } writes[] = {
        {"UPDATE sync_objects SET deleted = 1 WHERE object_id = 'a'", true, false},
        {"UPDATE sync_objects SET dirty = 1 WHERE collection = 'notes'", false, true},
        {"UPDATE sync_objects SET collection = 'notes' WHERE object_id = 'b'", true, true},
        {"DELETE FROM sync_objects WHERE object_id = 'a'", true, false},
        {"UPDATE sync_objects SET dirty = 1 WHERE object_id = 'none'", false, false},
        {"INSERT INTO sync_objects (collection, object_id, schema_version, key_version, nonce, ciphertext, "
         "operation_id, client_updated_at, updated_at) VALUES ('tasks', 'new', 1, 1, 'n', 'c', 'op', 1, 1)",
         true, false},
    };
    for (const auto& each : writes) {
        SCOPED_TRACE(each.write);
        const std::int64_t tasks = must(read_change_counter(store(), "tasks"));
        const std::int64_t notes = must(read_change_counter(store(), "notes"));
        ASSERT_TRUE(other.execute(each.write));
        EXPECT_EQ(must(read_change_counter(store(), "tasks")) != tasks, each.tasks_moved);
        EXPECT_EQ(must(read_change_counter(store(), "notes")) != notes, each.notes_moved);
    }
}

// The count of each collection's rows that the store keeps, against the rows
// there: the collections whose count is not that of their rows.
std::vector<std::string> miscounted(sqlite::Connection& db)
{
    auto select = *db.prepare(R"sql(
        SELECT collection FROM sync_changes
        WHERE row_count IS NOT (SELECT COUNT(*) FROM sync_objects WHERE sync_objects.collection = sync_changes.collection)
        UNION ALL
        SELECT DISTINCT collection FROM sync_objects
        WHERE collection NOT IN (SELECT collection FROM sync_changes)
        )sql");
    std::vector<std::string> collections;
    while (*select.step())
        collections.push_back(*select.text(0));
    return collections;
}

// Whichever connection writes and however: each write leaves every
// collection's kept count equal to its rows.
TEST_F(DatabaseTest, EveryWriteKeepsTheCountOfEachCollectionsRows)
{
    (void)store();
    auto other = must(sqlite::Connection::open(local_store_path(context(), std::nullopt)));
    const std::string insert = "INSERT INTO sync_objects (collection, object_id, schema_version, key_version, nonce, "
                               "ciphertext, operation_id, client_updated_at, updated_at) ";
    const std::string writes[] = {
        insert + "VALUES ('tasks', 'a', 1, 1, 'n', 'c', 'op', 1, 1)",
        insert + "SELECT 'tasks', 'b' || column1, 1, 1, 'n', 'c', 'op', 1, 1 FROM (VALUES (1), (2), (3), (4), (5))",
        insert + "VALUES ('notes', 'n', 1, 1, 'n', 'c', 'op', 1, 1)",
        // An upsert that finds its row updates it; one that does not inserts.
        insert + "VALUES ('tasks', 'a', 1, 1, 'n', 'c2', 'op', 2, 2) ON CONFLICT (collection, object_id) "
                 "DO UPDATE SET ciphertext = excluded.ciphertext",
        insert + "VALUES ('tasks', 'c', 1, 1, 'n', 'c', 'op', 2, 2) ON CONFLICT (collection, object_id) "
                 "DO UPDATE SET ciphertext = excluded.ciphertext",
        insert + "VALUES ('tasks', 'a', 1, 1, 'n', 'c', 'op', 1, 1) ON CONFLICT DO NOTHING",
        "UPDATE sync_objects SET deleted = 1 WHERE object_id = 'a'",
        "UPDATE sync_objects SET collection = 'notes' WHERE object_id IN ('b1', 'b2')",
        "UPDATE sync_objects SET collection = 'habits' WHERE object_id = 'b3'",
        "DELETE FROM sync_objects WHERE object_id IN ('a', 'b4', 'none')",
        "DELETE FROM sync_objects WHERE collection = 'notes'",
        insert + "VALUES ('notes', 'again', 1, 1, 'n', 'c', 'op', 1, 1)",
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write);
        ASSERT_TRUE(other.execute(write));
        auto db = connection();
        EXPECT_EQ(miscounted(db), std::vector<std::string>{});
    }
    // The store's own writes, in transactions.
    ASSERT_TRUE(purge_object(store(), "tasks", "c"));
    ASSERT_TRUE(clear_collection(store(), "notes"));
    auto db = connection();
    EXPECT_EQ(miscounted(db), std::vector<std::string>{});
    EXPECT_EQ(count("SELECT row_count FROM sync_changes WHERE collection = 'tasks'"), 1);
}

// As the version before the count left its files: the changes counted, but
// not the rows, and a collection written before the counting began.
TEST_F(DatabaseTest, AnOlderFileGetsEachCollectionsCountAtItsNextOpen)
{
    (void)connection();
    raw_execute(R"sql(
        DROP TRIGGER sync_objects_counted_insert;
        DROP TRIGGER sync_objects_counted_update;
        DROP TRIGGER sync_objects_counted_delete;
        ALTER TABLE sync_changes DROP COLUMN row_count;
        INSERT INTO sync_objects (collection, object_id, schema_version, key_version, nonce, ciphertext,
            operation_id, client_updated_at, updated_at)
        SELECT 'tasks', 't' || column1, 1, 1, 'n', 'c', 'op', 1, 1 FROM (VALUES (1), (2), (3));
        CREATE TRIGGER sync_objects_counted_insert AFTER INSERT ON sync_objects BEGIN
            INSERT INTO sync_changes (collection, counter) VALUES (NEW.collection, 7)
            ON CONFLICT (collection) DO UPDATE SET counter = counter + 1;
        END;
        CREATE TRIGGER sync_objects_counted_update AFTER UPDATE ON sync_objects BEGIN
            INSERT INTO sync_changes (collection, counter) VALUES (NEW.collection, 7)
            ON CONFLICT (collection) DO UPDATE SET counter = counter + 1;
        END;
        CREATE TRIGGER sync_objects_counted_delete AFTER DELETE ON sync_objects BEGIN
            INSERT INTO sync_changes (collection, counter) VALUES (OLD.collection, 7)
            ON CONFLICT (collection) DO UPDATE SET counter = counter + 1;
        END;
        INSERT INTO sync_objects (collection, object_id, schema_version, key_version, nonce, ciphertext,
            operation_id, client_updated_at, updated_at)
        SELECT 'notes', 'n' || column1, 1, 1, 'n', 'c', 'op', 1, 1 FROM (VALUES (1), (2));
        INSERT INTO sync_objects (collection, object_id, schema_version, key_version, nonce, ciphertext,
            operation_id, client_updated_at, updated_at) VALUES ('habits', 'h', 1, 1, 'n', 'c', 'op', 1, 1);
        DELETE FROM sync_objects WHERE collection = 'habits';
    )sql");
    const std::int64_t notes_counter = count("SELECT counter FROM sync_changes WHERE collection = 'notes'");
    auto db = connection();
    EXPECT_EQ(miscounted(db), std::vector<std::string>{});
    EXPECT_EQ(count("SELECT row_count FROM sync_changes WHERE collection = 'tasks'"), 3);
    EXPECT_EQ(count("SELECT row_count FROM sync_changes WHERE collection = 'habits'"), 0);
    EXPECT_EQ(count("SELECT counter FROM sync_changes WHERE collection = 'notes'"), notes_counter)
        << "counting the rows is no write of them";
    ASSERT_TRUE(db.execute("DELETE FROM sync_objects WHERE object_id = 't1'"));
    EXPECT_EQ(miscounted(db), std::vector<std::string>{});
}

TEST_F(DatabaseTest, RepairsChunkRowsWithoutManifestOnce)
{
    (void)connection();  // a current file
    auto insert_child = [this](const std::string& collection, const std::string& parent, int index, int total,
                               int updated) {
        raw_execute("INSERT INTO sync_objects (collection, object_id, schema_version, key_version, nonce, ciphertext, "
                    "chunk_metadata, operation_id, client_updated_at, updated_at) VALUES ('" +
                    collection + "', '" + parent + ":chunk:00000" + std::to_string(index) +
                    "', 1, 1, 'n', 'c', "
                    "'{\"parentObjectId\":\"" +
                    parent + "\",\"index\":" + std::to_string(index) + ",\"total\":" + std::to_string(total) +
                    "}', 'op', " + std::to_string(updated) + ", " + std::to_string(updated) + ")");
    };
    // Forget the marker, as in a file written before the repair existed.
    raw_execute("DELETE FROM sync_meta; DROP TRIGGER sync_meta_refused_by_older_builds; PRAGMA user_version = 0;");
    insert_child("notes", "orphan", 0, 2, 10);
    insert_child("notes", "orphan", 1, 2, 20);
    insert_child("tasks", "orphan", 0, 2, 30);
    insert_child("notes", "kept", 0, 2, 5);
    raw_execute("INSERT INTO sync_objects (collection, object_id, schema_version, key_version, nonce, ciphertext, "
                "chunk_metadata, operation_id, client_updated_at, updated_at, remote_version) "
                "VALUES ('notes', 'kept', 1, 1, '', '', '{\"total\":2}', 'op', 1, 1, 9)");
    // The next open is the one after the program update.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE object_id = 'orphan' AND "
                    "chunk_metadata = '{\"total\":2}' AND nonce = x'' AND ciphertext = x''"),
              2);
    EXPECT_EQ(count("SELECT client_updated_at FROM sync_objects WHERE collection = 'notes' AND object_id = 'orphan'"),
              20);
    EXPECT_EQ(count("SELECT remote_version FROM sync_objects WHERE object_id = 'kept'"), 9);
    EXPECT_EQ(count("PRAGMA user_version"), store_form);

    // Once the file is of this form, new orphans stay as they are.
    insert_child("notes", "later", 0, 2, 40);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE object_id = 'later'"), 0);
}

TEST_F(DatabaseTest, AFileWithoutTheListOrderIndexGetsItAtItsNextOpen)
{
    const std::string index_count = "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                                    "name = 'sync_objects_list_order'";
    (void)connection();
    // As the version before the index left its files: every column and the repair marker.
    raw_execute("DROP INDEX sync_objects_list_order");
    EXPECT_EQ(count(index_count), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_meta"), 0) << "nothing else runs again";
}

std::string file_bytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file that records a form this build does not write (a later build's, or
// none any build writes) is refused at every open, with an error naming the
// file, and not one byte of it changes: no schema step, no repair, no write.
TEST_F(DatabaseTest, AFileOfAFormThisBuildDoesNotKnowIsRefusedAndLeftAsItWas)
{
    (void)connection();
    raw_execute("INSERT INTO sync_objects (collection, object_id, schema_version, key_version, nonce, ciphertext, "
                "operation_id, client_updated_at, updated_at) VALUES ('tasks', 'a', 1, 1, 'n', 'c', 'op', 5, 5)");
    for (std::int64_t form :
         {store_form + 1, std::int64_t{2'147'483'647}, std::int64_t{-1}, std::int64_t{-2'147'483'648}}) {
        SCOPED_TRACE("stored form " + std::to_string(form));
        runs_.close_all();
        // As a later build leaves it: its own form, and no repair marker.
        raw_execute("PRAGMA user_version = " + std::to_string(form) + "; DELETE FROM sync_meta;");
        const std::string before = file_bytes(store_file());
        for (int open = 0; open < 2; ++open) {
            auto refused = UserStore::open(context());
            ASSERT_FALSE(refused);
            EXPECT_NE(refused.error().find(store_file().string()), std::string::npos) << refused.error();
            EXPECT_NE(refused.error().find("Update Zintra to open it; the file was left as it is."), std::string::npos)
                << refused.error();
        }
        EXPECT_EQ(file_bytes(store_file()), before);
    }
}

// Runs reuse the connections earlier runs left open; one opened before a
// later build changed the file's form must not read or write it as the old form.
TEST_F(DatabaseTest, AConnectionKeptFromBeforeALaterBuildChangedTheFileIsNotUsedAgain)
{
    (void)store();
    runs_.close_all();  // its connection is kept for the next run
    raw_execute("PRAGMA user_version = " + std::to_string(store_form + 1));
    auto refused = UserStore::open(context());
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("newer version of Zintra"), std::string::npos) << refused.error();
}

// What a file holds, as every reader sees it: each collection's load in
// order with its unreadable count, each object read alone, and every row of
// both tables, its sealed bytes included.
struct Holdings {
    std::map<std::string, std::vector<std::string>> loads;
    std::map<std::string, std::size_t> unreadable;
    std::map<std::string, std::string> objects;  // the text, "absent" or the error
    std::vector<std::string> rows;
    bool operator==(const Holdings&) const = default;
};

constexpr std::string_view every_row_sql = R"sql(
SELECT 'o', collection, object_id, remote_version, typeof(nonce), hex(nonce), typeof(ciphertext), hex(ciphertext),
       chunk_metadata, deleted, operation_id, client_updated_at, server_seq, dirty FROM sync_objects
UNION ALL
SELECT 'b', collection, object_id, base_version, typeof(nonce), hex(nonce), typeof(ciphertext), hex(ciphertext),
       chunk_metadata, deleted, operation_id, client_updated_at, 0, 0 FROM sync_outbox
UNION ALL
SELECT 'c', collection, row_count, 0, '', '', '', '', NULL, 0, '', 0, 0, 0 FROM sync_changes
ORDER BY 1, 2, 3
)sql";

// An older file, of the form that held sealed bytes as text, opened by this
// build: every collection loads the same records in the same order, every
// object reads the same, every row keeps its versions, stamps and outbox row,
// and the sealed bytes are the same bytes, now BLOBs. A damaged row (text
// that is no Base64) is kept byte for byte and stays unreadable, as before.
TEST_F(DatabaseTest, AnOlderFileHoldsTheSameRecordsAfterItsFirstOpenByThisBuild)
{
    struct Case {
        std::string collection, id;
        enum { plain, large, deleted, device_local, damaged } kind;
    };
    const std::vector<Case> cases = {
        {"tasks", "t1", Case::plain},
        {"tasks", "t2", Case::plain},
        {"tasks", "gone", Case::deleted},
        {"tasks", "damaged", Case::damaged},
        {"notes", "big", Case::large},
        {"notes", "n1", Case::plain},
        {"habits", "h1", Case::plain},
        {"habits", "h2", Case::deleted},
        {"agent_settings", "s", Case::device_local},
        {"flashcards", "c1", Case::plain},
        {"finance", "root", Case::large},
    };
    std::int64_t at = 10;
    for (const auto& c : cases) {
        const Memo memo{c.id, c.kind == Case::large ? std::string(1'600'000, 'x') : "text of " + c.id, ++at};
        switch (c.kind) {
        case Case::plain:
        case Case::large:
            ASSERT_TRUE(put_object<MemoPolicy>(store(), c.collection, c.id, memo, PushQueue::mark_dirty));
            break;
        case Case::deleted:
            ASSERT_TRUE(put_object<MemoPolicy>(store(), c.collection, c.id, memo));
            ASSERT_TRUE(write_tombstone(store(), c.collection, c.id, delete_marker(c.id)));
            break;
        case Case::device_local:
            ASSERT_TRUE(put_device_local_object<MemoPolicy>(store(), c.collection, c.id, memo));
            break;
        case Case::damaged:
            store_test::RowBuilder(store(), c.collection).raw(c.id, "!!!", "???");
            break;
        }
    }
    ASSERT_TRUE(set_remote_version(store(), "tasks", "t1", 7));

    auto holdings = [&] {
        Holdings held;
        for (const auto& c : cases) {
            auto& texts = held.loads[c.collection];
            if (!held.unreadable.contains(c.collection))
                held.unreadable[c.collection] = must(scan_collection(store(), c.collection, [&](std::string_view text) {
                    texts.emplace_back(text);
                    return true;
                }));
            auto text = get_object_text(store(), c.collection, c.id);
            held.objects[c.collection + "/" + c.id] = !text ? "error: " + text.error() : *text ? **text : "absent";
        }
        auto db = connection();
        auto select = must(db.prepare(every_row_sql));
        while (must(select.step())) {
            std::string row;
            for (int column = 0; column < 14; ++column) {
                auto text = select.optional_text(column);
                row += (text && *text ? **text : text ? "NULL" : std::to_string(must(select.integer(column)))) + "|";
            }
            held.rows.push_back(std::move(row));
        }
        return held;
    };
    const Holdings before = holdings();
    ASSERT_EQ(before.unreadable.at("tasks"), 1u);
    ASSERT_EQ(before.loads.at("notes").size(), 2u);

    runs_.close_all();
    write_as_an_older_build_left_it();
    // As a row damaged in the older form: text that is no Base64.
    raw_execute("UPDATE sync_objects SET nonce = '!!!', ciphertext = '???' WHERE object_id = 'damaged'");
    EXPECT_EQ(holdings(), before);
    EXPECT_EQ(count("PRAGMA user_version"), store_form);
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM sync_objects WHERE typeof(nonce) <> 'blob' OR typeof(ciphertext) <> 'blob'") +
            count("SELECT COUNT(*) FROM sync_outbox WHERE typeof(nonce) <> 'blob' OR typeof(ciphertext) <> 'blob'"),
        0);
}

// A build from before the form was recorded upgrades every file that lacks
// the manifest repair's marker, and writes the marker in that upgrade's
// transaction: on a file of this form the write fails with a message saying
// why, and what the upgrade did is rolled back.
TEST_F(DatabaseTest, ABuildFromBeforeTheFormWasRecordedCannotOpenAFileOfThisForm)
{
    ASSERT_TRUE(put_object<MemoPolicy>(store(), "tasks", "t1", Memo{"t1", "kept", 1}));
    runs_.close_all();
    auto rows = [&] {
        auto db = must(sqlite::Connection::open(store_file()));
        auto select = must(db.prepare("SELECT group_concat(object_id || hex(ciphertext)) FROM sync_objects"));
        EXPECT_TRUE(must(select.step()));
        return must(select.text(0));
    };
    const std::string before = rows();
    {
        auto db = must(sqlite::Connection::open(store_file()));
        ASSERT_TRUE(db.execute("BEGIN IMMEDIATE"));
        ASSERT_TRUE(db.execute("INSERT OR IGNORE INTO sync_objects (collection, object_id, schema_version, "
                               "key_version, nonce, ciphertext, operation_id, client_updated_at, updated_at) "
                               "VALUES ('tasks', 'written-by-the-older-build', 1, 1, '', '', 'op', 1, 1)"));
        auto marker = db.execute("INSERT INTO sync_meta (key, value) VALUES ('migration:chunk_manifest_rows', '1') "
                                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        ASSERT_FALSE(marker);
        EXPECT_NE(marker.error().find("This data file was written by a newer version of Zintra. Update Zintra to "
                                      "open it; the file was left as it is."),
                  std::string::npos)
            << marker.error();
        ASSERT_TRUE(db.execute("ROLLBACK"));
    }
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(must(get_object_text(store(), "tasks", "t1")),
              std::optional<std::string>(R"({"id":"t1","text":"kept","updatedAt":1})"));
}

TEST_F(DatabaseTest, OpeningAnUpToDateFileChangesNothing)
{
    (void)connection();
    auto schema = [this] {
        auto db = connection();
        auto select = db.prepare("SELECT group_concat(sql, ';') FROM sqlite_master");
        EXPECT_TRUE(*select->step());
        return *select->text(0);
    };
    auto before = schema();
    EXPECT_EQ(schema(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_meta"), 0);
}

}  // namespace
