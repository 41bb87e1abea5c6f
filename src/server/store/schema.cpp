/*
 * Creates the server's tables at start, each function in a single write unit, so that a failing
 * statement undoes those before it. Both take the schema lock first, which makes servers starting
 * together go one after the other. migrate runs its list only when the recorded version is below
 * 1, while create_missing runs its statements on each call and leaves it to them to tolerate what
 * exists.
 */
#include "server/store/schema.hpp"

#include <array>
#include <string_view>

#include "result/try.hpp"

namespace server_store {
namespace {

// Version 1. Times are epoch milliseconds; ciphertext is Base64 text, so that
// one column type serves both dialects.
constexpr std::array<std::string_view, 11> version_1 = {
    "CREATE TABLE users (id TEXT PRIMARY KEY, email TEXT NOT NULL, email_folded TEXT NOT NULL UNIQUE,"
    " display_name TEXT, password_hash TEXT NOT NULL, feed_head BIGINT NOT NULL DEFAULT 0,"
    " dek_wrapped TEXT NOT NULL, created_at BIGINT NOT NULL, updated_at BIGINT NOT NULL)",
    "CREATE TABLE devices (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, name TEXT NOT NULL,"
    " platform TEXT NOT NULL, created_at BIGINT NOT NULL, last_seen_at BIGINT NOT NULL)",
    "CREATE TABLE sessions (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, device_id TEXT NOT NULL,"
    " created_at BIGINT NOT NULL, idle_expires_at BIGINT NOT NULL, absolute_expires_at BIGINT NOT NULL,"
    " revoked_at BIGINT, revoke_reason TEXT)",
    // A used token keeps its successor pair sealed for the grace of a lost answer.
    "CREATE TABLE refresh_tokens (hash TEXT PRIMARY KEY, session_id TEXT NOT NULL, issued_at BIGINT NOT NULL,"
    " used_at BIGINT, successor_hash TEXT, successor_sealed TEXT)",
    "CREATE TABLE access_tokens (hash TEXT PRIMARY KEY, session_id TEXT NOT NULL, expires_at BIGINT NOT NULL)",
    "CREATE TABLE objects (owner_id TEXT NOT NULL, collection TEXT NOT NULL, object_id TEXT NOT NULL,"
    " seq BIGINT NOT NULL, deleted SMALLINT NOT NULL, updated_at BIGINT NOT NULL, edit_at BIGINT NOT NULL,"
    " deleted_at BIGINT, writer_client TEXT, data_ct TEXT, PRIMARY KEY (owner_id, collection, object_id))",
    "CREATE INDEX objects_feed ON objects (owner_id, collection, seq)",
    "CREATE TABLE object_history (owner_id TEXT NOT NULL, collection TEXT NOT NULL, object_id TEXT NOT NULL,"
    " seq BIGINT NOT NULL, writer_client TEXT, data_ct TEXT NOT NULL, written_at BIGINT NOT NULL)",
    "CREATE INDEX object_history_object ON object_history (owner_id, collection, object_id, seq)",
    "CREATE TABLE client_clocks (user_id TEXT NOT NULL, client_id TEXT NOT NULL, offset_ms BIGINT NOT NULL,"
    " samples TEXT NOT NULL, updated_at BIGINT NOT NULL, PRIMARY KEY (user_id, client_id))",
    "CREATE TABLE feed_horizons (user_id TEXT NOT NULL, collection TEXT NOT NULL, horizon BIGINT NOT NULL,"
    " PRIMARY KEY (user_id, collection))",
};

}  // namespace

std::expected<void, std::string> migrate(Database& database)
{
    return database.write<void>([](Connection& connection) -> std::expected<void, std::string> {
        // Taken before the version is read: a second server waits here, then finds version 1
        // recorded and has nothing to do. Reading first would let both see 0 and both try to
        // create the tables.
        TRY(connection.lock_schema());
        TRY(connection.execute("CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY)", {}));
        // MAX over an empty table is null, which COALESCE turns into 0. The aggregate gives one
        // row even then, so at(0) holds.
        auto rows = TRY(connection.query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations", {}));
        if (rows.at(0).integer(0) >= 1)
            return {};
        // The order of the list matters, since an index can only be made after its table.
        for (std::string_view statement : version_1)
            TRY(connection.execute(statement, {}));
        // Commits together with the tables, so a stopped start leaves either both or neither, and
        // the next start can simply try again.
        TRY(connection.execute("INSERT INTO schema_migrations (version) VALUES (1)", {}));
        return {};
    });
}

std::expected<void, std::string> create_missing(Database& database, std::span<const std::string_view> statements)
{
    // The span is captured as a view, not as a copy of the texts. That suffices because write
    // finishes before it returns.
    return database.write<void>([statements](Connection& connection) -> std::expected<void, std::string> {
        TRY(connection.lock_schema());
        for (std::string_view statement : statements)
            TRY(connection.execute(statement, {}));
        return {};
    });
}

}  // namespace server_store
