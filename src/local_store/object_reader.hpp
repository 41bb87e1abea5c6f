#pragma once
// Reading stored objects back: one row decrypted whole, or a chunked object's
// child rows checked, decrypted in index order and joined. A set of chunks
// that does not fit together is no object (absent), not an error.
#include "local_store/chunk_metadata.hpp"
#include "local_store/record_policy.hpp"
#include "local_store/vault.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace local_store {

class UserStore;

// One row of sync_objects as read back.
struct StoredObjectRow {
    std::string object_id;
    std::string nonce;
    std::string ciphertext;
    std::optional<SyncChunkMetadata> chunk_metadata;
    bool deleted = false;
};

// The joined plaintext of a chunked object; nullopt when the set is empty,
// incomplete or inconsistent. Each child is opened under its own row id.
std::expected<std::optional<std::string>, std::string> reassemble_chunked_text(const VaultKey& key,
                                                                               std::string_view collection,
                                                                               std::string_view parent_id,
                                                                               std::vector<StoredObjectRow> children);

// The plaintext of one live object; nullopt when there is none (also for a
// tombstone, a chunk row's own id and chunks that do not fit together).
std::expected<std::optional<std::string>, std::string> get_object_text(UserStore& store, std::string_view collection,
                                                                       std::string_view object_id);

template <PayloadPolicy P>
std::expected<std::optional<typename P::Record>, std::string> get_object(UserStore& store, std::string_view collection,
                                                                         std::string_view object_id)
{
    using Result = std::optional<typename P::Record>;
    auto text = get_object_text(store, collection, object_id);
    if (!text)
        return std::unexpected(text.error());
    if (!*text)
        return Result{};
    auto record = P::parse(**text);
    if (!record)
        return std::unexpected(record.error());
    return Result(std::move(*record));
}

}  // namespace local_store
