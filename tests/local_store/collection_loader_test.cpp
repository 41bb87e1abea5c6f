/*
 * Checks what loading a collection returns, in which order, and what it reports on standard error.
 * Rows come either from the object writer or from RowBuilder, which can also make rows that do not
 * decrypt, broken chunk sets and odd metadata; SQL then adjusts stamps and stored counts. Damage
 * to a single object costs that object and adds to one warning, while damaged chunk metadata or an
 * unusable key fails the load. The larger tests use a plain scan or an earlier load as the
 * reference and require the load on several threads to give the same records, order and warning.
 */
#include "local_store/collection_loader.hpp"
#include "local_store/declared_record_policy.hpp"
#include "local_store/json_value_policy.hpp"
#include "local_store/object_writer.hpp"
#include "row_builder.hpp"
#include "json/form.hpp"

#include <atomic>
#include <optional>

namespace {

using namespace local_store;
using store_test::Memo;
using store_test::MemoPolicy;
using store_test::RowBuilder;
using store_test::StoreTest;

std::string memo_json(const std::string& id) { return "{\"id\":\"" + id + "\"}"; }

class CollectionLoaderTest : public StoreTest {
protected:
    struct Loaded {
        std::vector<std::string> ids;
        std::string warning;
    };

    // Captures standard error around the load alone and ends the capture before any expectation
    // runs, so a failure message cannot end up in the warning. Only the ids are kept, in the order
    // the load gave them.
    Loaded load(std::string_view collection = "memos")
    {
        testing::internal::CaptureStderr();
        auto records = load_collection<MemoPolicy>(store(), collection);
        Loaded loaded{{}, testing::internal::GetCapturedStderr()};
        EXPECT_TRUE(records) << records.error();
        if (records)
            for (const auto& memo : *records)
                loaded.ids.push_back(memo.id);
        return loaded;
    }

