/*
 * Exercises the write side from put to stored rows: sealing, splitting large texts into chunks,
 * tombstones, and copies pulled from a server. Each write replaces all rows of an object in one
 * step, so the cases count rows in both tables and read the text back to find leftovers or partial
 * writes. A local put or tombstone queues an outbox row, while a pulled copy removes it. A pull
 * depends on a row version read earlier and is dropped when the row has changed since. Several
 * counts pack multiple columns into one number, such as version * 100 + sequence * 10 + dirty.
 */
#include "local_store/json_value_policy.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "result/try.hpp"
#include "store_fixture.hpp"

#include <algorithm>

namespace {

using namespace local_store;
using store_test::Memo;
using store_test::MemoPolicy;
using store_test::StoreTest;

// A JSON text of exactly `size` bytes: one string.
std::string json_text_of_size(std::size_t size, char fill = 'x') { return "\"" + std::string(size - 2, fill) + "\""; }

class ObjectWriterTest : public StoreTest {
protected:
    // Absent and failed reads both return nullopt, so the failure is recorded here first. EXPECT
    // is used because a fatal ASSERT cannot be placed in a function that returns a value.
    std::optional<std::string> stored_text(std::string_view collection, std::string_view id)
    {
        auto text = get_object_text(store(), collection, id);
        EXPECT_TRUE(text) << text.error();
        return text ? *text : std::nullopt;
    }

    // Stores the server's copy over the row as it is now.
    std::expected<void, std::string> pull(std::string_view collection, std::string_view id, const json::Value& value,
                                          std::int64_t seq)
    {
        auto& run = store();
        // The version has to be read before the store call, which compares it with the row at that
        // moment. A refused write is a normal result there, so it is turned into an error here to
        // make the caller's ASSERT fail.
        auto seen = TRY(read_row_version(run, collection, id));
        auto applied = TRY(store_pulled_object(run, collection, id, value, seq, seen));
        if (!applied.written)
            return std::unexpected(std::string("the row changed"));
        return {};
    }
};

TEST_F(ObjectWriterTest, PutStoresAnEncryptedObjectWithItsOutboxRow)
{
    Memo memo{"m1", "buy milk", 5};
    ASSERT_TRUE(put_object<MemoPolicy>(store(), "memos", memo.id, memo));
    EXPECT_EQ(**get_object<MemoPolicy>(store(), "memos", "m1"), memo);
    // One joined row must meet every condition, so a count of 1 checks them all together. The
    // object and its outbox row share the operation id, nonce and time. The row is not dirty,
    // because a put marks it only when asked to with PushQueue::mark_dirty.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM sync_objects o JOIN sync_outbox b USING (collection, object_id) "
              "WHERE o.operation_id = b.operation_id AND o.nonce = b.nonce AND o.deleted = 0 AND "
              "o.dirty = 0 AND o.client_updated_at = o.updated_at AND b.created_at = o.updated_at AND "
              "o.schema_version = 1 AND o.key_version = 1 AND length(o.nonce) = 24 AND typeof(o.nonce) = 'blob' AND "
              "typeof(b.ciphertext) = 'blob'"),
        1);
}

TEST_F(ObjectWriterTest, PutKeepsTheRemoteVersionAndClearsSyncState)
{
    ASSERT_TRUE(put_object_text(store(), "memos", "m", "{}"));
    execute("UPDATE sync_objects SET remote_version = 7, server_seq = 12, dirty = 1");
    ASSERT_TRUE(put_object_text(store(), "memos", "m", "{}"));
    // 7 * 100 + 0 * 10 + 0 = 700: the remote version survives while server_seq and dirty go back
    // to 0. The bare row upsert leaves those two as they were, so a put does more than replace the
    // payload.
    EXPECT_EQ(count("SELECT remote_version * 100 + server_seq * 10 + dirty FROM sync_objects"), 700);
    // The outbox row is based on the version the object had before this put.
    EXPECT_EQ(count("SELECT base_version FROM sync_outbox"), 7);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 1);
}

