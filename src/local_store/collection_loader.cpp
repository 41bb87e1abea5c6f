#include "local_store/collection_loader.hpp"

#include "local_store/object_reader.hpp"
#include "local_store/row_reader.hpp"
#include "local_store/user_store.hpp"
#include "result/try.hpp"
#include "sqlite/statement.hpp"

#include <algorithm>
#include <cstdio>
#include <map>

namespace local_store {
namespace {

// In the primary key's order, which needs no sort: sorting here would move
// whole rows, ciphertext and all, where the load sorts small keys instead.
constexpr std::string_view select_collection_sql = R"sql(
            SELECT object_id, nonce, ciphertext, chunk_metadata, deleted, client_updated_at, updated_at
            FROM sync_objects
            WHERE collection = ?1
            ORDER BY object_id
            )sql";

// The decrypted texts of one load, kept until they are handed over in list
// order: sorting small keys and reading each text once in its place costs
// less than sorting whole rows in the query or moving whole records after.
// Texts are appended to large blocks, so that few allocations hold them all.
class PlaintextArena {
public:
    struct Text {
        std::size_t block;
        std::size_t offset;
        std::size_t size;
    };

    // Room for at least `size` more bytes at the end of the current block.
    std::string& block_with_room(std::size_t size)
    {
        if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < size) {
            blocks_.emplace_back();
            blocks_.back().reserve(std::max(size, block_size));
        }
        return blocks_.back();
    }

    // The text appended to the current block since it was `size_before`.
    Text appended_since(std::size_t size_before) const
    {
        return {blocks_.size() - 1, size_before, blocks_.back().size() - size_before};
    }

    Text add(std::string text)
    {
        blocks_.push_back(std::move(text));
        return {blocks_.size() - 1, 0, blocks_.back().size()};
    }

    std::string_view view(Text text) const
    {
        return std::string_view(blocks_[text.block]).substr(text.offset, text.size);
    }

private:
    static constexpr std::size_t block_size = std::size_t(1) << 20;
    std::vector<std::string> blocks_;
};

// A plain object's place in the list: newest first by the row's stamps, then
// by id (the order the rows are read in).
struct ListedPlain {
    std::int64_t client_updated_at;
    std::int64_t updated_at;
    std::size_t read_at;
    PlaintextArena::Text text;

    bool operator<(const ListedPlain& other) const
    {
        if (client_updated_at != other.client_updated_at)
            return client_updated_at > other.client_updated_at;
        if (updated_at != other.updated_at)
            return updated_at > other.updated_at;
        return read_at < other.read_at;
    }
};

void warn_unreadable(std::size_t count, std::string_view collection)
{
    std::string line = "[zintra] " + std::to_string(count) + " unreadable local row(s) in " + std::string(collection) +
                       " were skipped; they will be replaced on the next sync\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// The work of one load: what has been seen so far and what was skipped.
class CollectionScan {
public:
    CollectionScan(UserStore& store, std::string_view collection)
        : store_(store)
        , collection_(collection)
    {
    }

    std::expected<void, std::string> take_row(const sqlite::Statement& row)
    {
        auto id = row.text_view(0);
        auto nonce = row.text_view(1);
        auto ciphertext = row.text_view(2);
        if (!id || !nonce || !ciphertext)
            return std::unexpected(!id ? id.error() : !nonce ? nonce.error() : ciphertext.error());
        auto metadata_text = TRY(row.optional_text(3));
        // Parsed before the row is classed: a tombstone's metadata must parse too.
        auto metadata =
            TRY(parse_chunk_metadata(metadata_text ? std::optional<std::string_view>(*metadata_text) : std::nullopt));
        if (TRY(row.boolean(4)))
            return {};
        if (!metadata) {
            auto client_updated_at = TRY(row.integer(5));
            auto updated_at = TRY(row.integer(6));
            if (auto text = TRY(decrypt_plain(*id, *nonce, *ciphertext)))
                plain_.push_back({client_updated_at, updated_at, plain_.size(), *text});
            return {};
        }
        if (const auto* child = std::get_if<ChunkChild>(&*metadata))
            groups_[child->parent_object_id].push_back(StoredObjectRow{
                std::string(*id), std::string(*nonce), std::string(*ciphertext), std::move(metadata), false});
        return {};  // a manifest row plays no part: its children decide
    }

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
            else if (*joined)
                chunked_.push_back(texts_.add(std::move(**joined)));
        }
        return {};
    }

    // Hands every decrypted object over in list order.
    void hand_over(const std::function<bool(std::string_view)>& accept)
    {
        std::sort(plain_.begin(), plain_.end());
        for (const auto& object : plain_)
            hand_over(accept, object.text);
        for (const auto& text : chunked_)
            hand_over(accept, text);
    }

    std::size_t unreadable() const { return unreadable_; }

private:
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

    // The object's plaintext in the arena; nullopt (counted) when it does not decrypt.
    std::expected<std::optional<PlaintextArena::Text>, std::string>
    decrypt_plain(std::string_view id, std::string_view nonce, std::string_view ciphertext)
    {
        // A key that cannot be had is a failure of the whole load, not of every row.
        const VaultKey& key = *TRY(store_.vault_key());
        std::string& block = texts_.block_with_room(ciphertext.size() / 4 * 3 + 3);
        const std::size_t size_before = block.size();
        if (!decrypt_object_payload_into(key, collection_, id, nonce, ciphertext, block, buffers_)) {
            ++unreadable_;
            return std::nullopt;
        }
        return texts_.appended_since(size_before);
    }

    void hand_over(const std::function<bool(std::string_view)>& accept, PlaintextArena::Text text)
    {
        if (!accept(texts_.view(text)))
            ++unreadable_;
    }

    UserStore& store_;
    std::string_view collection_;
    // By parent id, so that chunked objects list in the same order every time.
    std::map<std::string, std::vector<StoredObjectRow>> groups_;
    std::size_t unreadable_ = 0;
    PlaintextArena texts_;
    std::vector<ListedPlain> plain_;
    std::vector<PlaintextArena::Text> chunked_;
    DecryptBuffers buffers_;
};

}  // namespace

std::expected<std::size_t, std::string> count_rows(UserStore& store, std::string_view collection)
{
    auto count = TRY((rows::select_first<std::int64_t, std::int64_t>(
        store.connection(), "SELECT COUNT(*) FROM sync_objects WHERE collection = ?1", collection)));
    return count ? static_cast<std::size_t>(*count) : 0;
}

std::expected<std::size_t, std::string> scan_collection(UserStore& store, std::string_view collection,
                                                        const std::function<bool(std::string_view)>& accept)
{
    auto select = TRY(store.connection().prepare(select_collection_sql));
    TRY(select.bind_all(collection));

    CollectionScan scan(store, collection);
    while (TRY(select.step()))
        TRY(scan.take_row(select));
    TRY(scan.settle_chunk_groups());
    scan.hand_over(accept);
    if (scan.unreadable() > 0)
        warn_unreadable(scan.unreadable(), collection);
    return scan.unreadable();
}

}  // namespace local_store