    // The exact line expected for a load that skipped `count` objects; a load that skipped none is
    // expected to print nothing at all.
    static std::string warning(int count, std::string_view collection = "memos")
    {
        return "[zintra] " + std::to_string(count) + " unreadable local row(s) in " + std::string(collection) +
               " were skipped; they will be replaced on the next sync\n";
    }
};

using Ids = std::vector<std::string>;

TEST_F(CollectionLoaderTest, SavedRecordsComeBackNewestFirstAndEqualStampsById)
{
    // Saved in an order that is neither the stamps' nor the ids'.
    for (const char* id : {"m2", "tie-b", "m0", "tie-c", "m1", "tie-a"}) {
        Memo memo{id, "text", 0};
        ASSERT_TRUE(put_object<MemoPolicy>(store(), "memos", memo.id, memo));
    }
    // The client stamp decides first: m1 at 20, the three ties at 15, then m2 and m0 at 10. Those
    // last two are parted by updated_at, 2 before 1, and the ties, equal in both stamps, fall back
    // to their ids.
    execute("UPDATE sync_objects SET client_updated_at = 10, updated_at = 1 WHERE object_id = 'm0'");
    execute("UPDATE sync_objects SET client_updated_at = 20, updated_at = 1 WHERE object_id = 'm1'");
    execute("UPDATE sync_objects SET client_updated_at = 10, updated_at = 2 WHERE object_id = 'm2'");
    execute("UPDATE sync_objects SET client_updated_at = 15, updated_at = 5 WHERE object_id LIKE 'tie-%'");
    auto loaded = load();
    EXPECT_EQ(loaded.ids, (Ids{"m1", "tie-a", "tie-b", "tie-c", "m2", "m0"}));
    EXPECT_EQ(loaded.warning, "");
}

TEST_F(CollectionLoaderTest, EmptyUnknownAndTombstoneOnlyCollectionsAreEmptyAndQuiet)
{
    ASSERT_TRUE(put_object_text(store(), "memos", "a", memo_json("a")));
    // The tombstone takes the place of the record under the same id, so the collection still has a
    // row but no record to list.
    ASSERT_TRUE(write_tombstone(store(), "memos", "a", delete_marker("a")));
    EXPECT_EQ(load("memos").ids, Ids{});
    EXPECT_EQ(load("Memos").ids, Ids{});
    EXPECT_EQ(load("other").warning, "");
}

TEST_F(CollectionLoaderTest, UnreadableObjectsAreSkippedCountedAndReportedOnce)
{
    RowBuilder rows(store(), "memos");
    rows.payload("good", memo_json("good"), std::nullopt, 300);
    rows.payload("copied", memo_json("copied"), std::nullopt, 200, false, "elsewhere");
    rows.payload("not-a-memo", "{\"text\":\"no id\"}", std::nullopt, 250);
    rows.raw("bad-base64", "!!!", "???", 240);
    rows.child("big", 0, 2, "{\"id\":");
    // The set is complete by its metadata, but this chunk does not decrypt under its own id, so
    // the object as a whole counts once as unreadable.
    rows.payload("big:chunk:000001", "\"big\"}", ChunkChild{"big", 1, 2}, 100, false, "wrong id");
    rows.child("whole", 0, 2, "{\"id\":");
    rows.child("whole", 1, 2, "\"whole\"}");
    rows.manifest("whole", 2);
    // Sealed bytes of the wrong sizes, and a real payload's written back as
    // its Base64 text, as no writer of this form does.
    rows.raw("short-nonce", std::string(nonce_size - 1, 'n'), std::string(40, 's'), 230);
    rows.raw("short-sealed", std::string(nonce_size, 'n'), std::string(tag_size - 1, 's'), 220);
    rows.payload("as-text", memo_json("as-text"), std::nullopt, 210);
    {
        auto& db = store().connection();
        auto select = must(db.prepare("SELECT nonce, ciphertext FROM sync_objects WHERE object_id = 'as-text'"));
        ASSERT_TRUE(must(select.step()));
        const std::string nonce = as_text(must(select.blob_view(0))), sealed = as_text(must(select.blob_view(1)));
        auto update =
            must(db.prepare("UPDATE sync_objects SET nonce = ?1, ciphertext = ?2 WHERE object_id = 'as-text'"));
        ASSERT_TRUE(update.bind_all(nonce, sealed));
        ASSERT_TRUE(update.run());
    }
    // A manifest's sealed columns play no part, whatever they hold.
    raw_execute("UPDATE sync_objects SET nonce = '', ciphertext = 'x' WHERE object_id = 'whole'");

    auto loaded = load();
    EXPECT_EQ(loaded.ids, (Ids{"good", "whole"}));
    // The seven are copied, not-a-memo, bad-base64, big, short-nonce, short-sealed and as-text.
    // The chunked object big adds one, not one for each of its chunks.
    EXPECT_EQ(loaded.warning, warning(7));
}

TEST_F(CollectionLoaderTest, ChunkedObjectsFollowPlainRowsAndOrphansJoinToo)
{
    RowBuilder rows(store(), "memos");
    rows.payload("A", memo_json("A"), std::nullopt, 50);
    // The second chunk is written first and carries the newer stamp, so the text comes out right
    // only if chunks are joined by their index.
    rows.child("X", 1, 2, "\"X\"}", 40);
    rows.payload("C", memo_json("C"), std::nullopt, 30);
    rows.child("X", 0, 2, "{\"id\":", 20);
    rows.manifest("X", 2, 999);  // the newest object, yet listed after every plain row
    rows.child("orphan", 0, 2, "{\"id\":");
    rows.child("orphan", 1, 2, "\"orphan\"}");
    // A manifest with no chunks gives neither a record nor a warning.
    rows.manifest("lonely", 2);

    auto loaded = load();
    EXPECT_EQ(loaded.ids, (Ids{"A", "C", "X", "orphan"}));
    EXPECT_EQ(loaded.warning, "");
}

TEST_F(CollectionLoaderTest, BrokenOrShadowedChunkSetsAreLeftOutSilently)
{
    RowBuilder rows(store(), "memos");
    rows.child("missing", 0, 3, "{");
    rows.child("missing", 1, 3, "}");
    rows.child("twice", 0, 2, "{");
    // A second row claims index 0 under an object id of its own. Two rows then match the total of
    // 2 although index 1 is absent, so counting the chunks is not enough to accept a set.
    rows.payload("twice:chunk:extra", "}", ChunkChild{"twice", 0, 2});
    rows.child("disagree", 0, 2, "{");
    rows.child("disagree", 1, 3, "}");
    // A set that gives its total as one chunk is left out as well.
    rows.child("one", 0, 1, "{}");
    rows.child("deleted-child", 0, 2, "{\"id\":");
    rows.child("deleted-child", 1, 2, "\"deleted-child\"}", 100, true);
    // A tombstone hides intact chunks of its id.
    rows.child("gone", 0, 2, "{\"id\":");
    rows.child("gone", 1, 2, "\"gone\"}");
    rows.payload("gone", "{\"deleted\":true,\"id\":\"gone\"}", std::nullopt, 100, true);
    // A plain row of the same id wins, even when it is itself unreadable.
    rows.child("shadow", 0, 2, "{\"id\":");
    rows.child("shadow", 1, 2, "\"shadow\"}");
    rows.payload("shadow", memo_json("shadow"), std::nullopt, 100, false, "someone else");

    auto loaded = load();
    EXPECT_EQ(loaded.ids, Ids{});
    // The one warning is for the plain row of shadow. The sets whose pieces join to "{}" would
    // have added to it had they reached the parser, since a memo needs an id, and deleted-child
    // and gone would have shown up among the ids.
    EXPECT_EQ(loaded.warning, warning(1));
}

TEST_F(CollectionLoaderTest, DamagedChunkMetadataFailsTheWholeLoad)
{
    RowBuilder rows(store(), "memos");
    rows.payload("a", memo_json("a"));
    rows.payload("b", "{}", std::nullopt, 100, true);
    // The metadata is the JSON word null, not an SQL NULL. It sits on a tombstone, which lists no
    // record, and still the load fails and the readable row a is not returned.
    execute("UPDATE sync_objects SET chunk_metadata = 'null' WHERE object_id = 'b'");
    auto records = load_collection<MemoPolicy>(store(), "memos");
    ASSERT_FALSE(records);
    EXPECT_EQ(records.error(), "data did not match any variant of untagged enum SyncChunkMetadata");
}

TEST_F(CollectionLoaderTest, AKeyThatCannotBeReadFailsTheLoadInsteadOfEmptyingIt)
{
    ASSERT_TRUE(put_object_text(store(), "memos", "a", memo_json("a")));
    // Replaces the key entry after the record was sealed. The failure must come back as an error
    // with nothing printed: treated like unreadable rows, it would look the same as a collection
    // that had lost its records.
    ASSERT_TRUE(credentials_->set("com.zintra.app", "local_vault_key", "c2hvcnQ"));
    testing::internal::CaptureStderr();
    auto records = load_collection<MemoPolicy>(store(), "memos");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(records);
    EXPECT_EQ(records.error(), "Stored local vault key has an invalid length");
}

TEST_F(CollectionLoaderTest, LoadsJsonValuesAndQueueEntries)
{
    ASSERT_TRUE(put_object<JsonValuePolicy>(store(), "tasks_pending_push", "t1", json::Value{{"id", "t1"}}));
    auto queue = load_collection<JsonValuePolicy>(store(), "tasks_pending_push");
    ASSERT_TRUE(queue);
    ASSERT_EQ(queue->size(), 1u);
    EXPECT_EQ((*queue)[0].dump(), "{\"id\":\"t1\"}");
}

}  // namespace

