/*
 * Checks the text-valued sync metadata of a local store: cursors per collection, feature flags,
 * bootstrap marks and run-once markers. Several cases put a raw string under a key and see what
 * the typed readers make of it; text they do not accept reads as zero or false. The last case ties
 * this to the object and outbox tables, where wiping a collection must also rewind its cursor.
 */
#include "local_store/meta.hpp"
#include "store_fixture.hpp"

namespace {

using namespace local_store;
using store_test::StoreTest;

class MetaTest : public StoreTest {
protected:
    void put_meta(const std::string& key, const std::string& value)
    {
        auto db = connection();
        ASSERT_TRUE(set_sync_meta(db, key, value));
    }
};

TEST(Cursor, ReadsOnlyPlainSignedDecimals)
{
    struct Case {
        std::string_view text;
        std::int64_t value;
    };
    // One optional sign followed by digits is accepted, and spaces are not trimmed.
    // 9223372036854775807 is the largest signed 64-bit value; one more gives 0 instead of wrapping
    // or clamping.
    for (auto c : {Case{"+42", 42}, Case{"-7", -7}, Case{"0", 0}, Case{"42 ", 0}, Case{" 42", 0}, Case{"", 0},
                   Case{"+", 0}, Case{"-", 0}, Case{"+-7", 0}, Case{"--7", 0}, Case{"4.2", 0},
                   Case{"9223372036854775807", 9223372036854775807}, Case{"9223372036854775808", 0}})
        EXPECT_EQ(parse_cursor(c.text), c.value) << c.text;
}

TEST_F(MetaTest, CursorsRoundTripAndMissingMeansZero)
{
    EXPECT_EQ(*read_sync_cursor(store(), "tasks"), 0);
    ASSERT_TRUE(write_sync_cursor(store(), "tasks", -7));
    EXPECT_EQ(*read_sync_cursor(store(), "tasks"), -7);
    auto db = connection();
    EXPECT_EQ(**get_sync_meta(db, "sync_cursor:tasks"), "-7");
    put_meta("sync_cursor:notes", "+42");
    EXPECT_EQ(*read_sync_cursor(store(), "notes"), 42);
}

TEST_F(MetaTest, FlagsAreOnOnlyForExactlyOne)
{
    for (std::string value : {"0", "", "yes", "11", " 1", "true"}) {
        put_meta("feature:sync_v2", value);
        EXPECT_FALSE(*read_sync_meta_flag(store(), "feature:sync_v2")) << value;
        // Presence is separate from value: even an empty string counts as a stored key.
        EXPECT_TRUE(*has_sync_meta_key(store(), "feature:sync_v2"));
    }
    // The optional reader keeps an unset flag (nullopt) apart from one stored as off (false),
    // which the plain reader cannot show.
    EXPECT_EQ(*read_optional_sync_meta_flag(store(), "feature:sync_v2:tasks"), std::nullopt);
    put_meta("feature:sync_v2:tasks", "0");
    EXPECT_EQ(*read_optional_sync_meta_flag(store(), "feature:sync_v2:tasks"), false);
    ASSERT_TRUE(set_sync_meta_flag(store(), "feature:sync_v2"));
    EXPECT_TRUE(*read_sync_meta_flag(store(), "feature:sync_v2"));

    ASSERT_TRUE(write_needs_bootstrap(store(), "notes", true));
    EXPECT_TRUE(*read_needs_bootstrap(store(), "notes"));
    ASSERT_TRUE(write_needs_bootstrap(store(), "notes", false));
    EXPECT_FALSE(*read_needs_bootstrap(store(), "notes"));
}

TEST_F(MetaTest, ClearCollectionsOnceRunsOnlyWithoutItsMarkerAndRewindsTheirCursors)
{
    // Three tasks rows (live, tombstone, chunk child) and one notes row. column1 to column4 are
    // the names SQLite gives the columns of a VALUES list.
    for (const char* row : {"('tasks', 'a', NULL, 0)", "('tasks', 'b', NULL, 1)",
                            "('tasks', 'c:chunk:000000', '{\"parentObjectId\":\"c\",\"index\":0,\"total\":2}', 0)",
                            "('notes', 'n', NULL, 0)"})
        execute(std::string("INSERT INTO sync_objects (collection, object_id, chunk_metadata, deleted, "
                            "schema_version, key_version, nonce, ciphertext, operation_id, client_updated_at, "
                            "updated_at) SELECT column1, column2, column3, column4, 1, 1, '', '', 'op', 1, 1 "
                            "FROM (VALUES ") +
                row + ")");
    execute("INSERT INTO sync_outbox (collection, object_id, operation_id, schema_version, key_version, nonce, "
            "ciphertext, client_updated_at, created_at) VALUES ('tasks', 'a', 'op', 1, 1, '', '', 1, 1)");

    ASSERT_TRUE(write_sync_cursor(store(), "tasks", 42));
    ASSERT_TRUE(write_sync_cursor(store(), "notes", 42));
    // The marker's presence decides, not its value, so even "0" stops the wipe and leaves all
    // three rows and the cursor at 42.
    put_meta("migration.tasks_canonical_reset.v1", "0");
    ASSERT_TRUE(clear_collections_once(store(), "migration.tasks_canonical_reset.v1", {"tasks"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE collection = 'tasks'"), 3);
    EXPECT_EQ(*read_sync_cursor(store(), "tasks"), 42);

    // A fresh marker lets the wipe run. It takes rows of every kind in tasks along with the queued
    // outbox row, leaves notes alone, and records the marker.
    ASSERT_TRUE(clear_collections_once(store(), "migration.task_event_reset.v1", {"tasks"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE collection = 'tasks'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE collection = 'notes'"), 1);
    EXPECT_EQ(*read_sync_cursor(store(), "tasks"), 0) << "the wiped tasks are pulled again";
    EXPECT_EQ(*read_sync_cursor(store(), "notes"), 42);
    EXPECT_TRUE(*has_sync_meta_key(store(), "migration.task_event_reset.v1"));
}

}  // namespace
