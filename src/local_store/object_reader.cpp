#include "local_store/object_reader.hpp"

#include "local_store/object_rows.hpp"
#include "local_store/user_store.hpp"
#include "sqlite/statement.hpp"

#include <algorithm>

namespace local_store {
namespace {

std::int32_t sort_index(const StoredObjectRow& row)
{
    const auto* child = row.chunk_metadata ? std::get_if<ChunkChild>(&*row.chunk_metadata) : nullptr;
    return child ? child->index : 0;
}

bool fits_position(const StoredObjectRow& row, std::string_view parent_id, std::int32_t position, std::int32_t total)
{
    const auto* child = row.chunk_metadata ? std::get_if<ChunkChild>(&*row.chunk_metadata) : nullptr;
    return child && child->parent_object_id == parent_id && child->index == position && child->total == total;
}

std::expected<std::optional<SyncChunkMetadata>, std::string> read_metadata(const sqlite::Statement& row, int column)
{
    auto text = row.optional_text(column);
    if (!text)
        return std::unexpected(text.error());
    return parse_chunk_metadata(*text ? std::optional<std::string_view>(**text) : std::nullopt);
}

std::expected<std::vector<StoredObjectRow>, std::string>
read_children(sqlite::Connection& connection, std::string_view collection, std::string_view parent_id)
{
    // The chunk rows' ids lie in the parent's key range, so the primary key
    // finds them; the parent id is then compared for equality.
    auto select = connection.prepare("SELECT object_id, nonce, ciphertext, chunk_metadata, deleted\n"
                                     "FROM sync_objects\n"
                                     "WHERE collection = ?1 AND object_id >= ?3 AND object_id < ?4\n"
                                     "AND json_extract(chunk_metadata, '$.parentObjectId') = ?2\n"
                                     "AND deleted = 0");
    if (!select)
        return std::unexpected(select.error());
    const auto range = chunk_id_range(parent_id);
    if (auto bound = select->bind_all(collection, parent_id, range.first, range.last); !bound)
        return std::unexpected(bound.error());
    std::vector<StoredObjectRow> children;
    for (;;) {
        auto more = select->step();
        if (!more)
            return std::unexpected(more.error());
        if (!*more)
            return children;
        StoredObjectRow row;
        auto id = select->text(0);
        auto nonce = select->blob_view(1);
        auto ciphertext = select->blob_view(2);
        if (!id || !nonce || !ciphertext)
            return std::unexpected(!id ? id.error() : !nonce ? nonce.error() : ciphertext.error());
        auto metadata = read_metadata(*select, 3);
        if (!metadata)
            return std::unexpected(metadata.error());
        auto deleted = select->boolean(4);
        if (!deleted)
            return std::unexpected(deleted.error());
        children.push_back(StoredObjectRow{std::move(*id), std::string(*nonce), std::string(*ciphertext),
                                           std::move(*metadata), *deleted});
    }
}

}  // namespace

std::expected<std::optional<std::string>, std::string> reassemble_chunked_text(const VaultKey& key,
                                                                               std::string_view collection,
                                                                               std::string_view parent_id,
                                                                               std::vector<StoredObjectRow> children)
{
    using Result = std::optional<std::string>;
    std::stable_sort(children.begin(), children.end(),
                     [](const auto& a, const auto& b) { return sort_index(a) < sort_index(b); });
    if (children.empty() || !children.front().chunk_metadata)
        return Result{};
    std::int32_t total = chunk_total(*children.front().chunk_metadata);
    if (total < 2 || children.size() != static_cast<std::size_t>(total))
        return Result{};

    std::string joined;
    std::size_t sealed_size = 0;
    for (const auto& child : children)
        sealed_size += child.ciphertext.size();
    joined.reserve(sealed_size);
    DecryptBuffers buffers;
    for (std::int32_t position = 0; position < total; ++position) {
        const auto& child = children[static_cast<std::size_t>(position)];
        if (!fits_position(child, parent_id, position, total))
            return Result{};
        if (auto opened = decrypt_object_payload_into(key, collection, child.object_id, child.nonce, child.ciphertext,
                                                      joined, buffers);
            !opened)
            return std::unexpected(opened.error());
    }
    return Result(std::move(joined));
}

std::expected<std::optional<std::string>, std::string> get_object_text(UserStore& store, std::string_view collection,
                                                                       std::string_view object_id)
{
    using Result = std::optional<std::string>;
    auto select = store.connection().prepare("SELECT nonce, ciphertext, chunk_metadata FROM sync_objects "
                                             "WHERE collection = ?1 AND object_id = ?2 AND deleted = 0 AND " +
                                             std::string(top_level_condition));
    if (!select)
        return std::unexpected(select.error());
    if (auto bound = select->bind_all(collection, object_id); !bound)
        return std::unexpected(bound.error());
    auto found = select->step();
    if (!found)
        return std::unexpected(found.error());
    if (!*found)
        return Result{};
    auto metadata = read_metadata(*select, 2);
    if (!metadata)
        return std::unexpected(metadata.error());

    auto key = store.vault_key();
    if (!key)
        return std::unexpected(key.error());
    if (!*metadata) {
        auto nonce = select->blob_view(0);
        auto ciphertext = select->blob_view(1);
        if (!nonce || !ciphertext)
            return std::unexpected(!nonce ? nonce.error() : ciphertext.error());
        auto plaintext = decrypt_object_payload(**key, collection, object_id, *nonce, *ciphertext);
        if (!plaintext)
            return std::unexpected(plaintext.error());
        return Result(std::move(*plaintext));
    }
    auto children = read_children(store.connection(), collection, object_id);
    if (!children)
        return std::unexpected(children.error());
    return reassemble_chunked_text(**key, collection, object_id, std::move(*children));
}

}  // namespace local_store
