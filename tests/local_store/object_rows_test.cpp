/*
 * Exercises the row layer beneath encryption: chunk metadata text, upserts into the object and
 * outbox tables, listings, single-row reads and deletions. Rows are built by hand with filler
 * nonce and cipher text, since nothing here decrypts them. The fixture writes each row to both
 * tables, and the cases then alter sync columns with plain SQL and compare what the functions
 * report or leave behind. The main rule throughout is that chunk children belong to their parent
 * and are not listed as objects.
 */
#include "local_store/object_rows.hpp"
#include "sqlite/transaction.hpp"
#include "store_fixture.hpp"

#include <algorithm>

namespace {

using namespace local_store;
using store_test::StoreTest;

// The remote_version given here has two destinations: it is the object row's version on first
// insert, and the base_version of the outbox row on each write.
SyncObjectRow row(std::string id, std::optional<SyncChunkMetadata> metadata = std::nullopt, bool deleted = false,
                  std::int64_t at = 100, std::int64_t remote_version = 0)
{
    return SyncObjectRow{"tasks",
                         std::move(id),
                         "nonce",
                         "cipher",
                         std::move(metadata),
                         remote_version,
                         "00000000-0000-4000-8000-000000000000",
                         at,
                         deleted};
}

class ObjectRowsTest : public StoreTest {
protected:
    // Both tables receive every row, so their counts start out equal. A failed ASSERT returns from
    // this helper only; the calling test carries on.
    void write(const std::vector<SyncObjectRow>& rows)
    {
        auto db = connection();
        for (const auto& r : rows) {
            ASSERT_TRUE(upsert_sync_object_row(db, r));
            ASSERT_TRUE(upsert_outbox_row(db, r));
        }
    }