namespace {

// Every this many rows, one of each that does not decrypt or parse, and a tombstone.
constexpr int odd_rows_every = 450;

// A collection large enough to be loaded on several threads, with every kind
// of row the load meets: equal stamps, tombstones, rows that do not decrypt or
// parse, chunked objects and an orphaned chunk set.
void write_large_collection(UserStore& store, int count)
{
    RowBuilder rows(store, "memos");
    // One transaction holds all the rows, which spares a commit for each of them.
    ASSERT_TRUE(store.connection().execute("BEGIN"));
    for (int i = 0; i < count; ++i) {
        // Scatters the ids so that they do not follow the order of writing: with 40 rows, i = 1
        // gives memo-39 and i = 2 gives memo-38. 7919 is prime, so the ids stay distinct as long
        // as `count` is not a multiple of it; the product must also fit an int.
        const std::string id = "memo-" + std::to_string(i * 7919 % count);
        // Remainders 1 to 4 make the odd rows: two that do not decrypt, one that does not parse
        // and a tombstone. The stamp i % 97 takes at most 97 values, so a large collection has
        // many ties.
        if (i % odd_rows_every == 1)
            rows.raw(id, "!!!", "???", i % 97);
        else if (i % odd_rows_every == 2)
            rows.payload(id, memo_json(id), std::nullopt, i % 97, false, "elsewhere");
        else if (i % odd_rows_every == 3)
            rows.payload(id, "{\"text\":\"no id\"}", std::nullopt, i % 97);
        else if (i % odd_rows_every == 4)
            rows.payload(id, "{}", std::nullopt, i % 97, true);
        else
            rows.payload(id, "{\"id\":\"" + id + "\",\"text\":\"" + std::string(i % 300, 'x') + "\"}", std::nullopt,
                         i % 97);
    }
    for (const char* parent : {"zz-chunked", "aa-chunked", "orphan"}) {
        rows.child(parent, 0, 2, "{\"id\":");
        rows.child(parent, 1, 2, "\"" + std::string(parent) + "\"}");
    }
    rows.manifest("zz-chunked", 2);
    rows.manifest("aa-chunked", 2);
    ASSERT_TRUE(store.connection().execute("COMMIT"));
}

}  // namespace

