#include "local_store/object_rows.hpp"

#include "local_store/row_reader.hpp"
#include "local_store/user_store.hpp"
#include "local_store/write_transaction.hpp"
#include "result/try.hpp"
#include "sqlite/statement.hpp"

#include <fmt/format.h>

namespace local_store {
namespace {

constexpr std::string_view upsert_object_sql =
    "INSERT INTO sync_objects (collection, object_id, schema_version, key_version, remote_version,\n"
    " nonce, ciphertext, chunk_metadata, deleted, operation_id, client_updated_at, updated_at)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11)\n"
    "ON CONFLICT(collection, object_id) DO UPDATE SET\n"
    " schema_version = excluded.schema_version, key_version = excluded.key_version,\n"
    " nonce = excluded.nonce, ciphertext = excluded.ciphertext, chunk_metadata = excluded.chunk_metadata,\n"
    " deleted = excluded.deleted, operation_id = excluded.operation_id,\n"
    " client_updated_at = excluded.client_updated_at, updated_at = excluded.updated_at";

constexpr std::string_view upsert_outbox_sql =
    "INSERT INTO sync_outbox (collection, object_id, operation_id, base_version, schema_version,\n"
    " key_version, nonce, ciphertext, chunk_metadata, deleted, client_updated_at, created_at)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11)\n"
    "ON CONFLICT(collection, object_id) DO UPDATE SET\n"
    " operation_id = excluded.operation_id, base_version = excluded.base_version,\n"
    " schema_version = excluded.schema_version, key_version = excluded.key_version,\n"
    " nonce = excluded.nonce, ciphertext = excluded.ciphertext, chunk_metadata = excluded.chunk_metadata,\n"
    " deleted = excluded.deleted, client_updated_at = excluded.client_updated_at,\n"
    " created_at = excluded.created_at";

constexpr std::int64_t schema_version = 1;
constexpr std::int64_t key_version = 1;

template <class... Values>
std::expected<void, std::string> run(sqlite::Connection& connection, std::string_view sql, const Values&... values)
{
    auto statement = connection.prepare(sql);
    if (!statement)
        return std::unexpected(statement.error());
    if (auto bound = statement->bind_all(values...); !bound)
        return bound;
    return statement->run();
}

// Every row of a query over one collection.
template <class Row, class... Columns>
std::expected<std::vector<Row>, std::string> list_rows(UserStore& store, const std::string& sql,
                                                       std::string_view collection)
{
    return rows::select_all<Row, Columns...>(store.connection(), sql, collection);
}

std::string with_top_level_condition(std::string_view sql_before, std::string_view sql_after = "")
{
    return std::string(sql_before) + std::string(top_level_condition) + std::string(sql_after);
}

}  // namespace

std::expected<void, std::string> upsert_sync_object_row(sqlite::Connection& connection, const SyncObjectRow& row)
{
    auto metadata = chunk_metadata_to_json(row.chunk_metadata);
    if (!metadata)
        return std::unexpected(metadata.error());
    return run(connection, upsert_object_sql, row.collection, row.object_id, schema_version, key_version,
               row.remote_version, sqlite::Bytes{row.nonce}, sqlite::Bytes{row.ciphertext}, *metadata, row.deleted,
               row.operation_id, row.client_updated_at);
}

std::expected<void, std::string> upsert_outbox_row(sqlite::Connection& connection, const SyncObjectRow& row)
{
    auto metadata = chunk_metadata_to_json(row.chunk_metadata);
    if (!metadata)
        return std::unexpected(metadata.error());
    return run(connection, upsert_outbox_sql, row.collection, row.object_id, row.operation_id, row.remote_version,
               schema_version, key_version, sqlite::Bytes{row.nonce}, sqlite::Bytes{row.ciphertext}, *metadata,
               row.deleted, row.client_updated_at);
}

std::expected<void, std::string> delete_object_rows(sqlite::Connection& connection, std::string_view collection,
                                                    std::string_view object_id)
{
    // Both deletes go by the primary key: the object's own row, which must be
    // a top-level row (a chunk row's id names no object), then its chunk rows,
    // whose ids all lie between "<id>:chunk:" and "<id>:chunk;" (";" follows
    // ":") and which name the object as their parent.
    const auto range = chunk_id_range(object_id);
    for (std::string_view table : {"sync_objects", "sync_outbox"}) {
        TRY(run(
            connection,
            fmt::format("DELETE FROM {} WHERE collection = ?1 AND object_id = ?2 AND {}", table, top_level_condition),
            collection, object_id));
        TRY(run(connection,
                fmt::format("DELETE FROM {} WHERE collection = ?1 AND object_id >= ?2 AND object_id < ?3 "
                            "AND json_extract(chunk_metadata, '$.parentObjectId') = ?4",
                            table),
                collection, range.first, range.last, object_id));
    }
    return {};
}

std::expected<std::int64_t, std::string> read_remote_version(sqlite::Connection& connection,
                                                             std::string_view collection, std::string_view object_id)
{
    auto version = rows::select_first<std::int64_t, std::int64_t>(
        connection, "SELECT remote_version FROM sync_objects WHERE collection = ?1 AND object_id = ?2", collection,
        object_id);
    if (!version)
        return std::unexpected(version.error());
    return version->value_or(0);
}

std::expected<void, std::string> set_sync_state(sqlite::Connection& connection, std::string_view collection,
                                                std::string_view object_id, std::optional<std::int64_t> server_seq,
                                                bool dirty)
{
    if (server_seq)
        return run(connection,
                   "UPDATE sync_objects SET server_seq = ?3, dirty = ?4 WHERE collection = ?1 AND object_id = ?2",
                   collection, object_id, *server_seq, dirty);
    return run(connection, "UPDATE sync_objects SET dirty = ?3 WHERE collection = ?1 AND object_id = ?2", collection,
               object_id, dirty);
}

std::expected<void, std::string> purge_object(UserStore& store, std::string_view collection, std::string_view object_id)
{
    auto transaction = TRY(WriteTransaction::begin(store));
    auto& connection = transaction.connection();
    if (auto deleted = delete_object_rows(connection, collection, object_id); !deleted)
        return deleted;
    return transaction.commit();
}

std::expected<void, std::string> clear_collection(UserStore& store, std::string_view collection)
{
    auto transaction = TRY(WriteTransaction::begin(store));
    auto& connection = transaction.connection();
    for (std::string_view sql :
         {"DELETE FROM sync_objects WHERE collection = ?1", "DELETE FROM sync_outbox WHERE collection = ?1"})
        if (auto deleted = run(connection, sql, collection); !deleted)
            return deleted;
    return transaction.commit();
}

std::expected<void, std::string> set_remote_version(UserStore& store, std::string_view collection,
                                                    std::string_view object_id, std::int64_t version)
{
    return run(store.connection(),
               "UPDATE sync_objects SET remote_version = ?3 WHERE collection = ?1 AND object_id = ?2", collection,
               object_id, version);
}

std::expected<void, std::string> reset_remote_versions(UserStore& store, std::string_view collection)
{
    return run(store.connection(), "UPDATE sync_objects SET remote_version = 0 WHERE collection = ?1", collection);
}

std::expected<std::optional<std::int64_t>, std::string>
read_tombstone_updated_at(UserStore& store, std::string_view collection, std::string_view object_id)
{
    return rows::select_first<std::int64_t, std::int64_t>(
        store.connection(),
        "SELECT updated_at FROM sync_objects WHERE collection = ?1 AND object_id = ?2 AND deleted = 1", collection,
        object_id);
}

std::expected<std::vector<Tombstone>, std::string> list_tombstones(UserStore& store, std::string_view collection)
{
    return list_rows<Tombstone, std::string, std::int64_t>(
        store, "SELECT object_id, updated_at FROM sync_objects WHERE collection = ?1 AND deleted = 1", collection);
}

std::expected<std::vector<std::string>, std::string> list_live_object_ids(UserStore& store, std::string_view collection)
{
    return list_rows<std::string, std::string>(
        store,
        with_top_level_condition("SELECT object_id FROM sync_objects WHERE collection = ?1 AND deleted = 0 AND "),
        collection);
}

std::expected<std::vector<LiveObjectVersion>, std::string> list_live_object_versions(UserStore& store,
                                                                                     std::string_view collection)
{
    return list_rows<LiveObjectVersion, std::string, std::int64_t, std::int64_t>(
        store,
        with_top_level_condition("SELECT object_id, remote_version, client_updated_at FROM sync_objects "
                                 "WHERE collection = ?1 AND deleted = 0 AND "),
        collection);
}

std::expected<std::vector<SyncState>, std::string> list_sync_states(UserStore& store, std::string_view collection)
{
    return list_rows<SyncState, std::string, std::int64_t, bool>(
        store,
        with_top_level_condition("SELECT object_id, server_seq, dirty FROM sync_objects WHERE collection = ?1 AND "),
        collection);
}

std::expected<std::vector<DirtyObject>, std::string> list_dirty_objects(UserStore& store, std::string_view collection)
{
    return list_rows<DirtyObject, std::string, bool>(
        store,
        with_top_level_condition("SELECT object_id, deleted FROM sync_objects WHERE collection = ?1 AND dirty = 1 AND ",
                                 " ORDER BY client_updated_at"),
        collection);
}

}  // namespace local_store