TEST_F(ObjectWriterTest, AQueuedWriteIsDirtyWhenItsTransactionCommits)
{
    // Covers the three kinds of queued write: a single row, a chunked object and a tombstone. The
    // fourth object is put without the mark and must stay out of the list.
    ASSERT_TRUE(put_object_text(store(), "notes", "small", "{}", PushQueue::mark_dirty));
    ASSERT_TRUE(put_object_text(store(), "notes", "big", json_text_of_size(1'600'000), PushQueue::mark_dirty));
    ASSERT_TRUE(write_tombstone(store(), "notes", "gone", delete_marker("gone"), PushQueue::mark_dirty));
    ASSERT_TRUE(put_object_text(store(), "notes", "clean", "{}"));

    auto dirty = list_dirty_objects(store(), "notes");
    ASSERT_TRUE(dirty) << dirty.error();
    std::vector<std::pair<std::string, bool>> listed;
    for (const auto& object : *dirty)
        listed.emplace_back(object.object_id, object.deleted);
    std::ranges::sort(listed);
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, bool>>{{"big", false}, {"gone", true}, {"small", false}}));
    // Only top rows carry the mark; the queued write starts from server_seq 0 like any put.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE object_id LIKE 'big:chunk:%' AND dirty = 0"), 2);
    EXPECT_EQ(count("SELECT SUM(server_seq) FROM sync_objects"), 0);
}

TEST_F(ObjectWriterTest, AQueuedWriteThatCannotBeMarkedStoresNothing)
{
    ASSERT_TRUE(put_object_text(store(), "notes", "n", "{\"v\":1}"));
    // The trigger aborts any update that sets the dirty column. The new payload and its mark must
    // succeed or fail together, otherwise the text would change with nothing to say that it needs
    // pushing. So the old text has to come back.
    execute("CREATE TRIGGER refuse_mark BEFORE UPDATE OF dirty ON sync_objects "
            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    auto put = put_object_text(store(), "notes", "n", "{\"v\":2}", PushQueue::mark_dirty);
    ASSERT_FALSE(put);
    EXPECT_EQ(put.error(), "injected failure");
    EXPECT_EQ(stored_text("notes", "n"), "{\"v\":1}");
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE dirty = 0"), 1);
}

TEST_F(ObjectWriterTest, ASecondPutSealsAfreshAndKeepsOneOutboxRow)
{
    // Joins the three columns that should be fresh on each put. The comparison below needs just
    // one of them to differ.
    auto sealed_row = [this] {
        auto db = connection();
        auto select = db.prepare("SELECT nonce || ciphertext || operation_id FROM sync_objects");
        EXPECT_TRUE(*select->step());
        return *select->text(0);
    };
    ASSERT_TRUE(put_object_text(store(), "memos", "m", "{}"));
    auto before = sealed_row();
    ASSERT_TRUE(put_object_text(store(), "memos", "m", "{}"));
    EXPECT_NE(sealed_row(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 1);
}

TEST_F(ObjectWriterTest, EachUserSeesOnlyTheirOwnFile)
{
    ASSERT_TRUE(put_object_text(store(), "memos", "signed-out", "{}"));
    // The stored user id decides which database file store() works on. Setting it switches to u1's
    // file, where the signed-out object is not visible, and removing it brings the first file back
    // with its content intact.
    ASSERT_TRUE(credentials_->set("com.zintra.app", "backend_user_id", "u1"));
    EXPECT_EQ(stored_text("memos", "signed-out"), std::nullopt);
    ASSERT_TRUE(put_object_text(store(), "memos", "mine", "{\"u\":1}"));
    ASSERT_TRUE(credentials_->remove("com.zintra.app", "backend_user_id"));
    EXPECT_EQ(stored_text("memos", "signed-out"), "{}");
    EXPECT_EQ(stored_text("memos", "mine"), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(context().data_folder / "zintra-local-sync.u1.sqlite3"));
}

TEST_F(ObjectWriterTest, ChunksOnlyAboveTheCiphertextLimit)
{
    // The limit is on the sealed bytes' Base64 text, which the rows no longer hold.
    auto fits = json_text_of_size(1'572'848);
    // Ties the number to the constant: 1,572,848 bytes of text land exactly on the limit and stay
    // in one row. One byte more, below, makes the object chunked.
    ASSERT_EQ(sealed_text_length(fits.size()), max_single_row_ciphertext);
    ASSERT_TRUE(put_object_text(store(), "notes", "fits", fits));
    EXPECT_EQ(count("SELECT length(ciphertext) FROM sync_objects WHERE object_id = 'fits'"), 1'572'848 + tag_size);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects"), 1);

    auto over = json_text_of_size(1'572'849, 'y');
    ASSERT_TRUE(put_object_text(store(), "notes", "over", over));
    // Three rows for the larger object: the manifest and two chunks, each with its own outbox row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE object_id LIKE 'over%'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox WHERE object_id LIKE 'over%'"), 3);
    // The manifest holds no payload of its own: nonce and ciphertext are empty and only the number
    // of chunks is stored.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE object_id = 'over' AND nonce = x'' AND "
                    "ciphertext = x'' AND chunk_metadata = '{\"total\":2}'"),
              1);
    // The text is cut at 1,048,576 bytes, and the second chunk takes the rest: 1,572,849 -
    // 1,048,576 = 524,273. Each chunk is sealed separately, so each one adds its own tag.
    EXPECT_EQ(count("SELECT length(ciphertext) FROM sync_objects WHERE object_id = 'over:chunk:000000'"),
              static_cast<std::int64_t>(1'048'576 + tag_size));
    EXPECT_EQ(count("SELECT length(ciphertext) FROM sync_objects WHERE object_id = 'over:chunk:000001'"),
              static_cast<std::int64_t>(524'273 + tag_size));
    // 1 * 10 + 3 = 13: the three rows share a single client time, but each has its own operation
    // id.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT client_updated_at) * 10 + COUNT(DISTINCT operation_id) FROM sync_objects "
                    "WHERE object_id LIKE 'over%'"),
              13);
    EXPECT_EQ(stored_text("notes", "over"), over);
    EXPECT_EQ(stored_text("notes", "fits"), fits);
}