TEST_F(CollectionLoaderTest, ALargeLoadGivesWhatOneThreadReadingInListOrderGives)
{
    // Whole groups keep the expected numbers exact. The division rounds down and two groups are
    // added, so the total always passes the threshold: a threshold of 1000 would give 2 + 2 = 4
    // groups, or 1800 rows.
    const int groups = static_cast<int>(parallel_load_rows) / odd_rows_every + 2;
    const int count = groups * odd_rows_every;
    write_large_collection(store(), count);
    // Equal stamps are told apart by the second stamp, then by id.
    execute("UPDATE sync_objects SET updated_at = length(object_id) % 3");

    std::vector<Memo> one_by_one;
    testing::internal::CaptureStderr();
    // The reference reads one row after another. Returning false from the callback makes the scan
    // count the text as unreadable, just like a row that does not decrypt.
    auto skipped = scan_collection(store(), "memos", [&](std::string_view text) {
        auto memo = MemoPolicy::parse(text);
        if (memo)
            one_by_one.push_back(std::move(*memo));
        return memo.has_value();
    });
    const std::string warning_one_by_one = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(skipped) << skipped.error();
    EXPECT_EQ(*skipped, static_cast<std::size_t>(3 * groups));  // the rows that do not decrypt or parse

    testing::internal::CaptureStderr();
    auto loaded = load_collection<MemoPolicy>(store(), "memos");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), warning_one_by_one);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, one_by_one);
    // Each group loses four rows, three unreadable and one tombstone, and the three chunked
    // objects are added once for the whole collection.
    ASSERT_EQ(loaded->size(), static_cast<std::size_t>(count - 4 * groups + 3));
    // The chunked objects close the list in id order, with orphan between these two, although
    // zz-chunked was written first.
    EXPECT_EQ(loaded->at(loaded->size() - 3).id, "aa-chunked");
    EXPECT_EQ(loaded->back().id, "zz-chunked");
}

