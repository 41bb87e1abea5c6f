#include "local_store/collection_loader.hpp"

#include "local_store/object_reader.hpp"
#include "local_store/row_reader.hpp"
#include "local_store/user_store.hpp"
#include "result/try.hpp"
#include "sqlite/statement.hpp"

#include <cstdio>
#include <unordered_map>

namespace local_store {
namespace {

constexpr std::string_view select_collection_sql = R"sql(
            SELECT object_id, nonce, ciphertext, chunk_metadata, deleted
            FROM sync_objects
            WHERE collection = ?1
            ORDER BY client_updated_at DESC, updated_at DESC
            )sql";

void warn_unreadable(std::size_t count, std::string_view collection)
{
    std::string line = "[zintra] " + std::to_string(count) + " unreadable local row(s) in " + std::string(collection) +
                       " were skipped; they will be replaced on the next sync\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// The work of one load: what has been seen so far and what was skipped.
class CollectionScan {
public:
    CollectionScan(UserStore& store, std::string_view collection, const std::function<bool(std::string_view)>& accept)
        : store_(store)
        , collection_(collection)
        , accept_(accept)
    {
    }

    std::expected<void, std::string> take_row(const sqlite::Statement& row)
    {
        auto id = row.text_view(0);
        auto nonce = row.text_view(1);
        auto ciphertext = row.text_view(2);
        if (!id || !nonce || !ciphertext)
            return std::unexpected(!id ? id.error() : !nonce ? nonce.error() : ciphertext.error());
        auto metadata_text = row.optional_text(3);
        if (!metadata_text)
            return std::unexpected(metadata_text.error());
        // Parsed before the row is classed: a tombstone's metadata must parse too.
        auto metadata =
            parse_chunk_metadata(*metadata_text ? std::optional<std::string_view>(**metadata_text) : std::nullopt);
        if (!metadata)
            return std::unexpected(metadata.error());
        auto deleted = row.boolean(4);
        if (!deleted)
            return std::unexpected(deleted.error());

        if (*deleted)
            return {};
        if (!*metadata)
            return take_plain(*id, *nonce, *ciphertext);
        if (const auto* child = std::get_if<ChunkChild>(&**metadata))
            groups_[child->parent_object_id].push_back(StoredObjectRow{
                std::string(*id), std::string(*nonce), std::string(*ciphertext), std::move(*metadata), false});
        return {};  // a manifest row plays no part: its children decide
    }

    std::expected<void, std::string> settle_chunk_groups()
    {
        for (auto& [parent_id, children] : groups_) {
            if (TRY(parent_is_whole_or_deleted(parent_id)))
                continue;
            // A key that cannot be had is a failure of the whole load, not of every row.
            auto key = store_.vault_key();
            if (!key)
                return std::unexpected(key.error());
            auto joined = reassemble_chunked_text(**key, collection_, parent_id, std::move(children));
            if (!joined) {
                ++unreadable_;
                continue;
            }
            if (*joined && !accept_(**joined))
                ++unreadable_;
        }
        return {};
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

    std::expected<void, std::string> take_plain(std::string_view id, std::string_view nonce,
                                                std::string_view ciphertext)
    {
        // A key that cannot be had is a failure of the whole load, not of every row.
        auto vault_key = store_.vault_key();
        if (!vault_key)
            return std::unexpected(vault_key.error());
        plaintext_.clear();
        if (!decrypt_object_payload_into(**vault_key, collection_, id, nonce, ciphertext, plaintext_, buffers_) ||
            !accept_(plaintext_))
            ++unreadable_;
        return {};
    }

    UserStore& store_;
    std::string_view collection_;
    const std::function<bool(std::string_view)>& accept_;
    std::unordered_map<std::string, std::vector<StoredObjectRow>> groups_;
    std::size_t unreadable_ = 0;
    std::string plaintext_;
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
    auto& connection = store.connection();
    // The statement sorts whole rows; kept in memory the sort costs a copy
    // instead of a round trip through temporary files.
    if (auto in_memory = connection.execute("PRAGMA temp_store = MEMORY"); !in_memory)
        return std::unexpected(in_memory.error());
    auto select = connection.prepare(select_collection_sql);
    if (!select)
        return std::unexpected(select.error());
    if (auto bound = select->bind_all(collection); !bound)
        return std::unexpected(bound.error());

    CollectionScan scan(store, collection, accept);
    for (;;) {
        auto more = select->step();
        if (!more)
            return std::unexpected(more.error());
        if (!*more)
            break;
        if (auto taken = scan.take_row(*select); !taken)
            return std::unexpected(taken.error());
    }
    if (auto settled = scan.settle_chunk_groups(); !settled)
        return std::unexpected(settled.error());
    if (scan.unreadable() > 0)
        warn_unreadable(scan.unreadable(), collection);
    return scan.unreadable();
}

}  // namespace local_store
