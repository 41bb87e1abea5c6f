#include "local_store/collection_loader.hpp"

#include "local_store/batch_decryption.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/parallel_runs.hpp"
#include "local_store/plaintext_arena.hpp"
#include "local_store/row_reader.hpp"
#include "local_store/user_store.hpp"
#include "result/try.hpp"
#include "sqlite/statement.hpp"

#include <cstdio>
#include <map>

namespace local_store {
namespace {

// In list order, which the store's list-order index gives without a sort:
// newest first by the row's stamps, equal stamps by id.
constexpr std::string_view select_collection_sql = R"sql(
            SELECT object_id, nonce, ciphertext, chunk_metadata, deleted, client_updated_at
            FROM sync_objects
            WHERE collection = ?1
            ORDER BY client_updated_at DESC, updated_at DESC, object_id
            )sql";

// The count the store keeps, read with one lookup. Another program could have
// changed the file, so the count is read as a whole number, and one large
// enough for the threads (which make a place for every row counted) is held
// to the table's rows. SQLite counts those page by page, which at 100,000
// rows still costs about 2 ms, too much for every load of a small collection.
// A count not known is counted.
constexpr std::string_view count_rows_sql = R"sql(
            SELECT coalesce(
                (SELECT CASE WHEN rows < ?2 THEN max(rows, 0)
                             ELSE min(rows, (SELECT COUNT(*) FROM sync_objects)) END
                 FROM (SELECT CAST(row_count AS INTEGER) AS rows FROM sync_changes WHERE collection = ?1)),
                (SELECT COUNT(*) FROM sync_objects WHERE collection = ?1))
            )sql";

std::size_t warn_if_unreadable(std::size_t count, std::string_view collection)
{
    if (count == 0)
        return 0;
    std::string line = "[zintra] " + std::to_string(count) + " unreadable local row(s) in " + std::string(collection) +
                       " were skipped; they will be replaced on the next sync\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return count;
}

// The work of one load. On one thread, each plain row is opened into one
// reused buffer and handed over at once; with a batch decryption, the rows
// go to its threads, which hand each text over as they open it. Chunk rows
// are kept until every row is read either way.
class CollectionScan {
public:
    CollectionScan(UserStore& store, std::string_view collection, const StampedAccept& accept)
        : store_(store)
        , collection_(collection)
        , accept_(&accept)
    {
    }
    // The threads' rows fill at most `slots` places; plain rows past them
    // (written since the rows were counted) are opened here, after.
    CollectionScan(UserStore& store, std::string_view collection, BatchDecryption& decryption, std::size_t slots)
        : store_(store)
        , collection_(collection)
        , decryption_(&decryption)
        , slots_(slots)
    {
    }

    std::expected<void, std::string> read_rows()
    {
        auto select = TRY(store_.connection().prepare(select_collection_sql));
        TRY(select.bind_all(collection_));
        while (TRY(select.step()))
            TRY(take_row(select));
        return settle_chunk_groups();
    }

    // With a batch decryption: the texts that follow the threads' rows in
    // list order, the plain rows past their slots and then the chunked objects.
    std::vector<std::string_view> texts_after_threads() const
    {
        std::vector<std::string_view> texts;
        texts.reserve(late_.size() + chunked_.size());
        for (const auto& text : late_)
            texts.push_back(texts_.view(text));
        for (const auto& text : chunked_)
            texts.push_back(texts_.view(text));
        return texts;
    }

    // Objects that did not decrypt or that the record's reader refused.
    void count_unreadable(std::size_t count) { unreadable_ += count; }

    std::size_t unreadable() const { return unreadable_; }

private:
    std::expected<void, std::string> take_row(const sqlite::Statement& row)
    {
        auto id = TRY(row.text_view(0));
        auto metadata_text = TRY(row.optional_text(3));
        // Parsed before the row is classed: a tombstone's metadata must parse too.
        auto metadata =
            TRY(parse_chunk_metadata(metadata_text ? std::optional<std::string_view>(*metadata_text) : std::nullopt));
        if (TRY(row.boolean(4)))
            return {};
        if (metadata && !std::holds_alternative<ChunkChild>(*metadata))
            return {};  // a manifest row plays no part: its children decide
        // Sealed bytes that are not a BLOB were never written by this form's
        // writers: the row cannot be opened, like one that does not decrypt.
        auto nonce = row.blob_view(1);
        auto ciphertext = row.blob_view(2);
        if (!nonce || !ciphertext) {
            ++unreadable_;
            return {};
        }
        if (!metadata) {
            // A key that cannot be had is a failure of the whole load, not of every row.
            take_plain(*TRY(store_.vault_key()), id, *nonce, *ciphertext, TRY(row.integer(5)));
            return {};
        }
        auto& child = std::get<ChunkChild>(*metadata);
        groups_[child.parent_object_id].push_back(StoredObjectRow{
            std::string(id), std::string(*nonce), std::string(*ciphertext), std::move(metadata), false});
        return {};
    }