// The count of rows the store keeps only says how much room a load makes and
// whether it takes several threads: whatever the file says (another program
// could have written it), a small or a large collection loads the same.
TEST_F(CollectionLoaderTest, ACollectionLoadsTheSameWhateverCountOfItsRowsTheFileHolds)
{
    const struct {
        const char* name;
        int rows;
    } collections[] = {{"small", 40}, {"large", static_cast<int>(parallel_load_rows) / odd_rows_every + 2}};
    // Another collection's rows, so that a count past this one's is still below the table's.
    ASSERT_TRUE(store().vault_key());
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(parallel_load_rows * 2) +
            ") INSERT INTO sync_objects (collection, object_id, schema_version, key_version, nonce, ciphertext, "
            "operation_id, client_updated_at, updated_at) SELECT 'other', 'o' || i, 1, 1, 'n', 'c', 'op', 1, 1 FROM n");
    for (const auto& collection : collections) {
        execute("DELETE FROM sync_objects WHERE collection = 'memos'");
        // The large entry holds a number of groups, not of rows: a value above 40 is multiplied by
        // the group size. A small entry raised past 40 would therefore be taken as groups too.
        write_large_collection(store(), collection.rows * (collection.rows > 40 ? odd_rows_every : 1));
        const std::int64_t rows = count("SELECT COUNT(*) FROM sync_objects WHERE collection = 'memos'");
        // Shows that the store's own count is right before the loop below overwrites it.
        ASSERT_EQ(count("SELECT row_count FROM sync_changes WHERE collection = 'memos'"), rows);
        testing::internal::CaptureStderr();
        const auto expected = must(load_collection<MemoPolicy>(store(), "memos"));
        const std::string expected_warning = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(expected.empty());

        // Covers no count, counts too low and too high, the threshold itself, a negative number,
        // the largest 64-bit integer, a fraction and a text. Room must not be made blindly for
        // such a number.
        const std::string counts[] = {"NULL",
                                      "0",
                                      "1",
                                      std::to_string(rows / 2),
                                      std::to_string(rows + 1),
                                      std::to_string(parallel_load_rows),
                                      "-1",
                                      "9223372036854775807",
                                      "2.5",
                                      "'many'"};
        for (const auto& stored : counts) {
            SCOPED_TRACE(std::string(collection.name) + " collection counted as " + stored);
            execute("UPDATE sync_changes SET row_count = " + stored + " WHERE collection = 'memos'");
            testing::internal::CaptureStderr();
            auto loaded = load_collection<MemoPolicy>(store(), "memos");
            EXPECT_EQ(testing::internal::GetCapturedStderr(), expected_warning);
            ASSERT_TRUE(loaded) << loaded.error();
            EXPECT_EQ(*loaded, expected);
        }
        // The loop ends with a text as the count. The right number is put back so that the next
        // collection starts from a true count, which the check after its filling relies on.
        execute("UPDATE sync_changes SET row_count = " + std::to_string(rows) + " WHERE collection = 'memos'");
    }
}

