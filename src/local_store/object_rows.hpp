#pragma once
// Every statement on the object and outbox tables. Rows of sync_objects are
// plain rows, manifest rows, chunk rows (named "<parent>:chunk:<index>") and
// tombstones; sync_outbox keeps the last local write of each row beside it.
#include "local_store/chunk_metadata.hpp"
#include "sqlite/connection.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace local_store {

class UserStore;

// One row as written into sync_objects and sync_outbox.
struct SyncObjectRow {
    std::string collection;
    std::string object_id;
    std::string nonce;
    std::string ciphertext;
    std::optional<SyncChunkMetadata> chunk_metadata;
    std::int64_t remote_version = 0;
    std::string operation_id;
    std::int64_t client_updated_at = 0;
    bool deleted = false;
};

// The SQL condition that holds for plain, manifest and tombstone rows and
// fails for chunk rows.
inline constexpr std::string_view top_level_condition = "json_extract(chunk_metadata, '$.parentObjectId') IS NULL";

// On a connection the caller holds, normally inside its transaction.
// An existing row keeps its remote_version, server_seq and dirty.
std::expected<void, std::string> upsert_sync_object_row(sqlite::Connection& connection, const SyncObjectRow& row);
std::expected<void, std::string> upsert_outbox_row(sqlite::Connection& connection, const SyncObjectRow& row);
// Removes the object's own row and every chunk row naming it as parent, in
// both tables, by the primary key.
std::expected<void, std::string> delete_object_rows(sqlite::Connection& connection, std::string_view collection,
                                                    std::string_view object_id);
// 0 when the row does not exist.
std::expected<std::int64_t, std::string> read_remote_version(sqlite::Connection& connection,
                                                             std::string_view collection, std::string_view object_id);
std::expected<void, std::string> set_sync_state(sqlite::Connection& connection, std::string_view collection,
                                                std::string_view object_id, std::optional<std::int64_t> server_seq,
                                                bool dirty);

// On the run's store, each in a transaction of its own where it writes.
std::expected<void, std::string> purge_object(UserStore& store, std::string_view collection,
                                              std::string_view object_id);
std::expected<void, std::string> clear_collection(UserStore& store, std::string_view collection);
std::expected<void, std::string> set_remote_version(UserStore& store, std::string_view collection,
                                                    std::string_view object_id, std::int64_t version);
std::expected<void, std::string> reset_remote_versions(UserStore& store, std::string_view collection);
std::expected<std::optional<std::int64_t>, std::string>
read_tombstone_updated_at(UserStore& store, std::string_view collection, std::string_view object_id);

struct Tombstone {
    std::string object_id;
    std::int64_t updated_at = 0;
};
struct LiveObjectVersion {
    std::string object_id;
    std::int64_t remote_version = 0;
    std::int64_t client_updated_at = 0;
};
struct SyncState {
    std::string object_id;
    std::int64_t server_seq = 0;
    bool dirty = false;
};
struct DirtyObject {
    std::string object_id;
    bool deleted = false;
};

std::expected<std::vector<Tombstone>, std::string> list_tombstones(UserStore& store, std::string_view collection);
std::expected<std::vector<std::string>, std::string> list_live_object_ids(UserStore& store,
                                                                          std::string_view collection);
std::expected<std::vector<LiveObjectVersion>, std::string> list_live_object_versions(UserStore& store,
                                                                                     std::string_view collection);
std::expected<std::vector<SyncState>, std::string> list_sync_states(UserStore& store, std::string_view collection);
// Oldest local write first; tombstones included, chunk rows not.
std::expected<std::vector<DirtyObject>, std::string> list_dirty_objects(UserStore& store, std::string_view collection);

}  // namespace local_store