    // After every plain row, so that the chunked objects take the list's last places.
    std::expected<void, std::string> settle_chunk_groups()
    {
        for (auto& [parent_id, children] : groups_) {
            if (TRY(parent_is_whole_or_deleted(parent_id)))
                continue;
            // A key that cannot be had is a failure of the whole load, not of every row.
            const VaultKey& key = *TRY(store_.vault_key());
            auto joined = reassemble_chunked_text(key, collection_, parent_id, std::move(children));
            if (!joined)
                ++unreadable_;
            else if (*joined && decryption_)
                chunked_.push_back(texts_.add(std::move(**joined)));
            else if (*joined && !(*accept_)(**joined, row_stamp_unknown))
                ++unreadable_;
        }
        return {};
    }

    void take_plain(const VaultKey& key, std::string_view id, std::string_view nonce, std::string_view ciphertext,
                    std::int64_t row_stamp)
    {
        if (!decryption_) {
            plaintext_.clear();
            if (!decrypt_object_payload_into(key, collection_, id, nonce, ciphertext, plaintext_, buffers_) ||
                !(*accept_)(plaintext_, row_stamp))
                ++unreadable_;
        } else if (decryption_->rows() < slots_) {
            decryption_->add(key, id, nonce, ciphertext);
        } else if (auto text = open_into_arena(key, id, nonce, ciphertext)) {
            late_.push_back(*text);
        } else {
            ++unreadable_;
        }
    }

    std::optional<PlaintextArena::Text> open_into_arena(const VaultKey& key, std::string_view id,
                                                        std::string_view nonce, std::string_view ciphertext)
    {
        std::string& block = texts_.block_with_room(ciphertext.size());
        const std::size_t size_before = block.size();
        if (!decrypt_object_payload_into(key, collection_, id, nonce, ciphertext, block, buffers_))
            return std::nullopt;
        return texts_.appended_since(size_before);
    }

    // Chunks whose parent row is a plain row or a tombstone are left over
    // from an earlier version of the object. Asked per group, not per row:
    // chunked objects are few.
    std::expected<bool, std::string> parent_is_whole_or_deleted(const std::string& parent_id)
    {
        auto found = TRY((rows::select_first<bool, bool>(
            store_.connection(),
            "SELECT deleted = 1 OR chunk_metadata IS NULL FROM sync_objects WHERE collection = ?1 AND object_id = ?2",
            collection_, parent_id)));
        return found && *found;
    }

    UserStore& store_;
    std::string_view collection_;
    const StampedAccept* accept_ = nullptr;
    BatchDecryption* decryption_ = nullptr;
    std::size_t slots_ = 0;
    // By parent id, so that chunked objects list in the same order every time.
    std::map<std::string, std::vector<StoredObjectRow>> groups_;
    std::size_t unreadable_ = 0;
    std::string plaintext_;
    DecryptBuffers buffers_;
    // With a batch decryption, the texts read after the threads'.
    PlaintextArena texts_;
    std::vector<PlaintextArena::Text> late_;
    std::vector<PlaintextArena::Text> chunked_;
};

}  // namespace

std::expected<std::size_t, std::string> count_rows(UserStore& store, std::string_view collection)
{
    auto count = TRY((rows::select_first<std::int64_t, std::int64_t>(store.connection(), count_rows_sql, collection,
                                                                     static_cast<std::int64_t>(parallel_load_rows))));
    return count ? static_cast<std::size_t>(*count) : 0;
}

std::expected<std::size_t, std::string> scan_collection(UserStore& store, std::string_view collection,
                                                        const std::function<bool(std::string_view)>& accept)
{
    return scan_collection_stamped(store, collection,
                                   [&accept](std::string_view text, std::int64_t) { return accept(text); });
}

std::expected<std::size_t, std::string> scan_collection_stamped(UserStore& store, std::string_view collection,
                                                                const StampedAccept& accept)
{
    CollectionScan scan(store, collection, accept);
    TRY(scan.read_rows());
    return warn_if_unreadable(scan.unreadable(), collection);
}

std::expected<std::size_t, std::string> scan_collection_in_parallel(UserStore& store, std::string_view collection,
                                                                    std::size_t expected_rows,
                                                                    const ParallelReader& reader)
{
    // The rows are read on this thread, and opened and read as records on the others.
    BatchDecryption decryption(
        collection, work_threads() - 1, [&] { reader.make_room(expected_rows); }, reader.read);
    CollectionScan scan(store, collection, decryption, expected_rows);
    TRY(scan.read_rows());
    const std::size_t thread_rows = decryption.rows();
    scan.count_unreadable(decryption.finish());

    // The rest, which are few, take the places after the threads' rows.
    const auto rest = scan.texts_after_threads();
    reader.make_room(thread_rows + rest.size());
    for (std::size_t index = 0; index < rest.size(); ++index)
        if (!reader.read(thread_rows + index, rest[index]))
            scan.count_unreadable(1);
    return warn_if_unreadable(scan.unreadable(), collection);
}

}  // namespace local_store
