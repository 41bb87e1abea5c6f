/*
 * Checks how a stored object is turned back into text or a typed record. RowBuilder places rows
 * directly, including broken ones, and the reader then has to find the row, decrypt it, and join
 * chunks where the row is a manifest. Results fall into three groups: text, an empty optional for
 * an object that is absent or incomplete, and an error for damaged data.
 */
#include "local_store/json_value_policy.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "row_builder.hpp"

namespace {

using namespace local_store;
using store_test::Memo;
using store_test::MemoPolicy;
using store_test::RowBuilder;
using store_test::StoreTest;

class ObjectReaderTest : public StoreTest {
protected:
    std::expected<std::optional<std::string>, std::string> read(std::string_view id)
    {
        return get_object_text(store(), "notes", id);
    }
};

TEST_F(ObjectReaderTest, AbsentObjectsTombstonesAndChunkIdsGiveNothing)
{
    RowBuilder rows(store(), "notes");
    rows.payload("dead", "{}", std::nullopt, 100, true);
    rows.manifest("big", 2);
    rows.child("big", 0, 2, "[1,");
    rows.child("big", 1, 2, "2]");
    EXPECT_EQ(*read("missing"), std::nullopt);
    EXPECT_EQ(*read("dead"), std::nullopt);
    // A chunk's own id gives nothing although the row exists; its piece is reachable only through
    // the parent "big".
    EXPECT_EQ(*read("big:chunk:000000"), std::nullopt);
    EXPECT_EQ(*read("big"), "[1,2]");
}

TEST_F(ObjectReaderTest, NothingStoredCreatesNoKey)
{
    EXPECT_EQ(*read("missing"), std::nullopt);
    // A lookup that finds no row must not create a vault key as a side effect.
    EXPECT_EQ(*credentials_->get("com.zintra.app", "local_vault_key"), std::nullopt);
}

TEST_F(ObjectReaderTest, PayloadSealedForAnotherRowIsAFailure)
{
    RowBuilder rows(store(), "notes");
    // The last argument seals the payload for id "b" while the row is stored as "a", so decryption
    // under the row's own id fails.
    rows.payload("a", "{}", std::nullopt, 100, false, "b");
    auto text = read("a");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "decrypt local object");
}

TEST_F(ObjectReaderTest, ParsesIntoTheRecordTypeStrictly)
{
    RowBuilder rows(store(), "notes");
    // Whitespace after the value is allowed, but the extra x in the next row is an error even when
    // any JSON value would do.
    rows.payload("ok", "{\"id\":\"ok\",\"text\":\"t\"} \r\n\t");
    rows.payload("trailing", "{\"id\":\"x\"} x");
    rows.payload("wrong", "{\"text\":\"no id\"}");
    EXPECT_EQ(**get_object<MemoPolicy>(store(), "notes", "ok"), (Memo{"ok", "t", 0}));
    EXPECT_FALSE(get_object<JsonValuePolicy>(store(), "notes", "trailing"));
    auto wrong = get_object<MemoPolicy>(store(), "notes", "wrong");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), "missing field `id`");
}

TEST_F(ObjectReaderTest, ChunkSetsAreSortedAndChecked)
{
    RowBuilder rows(store(), "notes");
    // Stored in reverse order of index; the manifest's own total is not trusted.
    rows.manifest("reversed", 5);
    // The children agree on a total of 3, so the manifest's 5 does not matter. Sorted by index,
    // the pieces "a, b and c" join into one JSON string.
    rows.child("reversed", 2, 3, "c\"");
    rows.child("reversed", 1, 3, "b");
    rows.child("reversed", 0, 3, "\"a");
    EXPECT_EQ(*read("reversed"), "\"abc\"");

    rows.manifest("missing", 3);
    rows.child("missing", 0, 3, "\"a");
    rows.child("missing", 2, 3, "\"");

    rows.manifest("deleted", 2);
    rows.child("deleted", 0, 2, "\"a");
    rows.child("deleted", 1, 2, "\"", 100, true);

    rows.manifest("duplicate", 2);
    rows.child("duplicate", 0, 2, "\"a");
    // Two rows for a total of 2, but both have index 0, so a check of the row count alone would
    // accept this set.
    rows.payload("duplicate:chunk:x", "\"", ChunkChild{"duplicate", 0, 2});

    // A set of one is complete by its own total, yet it is not accepted as a chunked object.
    rows.manifest("single", 1);
    rows.child("single", 0, 1, "{}");

    rows.manifest("disagree", 2);
    rows.child("disagree", 0, 2, "\"a");
    rows.child("disagree", 1, 3, "\"");

    // Incomplete sets read as absent, not as errors, unlike the unreadable metadata in the next
    // case.
    for (std::string id : {"missing", "deleted", "duplicate", "single", "disagree"}) {
        auto text = read(id);
        ASSERT_TRUE(text) << id << ": " << text.error();
        EXPECT_EQ(*text, std::nullopt) << id;
    }
}

TEST_F(ObjectReaderTest, DamagedChunkMetadataFailsTheRead)
{
    RowBuilder rows(store(), "notes");
    rows.manifest("m", 2);
    rows.child("m", 0, 2, "[");
    // Only the manifest row is changed. 2.5 is not an integer, so the metadata fits neither the
    // child nor the manifest form.
    execute("UPDATE sync_objects SET chunk_metadata = '{\"total\":2.5}' WHERE object_id = 'm'");
    auto text = read("m");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "data did not match any variant of untagged enum SyncChunkMetadata");
}

}  // namespace