TEST_F(ObjectWriterTest, CutInsideAMultiByteCharacterJoinsBack)
{
    // "é" is two bytes; an odd-length prefix puts a cut inside one of them.
    std::string text = "\"a";
    while (text.size() < 2'200'000)
        text += "é";
    text += "\"";
    ASSERT_TRUE(put_object_text(store(), "notes", "utf8", text));
    EXPECT_EQ(stored_text("notes", "utf8"), text);
}

TEST_F(ObjectWriterTest, ARewriteLeavesNoRowOfTheEarlierVersion)
{
    ASSERT_TRUE(put_object_text(store(), "notes", "n", json_text_of_size(2'200'000)));
    // 2,200,000 bytes need three chunks, which makes four rows with the manifest. The next text
    // needs two chunks and so three rows; a chunk left over with index 2 would show up in the
    // count.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects"), 4);
    ASSERT_TRUE(put_object_text(store(), "notes", "n", json_text_of_size(1'600'000)));
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 3);
    ASSERT_TRUE(put_object_text(store(), "notes", "n", "{\"small\":true}"));
    // One row in each table: the manifest and all chunks are gone once the object fits in a single
    // row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects") + count("SELECT COUNT(*) FROM sync_outbox"), 2);
    EXPECT_EQ(stored_text("notes", "n"), "{\"small\":true}");
}

TEST_F(ObjectWriterTest, AFailedWriteLeavesTheStoreAsItWas)
{
    ASSERT_TRUE(put_object_text(store(), "notes", "n", "{\"v\":1}"));
    // Refuses the chunk with index 1, so the write fails after the decision to chunk. The put must
    // then undo whatever it had already changed, including any removal of the old row.
    execute("CREATE TRIGGER refuse_second_chunk BEFORE INSERT ON sync_objects "
            "WHEN NEW.object_id = 'n:chunk:000001' BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    auto put = put_object_text(store(), "notes", "n", json_text_of_size(1'600'000));
    ASSERT_FALSE(put);
    EXPECT_EQ(put.error(), "injected failure");
    EXPECT_EQ(stored_text("notes", "n"), "{\"v\":1}");
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects") + count("SELECT COUNT(*) FROM sync_outbox"), 2);
}

TEST_F(ObjectWriterTest, RefusesIdsThatCouldCollideWithChunkRows)
{
    // The digits need not be six, and the part before them may be empty. Put, tombstone and pull
    // each have to refuse such an id, because any one of them could otherwise write over another
    // object's chunk.
    for (std::string_view id : {"x:chunk:000001", "x:chunk:1", ":chunk:000000"}) {
        auto put = put_object_text(store(), "notes", id, "{}");
        ASSERT_FALSE(put) << id;
        EXPECT_NE(put.error().find("chunk"), std::string::npos);
        EXPECT_FALSE(write_tombstone(store(), "notes", id, delete_marker(id)));
        EXPECT_FALSE(store_pulled_object(store(), "notes", id, json::Value::object(), 1, std::nullopt));
    }
    // The suffix counts only when digits follow it, so this id and one with a plain colon are both
    // accepted.
    EXPECT_TRUE(put_object_text(store(), "notes", "x:chunk:notes", "{}"));
    EXPECT_TRUE(put_object_text(store(), "notes", "a:b", "{}"));
}

TEST_F(ObjectWriterTest, DirectChunkingOfASmallObjectFails)
{
    auto key = *load_local_vault_key(store());
    // 1,048,576 bytes fill exactly one chunk. A put would keep a text of this size in a single
    // row, so the chunking function is called directly to reach its own check.
    auto rows = encrypt_object_chunks(key, "notes", "n", json_text_of_size(1'048'576), 1);
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error(), "chunked object must contain at least two chunks");
}