    // Sorts the ids so that a comparison does not depend on the order in which a list returned
    // them.
    template <class T, class F>
    static std::vector<std::string> ids(const std::vector<T>& items, F id)
    {
        std::vector<std::string> out;
        for (const auto& item : items)
            out.push_back(id(item));
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The child form is tried first and needs all three keys; anything that fails it can still be read
// as a manifest, which needs only an integer total. Key order and unknown keys do not matter.
TEST(ChunkMetadata, ReadsChildThenManifestForm)
{
    using M = std::optional<SyncChunkMetadata>;
    struct Case {
        std::string_view text;
        M expected;
    };
    // In the third case the index 2147483648 is one past the largest signed 32-bit value, so the
    // child form fails and the text is read as a manifest with total 2. A quoted index or a
    // missing one ends the same way. The range of total is not checked here: -1 comes through as
    // it is.
    const Case cases[] = {
        {R"({"parentObjectId":"p","index":1,"total":3})", ChunkChild{"p", 1, 3}},
        {R"({"total":3,"extra":[1,{"x":1}],"index":0,"parentObjectId":"p"})", ChunkChild{"p", 0, 3}},
        {R"({"parentObjectId":"p","index":2147483648,"total":2})", ChunkManifest{2}},
        {R"({"parentObjectId":"p","index":"1","total":2})", ChunkManifest{2}},
        {R"({"parentObjectId":"p","total":2})", ChunkManifest{2}},
        {R"( {"total":-1} )", ChunkManifest{-1}},
        // A repeated key spoils the child form only.
        {R"({"parentObjectId":"p","index":0,"total":2,"index":1})", ChunkManifest{2}},
    };
    for (const auto& c : cases) {
        auto parsed = parse_chunk_metadata(c.text);
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
    // These are valid JSON but fit neither form: 2.0 is not taken as an integer, and a repeated
    // total spoils the manifest form too. Text that is not valid JSON gets an error with its
    // position instead, as the truncated case below shows.
    for (std::string_view untagged : {R"({"total":2.0})", R"({"total":1,"total":2})", "null", "[2]", "\"x\""}) {
        auto parsed = parse_chunk_metadata(untagged);
        ASSERT_FALSE(parsed) << untagged;
        EXPECT_EQ(parsed.error(), "data did not match any variant of untagged enum SyncChunkMetadata");
    }
    auto syntax = parse_chunk_metadata(std::string_view("{\"total\":"));
    ASSERT_FALSE(syntax);
    EXPECT_NE(syntax.error().find("line 1"), std::string::npos) << syntax.error();
    // The column is outside input: it meets the reader's nesting limit.
    std::string deep = R"({"total":1,"extra":)" + std::string(200, '[') + std::string(200, ']') + "}";
    // The 200 nested arrays sit under a key that neither form uses, yet they still count towards
    // the nesting limit, so skipping a value does not avoid the check.
    auto too_deep = parse_chunk_metadata(std::string_view(deep));
    ASSERT_FALSE(too_deep);
    EXPECT_NE(too_deep.error().find("recursion limit exceeded"), std::string::npos) << too_deep.error();
    // A NULL column means the row has no chunk metadata, which is a successful result and not a
    // parse error.
    EXPECT_EQ(*parse_chunk_metadata(std::nullopt), std::nullopt);
}

TEST(ChunkMetadata, WritesCompactTextInKeyOrder)
{
    EXPECT_EQ(**chunk_metadata_to_json(ChunkChild{"a\"b", 1, 3}), R"({"parentObjectId":"a\"b","index":1,"total":3})");
    EXPECT_EQ(**chunk_metadata_to_json(ChunkManifest{2}), R"({"total":2})");
    EXPECT_EQ(*chunk_metadata_to_json(std::nullopt), std::nullopt);
    EXPECT_EQ(**parse_chunk_metadata(**chunk_metadata_to_json(ChunkChild{"abc", 1, 3})),
              SyncChunkMetadata(ChunkChild{"abc", 1, 3}));
    // The index is padded to six digits, so text order and numeric order agree up to 999999. A
    // longer index such as 1000000 is written in full, not cut.
    EXPECT_EQ(chunk_object_id("abc", 3), "abc:chunk:000003");
    EXPECT_EQ(chunk_object_id("abc", 1000000), "abc:chunk:1000000");
}

TEST_F(ObjectRowsTest, UpsertReplacesPayloadButKeepsSyncColumns)
{
    write({row("a", std::nullopt, false, 100, 7)});
    execute("UPDATE sync_objects SET server_seq = 12, dirty = 1");
    // The second write carries remote version 99, but the object row keeps its 7 along with
    // server_seq 12 and dirty 1: 7 * 10000 + 12 * 10 + 1 = 70121. Only the outbox row takes the
    // 99, as its base_version.
    write({row("a", std::nullopt, false, 200, 99)});
    EXPECT_EQ(count("SELECT remote_version * 10000 + server_seq * 10 + dirty FROM sync_objects"), 70121);
    EXPECT_EQ(count("SELECT updated_at FROM sync_objects"), 200);
    EXPECT_EQ(count("SELECT base_version FROM sync_outbox"), 99);
    // A newly inserted row starts with server_seq 0 and dirty 0.
    write({row("b")});
    EXPECT_EQ(count("SELECT server_seq + dirty FROM sync_objects WHERE object_id = 'b'"), 0);
}

TEST_F(ObjectRowsTest, DeleteObjectRowsTakesChunksButNotLookalikes)
{
    // Six rows: abc with two chunks, abcd with one, and a% alone. Deleting abc must take its three
    // rows from each table, and must not reach abcd although that id starts with the same letters.
    write({row("abc", ChunkManifest{2}), row("abc:chunk:000000", ChunkChild{"abc", 0, 2}),
           row("abc:chunk:000001", ChunkChild{"abc", 1, 2}), row("abcd", ChunkManifest{1}),
           row("abcd:chunk:000000", ChunkChild{"abcd", 0, 1}), row("a%")});
    {
        auto db = connection();
        ASSERT_TRUE(delete_object_rows(db, "tasks", "abc"));
        // As a LIKE pattern, a_ would match the stored id a%, so that row's survival shows that
        // ids are compared literally.
        ASSERT_TRUE(delete_object_rows(db, "tasks", "a_"));  // no pattern matching of ids
    }
    EXPECT_EQ(ids(*list_live_object_ids(store(), "tasks"), [](auto& id) { return id; }),
              (std::vector<std::string>{"a%", "abcd"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 3);
}

TEST_F(ObjectRowsTest, ListsSeeTopLevelRowsOnly)
{
    write({row("plain", std::nullopt, false, 300), row("big", ChunkManifest{2}, false, 100),
           row("big:chunk:000000", ChunkChild{"big", 0, 2}), row("gone", std::nullopt, true, 200)});
    // Marks all four rows dirty, the chunk child included, so its absence from the dirty list
    // below comes from the listing's own filter.
    execute("UPDATE sync_objects SET dirty = 1");

    EXPECT_EQ(ids(*list_live_object_ids(store(), "tasks"), [](auto& id) { return id; }),
              (std::vector<std::string>{"big", "plain"}));
    auto tombstones = *list_tombstones(store(), "tasks");
    ASSERT_EQ(tombstones.size(), 1u);
    EXPECT_EQ(tombstones[0].object_id, "gone");
    EXPECT_EQ(tombstones[0].updated_at, 200);

    // Tombstones are listed together with live objects. The expected order big, gone, plain is
    // ascending both by time (100, 200, 300) and by id.
    auto dirty = *list_dirty_objects(store(), "tasks");
    ASSERT_EQ(dirty.size(), 3u);
    EXPECT_EQ(dirty[0].object_id, "big");
    EXPECT_EQ(dirty[1].object_id, "gone");
    EXPECT_TRUE(dirty[1].deleted);
    EXPECT_EQ(dirty[2].object_id, "plain");

    EXPECT_EQ(list_sync_states(store(), "tasks")->size(), 3u);
    EXPECT_EQ(list_live_object_versions(store(), "tasks")->size(), 2u);
    // Collection names are compared with case, so "Tasks" is a different and empty collection.
    EXPECT_TRUE(list_live_object_ids(store(), "Tasks")->empty());
}

TEST_F(ObjectRowsTest, ListedFieldsComeFromTheirColumnsAndADamagedRowFailsTheList)
{
    write({row("a", std::nullopt, false, 300, 7)});
    execute("UPDATE sync_objects SET server_seq = 9, dirty = 1");
    auto versions = *list_live_object_versions(store(), "tasks");
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].remote_version, 7);
    EXPECT_EQ(versions[0].client_updated_at, 300);
    auto states = *list_sync_states(store(), "tasks");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].server_seq, 9);
    EXPECT_TRUE(states[0].dirty);

