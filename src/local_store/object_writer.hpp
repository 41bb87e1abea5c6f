#pragma once
// Writing objects: a record's JSON text is sealed under the vault key, split
// into a manifest row and chunk rows when its ciphertext would exceed
// 2,097,152 characters, and written in one transaction that first removes
// every earlier row of the object. On failure the store is left as it was.
// Sealing happens before the transaction, so the write lock covers only the
// row statements.
//
// A local write says whether it queues the object for the push: the dirty
// mark is set inside the write's own transaction, so that no pull can see
// the fresh rows as a clean copy to be replaced or purged, and no crash can
// leave a stored change unqueued.
#include "local_store/guarded_write.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/record_policy.hpp"
#include "local_store/vault.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace local_store {

class UserStore;

// Above this many characters of its sealed text (sealed_text_length) an
// object is stored in chunks.
inline constexpr std::size_t max_single_row_ciphertext = 0x200000;
// Plaintext bytes per chunk.
inline constexpr std::size_t chunk_plaintext_size = 0x100000;

// What a local write leaves in the object's dirty mark. Either way the rows
// are inserted afresh, so `server_seq` is 0 afterwards.
enum class PushQueue {
    leave_clean,  // dirty = 0: the object is not pushed
    mark_dirty,  // dirty = 1: the sync v2 push sends it
};

// Stores the JSON text as the object's current content, with outbox rows.
std::expected<void, std::string> put_object_text(UserStore& store, std::string_view collection,
                                                 std::string_view object_id, std::string_view json_text,
                                                 PushQueue queue = PushQueue::leave_clean);

template <PayloadPolicy P>
std::expected<void, std::string> put_object(UserStore& store, std::string_view collection, std::string_view object_id,
                                            const typename P::Record& record, PushQueue queue = PushQueue::leave_clean)
{
    auto text = P::serialize(record);
    if (!text)
        return std::unexpected(text.error());
    return put_object_text(store, collection, object_id, *text, queue);
}

// Stores the JSON text as an object that stays on this device: no outbox row
// and never dirty, so no push sends it (agent settings, granted folders, the
// entries of the legacy push and delete queues).
std::expected<void, std::string> put_device_local_object_text(UserStore& store, std::string_view collection,
                                                              std::string_view object_id, std::string_view json_text);

template <PayloadPolicy P>
std::expected<void, std::string> put_device_local_object(UserStore& store, std::string_view collection,
                                                         std::string_view object_id, const typename P::Record& record)
{
    auto text = P::serialize(record);
    if (!text)
        return std::unexpected(text.error());
    return put_device_local_object_text(store, collection, object_id, *text);
}

// Stores a local copy of the object (outbox rows included) if its row is
// still the version `expected`: the way to write back a record that was
// read, changed and must not replace an edit made meanwhile. The single or
// manifest row keeps its remote version unless one is given.
std::expected<Applied, std::string> put_object_text_if_unchanged(UserStore& store, std::string_view collection,
                                                                 std::string_view object_id, std::string_view json_text,
                                                                 std::optional<std::int64_t> remote_version,
                                                                 PushQueue queue, const ExpectedRow& expected);

// Replaces the object's rows with one encrypted delete marker (deleted = 1),
// never chunked, with its outbox row.
std::expected<void, std::string> write_tombstone(UserStore& store, std::string_view collection,
                                                 std::string_view object_id, const json::Value& marker,
                                                 PushQueue queue = PushQueue::leave_clean);

// The marker every delete passes: {"deleted":true,"id":<id>}.
json::Value delete_marker(std::string_view object_id);

// Stores the server's copy of an object as its current content, clean at
// `seq` (server_seq = seq, dirty = 0), without outbox rows, if the object's
// row is still the version `expected` (see guarded_write.hpp). A single row
// takes `seq` as its remote version; the rows of a chunked copy keep the
// remote version their ids hold.
std::expected<Applied, std::string> store_pulled_object(UserStore& store, std::string_view collection,
                                                        std::string_view object_id, const json::Value& value,
                                                        std::int64_t seq, const ExpectedRow& expected);

// The manifest row and chunk rows of a large object, sealed, with remote
// version 0; the writers fill in the versions inside their transaction.
std::expected<std::vector<SyncObjectRow>, std::string>
encrypt_object_chunks(const VaultKey& key, std::string_view collection, std::string_view object_id,
                      std::string_view json_text, std::int64_t timestamp);

}  // namespace local_store