TEST_F(ObjectWriterTest, TombstoneReplacesEveryRowOfTheObject)
{
    ASSERT_TRUE(put_object_text(store(), "notes", "abc", json_text_of_size(1'600'000)));
    ASSERT_TRUE(put_object_text(store(), "notes", "abc2", "{}"));
    ASSERT_TRUE(put_object_text(store(), "tasks", "abc", "{}"));
    // Gives the manifest row a remote version and sync state, so that the tombstone can be seen
    // keeping the first and resetting the second.
    execute("UPDATE sync_objects SET remote_version = 4, server_seq = 9, dirty = 1 WHERE object_id = 'abc'");

    ASSERT_TRUE(write_tombstone(store(), "notes", "abc", delete_marker("abc")));
    // Both chunk rows must go, otherwise pieces of the deleted text would remain stored.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE collection = 'notes' AND object_id LIKE 'abc:%'"), 0);
    // Version 4 stays on the row and becomes the outbox base_version, while server_seq and dirty
    // return to 0. The metadata must be NULL, as the row is no longer a manifest.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects o JOIN sync_outbox b USING (collection, object_id) "
                    "WHERE collection = 'notes' AND object_id = 'abc' AND o.deleted = 1 AND b.deleted = 1 AND "
                    "o.chunk_metadata IS NULL AND o.remote_version = 4 AND b.base_version = 4 AND "
                    "o.server_seq = 0 AND o.dirty = 0 AND o.operation_id = b.operation_id AND "
                    "o.updated_at = o.client_updated_at AND b.created_at = o.updated_at"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE deleted = 0"), 2);  // abc2 and tasks/abc

    // The marker is stored encrypted like any payload.
    auto db = connection();
    auto select =
        db.prepare("SELECT nonce, ciphertext FROM sync_objects WHERE collection = 'notes' AND object_id = 'abc'");
    ASSERT_TRUE(*select->step());
    auto key = *load_local_vault_key(store());
    // Decryption uses the object's own collection and id, so the marker is bound to this row just
    // as an ordinary payload is.
    EXPECT_EQ(*decrypt_object_payload(key, "notes", "abc", *select->blob_view(0), *select->blob_view(1)),
              R"({"deleted":true,"id":"abc"})");
    // The row exists and can be decrypted, but a reader sees a deleted object as absent.
    EXPECT_EQ(stored_text("notes", "abc"), std::nullopt);
}

TEST_F(ObjectWriterTest, TombstoneOfAnUnknownObjectHasVersionZero)
{
    // With no earlier row to take a version from, both the tombstone and its outbox row start from
    // 0.
    ASSERT_TRUE(write_tombstone(store(), "notes", "never", delete_marker("never")));
    EXPECT_EQ(count("SELECT remote_version FROM sync_objects"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox WHERE base_version = 0"), 1);
    EXPECT_EQ(*read_tombstone_updated_at(store(), "notes", "never"), count("SELECT updated_at FROM sync_objects"));
}

TEST_F(ObjectWriterTest, PulledObjectReplacesLocalStateAndIsClean)
{
    // Sets up two of the three starting points, a queued local edit and a tombstone; the third,
    // "new", has no row at all.
    ASSERT_TRUE(put_object_text(store(), "notes", "local", "{\"v\":\"mine\"}", PushQueue::mark_dirty));
    ASSERT_TRUE(write_tombstone(store(), "notes", "deleted", delete_marker("deleted")));

    json::Value server = {{"v", "theirs"}, {"b", 1}};
    ASSERT_TRUE(pull("notes", "local", server, 41));
    ASSERT_TRUE(pull("notes", "deleted", server, 42));
    ASSERT_TRUE(pull("notes", "new", server, 43));

    // The keys come out sorted, b before v, although the value was built the other way round.
    EXPECT_EQ(stored_text("notes", "local"), R"({"b":1,"v":"theirs"})");
    EXPECT_EQ(stored_text("notes", "deleted"), R"({"b":1,"v":"theirs"})");
    // The pull drops the queued local edit and deletion, so neither would be sent over the
    // server's copy later.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 0);
    // For an object in a single row, the pulled sequence number becomes both remote_version and
    // server_seq.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE remote_version = server_seq AND dirty = 0 AND "
                    "deleted = 0 AND server_seq IN (41, 42, 43)"),
              3);
    EXPECT_TRUE(list_dirty_objects(store(), "notes")->empty());
}

