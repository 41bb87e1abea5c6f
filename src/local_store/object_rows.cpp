#include "local_store/object_rows.hpp"

#include "local_store/database.hpp"
#include "local_store/row_reader.hpp"
#include "sqlite/statement.hpp"
#include "sqlite/transaction.hpp"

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

// Runs a statement with its own connection.
template <class... Values>
std::expected<void, std::string> run_in_store(const StoreContext& context, std::string_view sql,
                                              const Values&... values)
{
    auto connection = open_local_store(context);
    if (!connection)
        return std::unexpected(connection.error());
    return run(*connection, sql, values...);
}

// Every row of a query over one collection, with its own connection.
template <class Row, class... Columns>
std::expected<std::vector<Row>, std::string> list_rows(const StoreContext& context, const std::string& sql,
                                                       std::string_view collection)
{
    auto connection = open_local_store(context);
    if (!connection)
        return std::unexpected(connection.error());
    return rows::select_all<Row, Columns...>(*connection, sql, collection);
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
               row.remote_version, row.nonce, row.ciphertext, *metadata, row.deleted, row.operation_id,
               row.client_updated_at);
}

std::expected<void, std::string> upsert_outbox_row(sqlite::Connection& connection, const SyncObjectRow& row)
{
    auto metadata = chunk_metadata_to_json(row.chunk_metadata);
    if (!metadata)
        return std::unexpected(metadata.error());
    return run(connection, upsert_outbox_sql, row.collection, row.object_id, row.operation_id, row.remote_version,
               schema_version, key_version, row.nonce, row.ciphertext, *metadata, row.deleted, row.client_updated_at);
}

std::expected<void, std::string> delete_object_rows(sqlite::Connection& connection, std::string_view collection,
                                                    std::string_view object_id)
{
    constexpr std::string_view condition =
        " WHERE collection = ?1 AND (object_id = ?2 OR json_extract(chunk_metadata, '$.parentObjectId') = ?2)";
    for (std::string_view table : {"DELETE FROM sync_objects", "DELETE FROM sync_outbox"})
        if (auto deleted = run(connection, std::string(table) + std::string(condition), collection, object_id);
            !deleted)
            return deleted;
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

std::expected<void, std::string> mark_object_dirty(const StoreContext& context, std::string_view collection,
                                                   std::string_view object_id)
{
    auto connection = open_local_store(context);
    if (!connection)
        return std::unexpected(connection.error());
    return set_sync_state(*connection, collection, object_id, std::nullopt, true);
}

std::expected<void, std::string> purge_object(const StoreContext& context, std::string_view collection,
                                              std::string_view object_id)
{
    auto connection = open_local_store(context);
    if (!connection)
        return std::unexpected(connection.error());
    auto transaction = sqlite::Transaction::begin(*connection);
    if (!transaction)
        return std::unexpected(transaction.error());
    if (auto deleted = delete_object_rows(*connection, collection, object_id); !deleted)
        return deleted;
    return transaction->commit();
}

std::expected<void, std::string> clear_collection(const StoreContext& context, std::string_view collection)
{
    auto connection = open_local_store(context);
    if (!connection)
        return std::unexpected(connection.error());
    auto transaction = sqlite::Transaction::begin(*connection);
    if (!transaction)
        return std::unexpected(transaction.error());
    for (std::string_view sql :
         {"DELETE FROM sync_objects WHERE collection = ?1", "DELETE FROM sync_outbox WHERE collection = ?1"})
        if (auto deleted = run(*connection, sql, collection); !deleted)
            return deleted;
    return transaction->commit();
}

std::expected<void, std::string> set_remote_version(const StoreContext& context, std::string_view collection,
                                                    std::string_view object_id, std::int64_t version)
{
    return run_in_store(context, "UPDATE sync_objects SET remote_version = ?3 WHERE collection = ?1 AND object_id = ?2",
                        collection, object_id, version);
}

std::expected<void, std::string> reset_remote_versions(const StoreContext& context, std::string_view collection)
{
    return run_in_store(context, "UPDATE sync_objects SET remote_version = 0 WHERE collection = ?1", collection);
}

std::expected<std::optional<std::int64_t>, std::string>
read_tombstone_updated_at(const StoreContext& context, std::string_view collection, std::string_view object_id)
{
    auto connection = open_local_store(context);
    if (!connection)
        return std::unexpected(connection.error());
    return rows::select_first<std::int64_t, std::int64_t>(
        *connection, "SELECT updated_at FROM sync_objects WHERE collection = ?1 AND object_id = ?2 AND deleted = 1",
        collection, object_id);
}

std::expected<std::vector<Tombstone>, std::string> list_tombstones(const StoreContext& context,
                                                                   std::string_view collection)
{
    return list_rows<Tombstone, std::string, std::int64_t>(
        context, "SELECT object_id, updated_at FROM sync_objects WHERE collection = ?1 AND deleted = 1", collection);
}

std::expected<std::vector<std::string>, std::string> list_live_object_ids(const StoreContext& context,
                                                                          std::string_view collection)
{
    return list_rows<std::string, std::string>(
        context,
        with_top_level_condition("SELECT object_id FROM sync_objects WHERE collection = ?1 AND deleted = 0 AND "),
        collection);
}

std::expected<std::vector<LiveObjectVersion>, std::string> list_live_object_versions(const StoreContext& context,
                                                                                     std::string_view collection)
{
    return list_rows<LiveObjectVersion, std::string, std::int64_t, std::int64_t>(
        context,
        with_top_level_condition("SELECT object_id, remote_version, client_updated_at FROM sync_objects "
                                 "WHERE collection = ?1 AND deleted = 0 AND "),
        collection);
}

std::expected<std::vector<SyncState>, std::string> list_sync_states(const StoreContext& context,
                                                                    std::string_view collection)
{
    return list_rows<SyncState, std::string, std::int64_t, bool>(
        context,
        with_top_level_condition("SELECT object_id, server_seq, dirty FROM sync_objects WHERE collection = ?1 AND "),
        collection);
}

std::expected<std::vector<DirtyObject>, std::string> list_dirty_objects(const StoreContext& context,
                                                                        std::string_view collection)
{
    return list_rows<DirtyObject, std::string, bool>(
        context,
        with_top_level_condition("SELECT object_id, deleted FROM sync_objects WHERE collection = ?1 AND dirty = 1 AND ",
                                 " ORDER BY client_updated_at"),
        collection);
}

}  // namespace local_store