namespace {

// Rows written after a large load counted them, as another connection's save
// between the count and the read would: the threads may fill only the places
// made for the counted rows, and the later rows still take their places in
// list order.
TEST_F(CollectionLoaderTest, RowsWrittenAfterTheCountTakeTheirPlacesAfterTheCountedOnes)
{
    const int groups = static_cast<int>(parallel_load_rows) / odd_rows_every + 2;
    write_large_collection(store(), groups * odd_rows_every);
    std::vector<std::string> in_list_order;
    testing::internal::CaptureStderr();
    auto skipped = scan_collection(store(), "memos", [&](std::string_view text) {
        in_list_order.emplace_back(text);
        // Accepts any text that decrypts, parsed or not, so the scan's total covers only rows that
        // do not decrypt. The reader below does the same, which makes the two totals comparable.
        return true;
    });
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(skipped) << skipped.error();

    for (const std::size_t counted : {std::size_t{0}, std::size_t{1}, in_list_order.size() / 2}) {
        std::vector<std::optional<std::string>> slots;
        // Atomic because several threads may call the reader at once.
        std::atomic<bool> read_past_the_room{false};
        ParallelReader reader{[&](std::size_t count) {
                                  // Room only grows, so a later call with a smaller count cannot
                                  // drop texts already placed.
                                  if (slots.size() < count)
                                      slots.resize(count);
                              },
                              [&](std::size_t slot, std::string_view text) {
                                  // A slot beyond the room is noted instead of written, as the
                                  // write would be out of bounds. It returns true so that the row
                                  // does not also change the skipped total.
                                  if (slot >= slots.size()) {
                                      read_past_the_room = true;
                                      return true;
                                  }
                                  // No lock is taken here: this relies on each slot going to one
                                  // call and on no resize while texts are being read.
                                  slots[slot] = std::string(text);
                                  return true;
                              }};
        testing::internal::CaptureStderr();
        auto scanned = scan_collection_in_parallel(store(), "memos", counted, reader);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(scanned) << scanned.error();
        EXPECT_FALSE(read_past_the_room) << counted << " rows counted";
        std::vector<std::string> filled;
        // Slots of rows that gave no text stay empty; dropping them must leave the others in list
        // order.
        for (auto& slot : slots)
            if (slot)
                filled.push_back(std::move(*slot));
        EXPECT_EQ(filled, in_list_order) << counted << " rows counted";
        EXPECT_EQ(*scanned, *skipped) << counted << " rows counted";
    }
}

// A declared record, which the load reads in its place in the list.
struct Note {
    std::string id;
    std::string text;
    std::int64_t updatedAt = 0;
    bool operator==(const Note&) const = default;

    static constexpr auto json_form =
        json::record<Note>("Note", json::required("id", &Note::id), json::defaulted("text", &Note::text),
                           json::defaulted("updatedAt", &Note::updatedAt));
};
using NotePolicy = DeclaredRecordPolicy<Note>;
// Without this property the test below would still pass, but would no longer exercise a record
// that is filled directly in the list.
static_assert(ParsesInPlace<NotePolicy>);

// Every fourth text is refused after its other fields were read, and the
// record after it, in list order, has none of them: nothing of a refused text
// is left in the list, whether one thread reads the rows or several do.
TEST_F(CollectionLoaderTest, ARecordReadInPlaceKeepsNothingOfARefusedTextBeforeIt)
{
    for (const std::size_t count : {std::size_t{9}, parallel_load_rows + 9}) {
        execute("DELETE FROM sync_objects");
        UserStore& writer = store();
        RowBuilder rows(writer, "notes");
        ASSERT_TRUE(writer.connection().execute("BEGIN"));
        std::vector<Note> expected;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string id = "note-" + std::to_string(i);
            const auto at = static_cast<std::int64_t>(count - i);  // list order is the order written
            if (i % 4 == 1) {
                // The wrong type is in the last field, so text and updatedAt have been read by the
                // time the record is refused. Leftovers would show in the next record, which names
                // neither field and must have "" and 0.
                rows.payload(id, R"({"text":"left over","updatedAt":7,"id":5})", std::nullopt, at);
            } else {
                rows.payload(id, "{\"id\":\"" + id + "\"}", std::nullopt, at);
                expected.push_back({id, "", 0});
            }
        }
        ASSERT_TRUE(writer.connection().execute("COMMIT"));
        testing::internal::CaptureStderr();
        auto loaded = load_collection<NotePolicy>(store(), "notes");
        // Of 9 rows, 1 and 5 are refused, and 9 / 4 is 2. The division matches the pattern only if
        // `count` leaves 0 or 1 when divided by 4, which a new value of parallel_load_rows must
        // respect.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), warning(static_cast<int>(count / 4), "notes")) << count;
        ASSERT_TRUE(loaded) << loaded.error();
        EXPECT_EQ(*loaded, expected) << count << " rows";
    }
}

}  // namespace