TEST_F(ObjectWriterTest, ChunkedPulledObjectKeepsRowVersionsAndMarksOnlyTheManifest)
{
    ASSERT_TRUE(put_object_text(store(), "notes", "big", "{}"));
    execute("UPDATE sync_objects SET remote_version = 6");
    json::Value server = std::string(1'600'000, 'z');
    ASSERT_TRUE(pull("notes", "big", server, 50));
    // 6 * 100 + 50 = 650: a chunked copy keeps the row's earlier remote version and takes only
    // server_seq from the pull, unlike the single-row copies in the previous case.
    EXPECT_EQ(count("SELECT remote_version * 100 + server_seq FROM sync_objects WHERE object_id = 'big'"), 650);
    // The chunks keep 0 in all sync columns, so the object's sync state is found only on its
    // manifest.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE object_id LIKE 'big:chunk:%' AND "
                    "remote_version = 0 AND server_seq = 0 AND dirty = 0"),
              2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 0);
    EXPECT_EQ(stored_text("notes", "big"), server.dump());
}

TEST_F(ObjectWriterTest, PulledCopyLeavesARowWrittenSinceItWasRead)
{
    ASSERT_TRUE(put_object_text(store(), "notes", "n", "{\"v\":1}"));
    // Runs once with a copy that fits one row and once with a chunked one, as both forms must make
    // the same version check.
    for (bool large : {false, true}) {
        auto seen = *read_row_version(store(), "notes", "n");
        // This put falls between reading the version and storing the pull. In the second round it
        // writes the same text again and still counts as a change.
        ASSERT_TRUE(put_object_text(store(), "notes", "n", "{\"v\":2}", PushQueue::mark_dirty));
        json::Value server = large ? json::Value(std::string(1'600'000, 's')) : json::Value{{"v", "server"}};
        auto applied = store_pulled_object(store(), "notes", "n", server, 9, seen);
        ASSERT_TRUE(applied) << applied.error();
        // The call succeeds and reports that it wrote nothing, so a caller has to look at written
        // and not only at the result.
        EXPECT_FALSE(applied->written);
        EXPECT_EQ(stored_text("notes", "n"), "{\"v\":2}");
        // 1 * 100 + 0 = 100: the local edit is still marked for pushing and the sequence number 9
        // was not applied.
        EXPECT_EQ(count("SELECT dirty * 100 + server_seq FROM sync_objects WHERE object_id = 'n'"), 100);
    }
}

TEST_F(ObjectWriterTest, DeletingByAChunkRowsIdLeavesTheChunk)
{
    ASSERT_TRUE(put_object_text(store(), "notes", "a", json_text_of_size(1'600'000)));
    // The purge succeeds but removes nothing; taking a single chunk away would make the whole
    // object unreadable.
    ASSERT_TRUE(purge_object(store(), "notes", "a:chunk:000001"));
    auto& run = store();
    auto seen = *read_row_version(run, "notes", "a:chunk:000000");
    EXPECT_EQ(seen, std::nullopt);  // a chunk row is no object of its own
    // Passes the nullopt just read, which matches "no such object", and the chunk row must still
    // stay.
    ASSERT_TRUE(purge_if_unchanged(run, "notes", "a:chunk:000000", seen));
    // Three rows in each table, the manifest and two chunks, make 6, so neither call removed
    // anything.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects") + count("SELECT COUNT(*) FROM sync_outbox"), 6);
    EXPECT_EQ(stored_text("notes", "a"), json_text_of_size(1'600'000));
}

}  // namespace