    write({row("b")});
    // SQLite keeps text that is not a number as text in such a column, so the typed reads of this
    // row fail. The undamaged row a does not rescue the list: one bad row fails the whole call.
    execute("UPDATE sync_objects SET server_seq = 'nine', remote_version = 'seven' WHERE object_id = 'b'");
    EXPECT_FALSE(list_sync_states(store(), "tasks"));
    EXPECT_FALSE(list_live_object_versions(store(), "tasks"));
    EXPECT_EQ(list_live_object_ids(store(), "tasks")->size(), 2u);  // reads no damaged column
    auto db = connection();
    EXPECT_FALSE(read_remote_version(db, "tasks", "b"));
}

TEST_F(ObjectRowsTest, SingleRowReadsAndUpdates)
{
    write({row("live", std::nullopt, false, 100, 4), row("dead", std::nullopt, true, 150)});
    {
        auto db = connection();
        // A missing row reads as version 0, the same value a row gets when none is given.
        EXPECT_EQ(*read_remote_version(db, "tasks", "missing"), 0);
        EXPECT_EQ(*read_remote_version(db, "tasks", "live"), 4);
        // Setting the state of a missing row succeeds and inserts nothing; the count of 2 further
        // down confirms it.
        ASSERT_TRUE(set_sync_state(db, "tasks", "missing", 5, true));
        ASSERT_TRUE(set_sync_state(db, "tasks", "live", 5, true));
    }
    // A live row has no tombstone time, even though its updated_at column is filled.
    EXPECT_EQ(*read_tombstone_updated_at(store(), "tasks", "live"), std::nullopt);
    EXPECT_EQ(*read_tombstone_updated_at(store(), "tasks", "dead"), 150);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects"), 2);

    auto states = *list_sync_states(store(), "tasks");
    auto live = std::find_if(states.begin(), states.end(), [](auto& s) { return s.object_id == "live"; });
    EXPECT_EQ(live->server_seq, 5);
    EXPECT_TRUE(live->dirty);

    ASSERT_TRUE(set_remote_version(store(), "tasks", "live", 8));
    EXPECT_EQ(count("SELECT remote_version FROM sync_objects WHERE object_id = 'live'"), 8);
    // Resets the whole collection, tombstones included, so the sum over both rows is 0.
    ASSERT_TRUE(reset_remote_versions(store(), "tasks"));
    EXPECT_EQ(count("SELECT SUM(remote_version) FROM sync_objects"), 0);
    // With no sequence number given, the dirty flag is still set.
    ASSERT_TRUE(set_sync_state(store().connection(), "tasks", "dead", std::nullopt, true));
    EXPECT_EQ(count("SELECT dirty FROM sync_objects WHERE object_id = 'dead'"), 1);
}

TEST_F(ObjectRowsTest, PurgeAndClearRemoveWholeObjects)
{
    write({row("big", ChunkManifest{2}), row("big:chunk:000000", ChunkChild{"big", 0, 2}), row("small")});
    // Purging the parent id also takes its chunk child, which leaves only "small".
    ASSERT_TRUE(purge_object(store(), "tasks", "big"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects"), 1);
    ASSERT_TRUE(clear_collection(store(), "tasks"));
    // Counts cannot be negative, so a sum of 0 means that both tables are empty.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects") + count("SELECT COUNT(*) FROM sync_outbox"), 0);
}

TEST_F(ObjectRowsTest, FailedSecondStatementUndoesTheFirst)
{
    auto db = connection();
    {
        // The transaction is not committed, so leaving the block rolls back row a, whose own
        // insert had succeeded. The count has to come after the block to see that.
        auto transaction = sqlite::Transaction::begin(db);
        ASSERT_TRUE(upsert_sync_object_row(db, row("a")));
        auto bad = row("b");
        bad.chunk_metadata = ChunkChild{"\xff", 0, 2};  // not UTF-8: the writer refuses it
        ASSERT_FALSE(upsert_sync_object_row(db, bad));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects"), 0);
}

}  // namespace
