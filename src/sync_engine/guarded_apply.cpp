/*
 * Reads row versions and changes a stored object only while its row is still the version the
 * caller saw. A caller takes a version from read_row_version or list_row_states, does its slow
 * work without holding a lock, and hands the version to one of the guarded writes. Each of these
 * runs through apply_if_unchanged, which compares, writes, reads the new version and commits in
 * one transaction. A changed row is reported as an unapplied result, while a store failure is an
 * error and rolls everything back.
 */
#include "sync_engine/guarded_apply.hpp"

#include "local_store/chunk_metadata.hpp"
#include "local_store/database.hpp"
#include "local_store/json_value_policy.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/random.hpp"
#include "local_store/vault.hpp"
#include "sqlite/statement.hpp"

#include <fmt/format.h>

#include <utility>

namespace sync_engine {
namespace {

using local_store::StoreContext;

// The head must already contain a WHERE clause, because the condition is joined to it with AND.
std::string top_level_query(std::string_view head)
{
    return fmt::format("{} AND {}", head, local_store::top_level_condition);
}

// The row version held in the columns operation_id, dirty and deleted, from `first` on.
std::expected<RowVersion, std::string> read_version_columns(const sqlite::Statement& statement, int first)
{
    // The three columns must stand next to each other in this order in the SELECT: read_version_on
    // starts at column 0, list_row_states at column 2.
    auto operation_id = statement.text(first);
    if (!operation_id)
        return std::unexpected(operation_id.error());
    auto dirty = statement.boolean(first + 1);
    if (!dirty)
        return std::unexpected(dirty.error());
    auto deleted = statement.boolean(first + 2);
    if (!deleted)
        return std::unexpected(deleted.error());
    return RowVersion{std::move(*operation_id), *dirty, *deleted};
}

std::expected<ExpectedRow, std::string> read_version_on(sqlite::Connection& connection, std::string_view collection,
                                                        std::string_view object_id)
{
    // The query runs on the caller's connection, so inside a transaction it also sees that
    // transaction's own uncommitted writes.
    auto statement = connection.prepare(top_level_query(
        "SELECT operation_id, dirty, deleted FROM sync_objects WHERE collection = ?1 AND object_id = ?2"));
    if (!statement)
        return std::unexpected(statement.error());
    if (auto bound = statement->bind_all(collection, object_id); !bound)
        return std::unexpected(bound.error());
    auto row = statement->step();
    if (!row)
        return std::unexpected(row.error());
    // A missing row is a version of its own, not an error: a caller that expects no row can
    // thereby insert an object only if nobody else has done so first.
    if (!*row)
        return ExpectedRow{};
    auto version = read_version_columns(*statement, 0);
    if (!version)
        return std::unexpected(version.error());
    return ExpectedRow{std::move(*version)};
}

// "BEGIN IMMEDIATE" takes the write lock before the version check, so that
// no other writer can slip in between the check and the write (a deferred
// transaction would fail its upgrade instead of waiting).
class WriteTransaction {
public:
    // The guard exists only once BEGIN has succeeded, so its destructor cannot roll back a
    // transaction it did not start.
    static std::expected<WriteTransaction, std::string> begin(sqlite::Connection& connection)
    {
        if (auto begun = connection.execute("BEGIN IMMEDIATE"); !begun)
            return std::unexpected(begun.error());
        return WriteTransaction(connection);
    }
    // The source gives up its pointer; otherwise its destructor would roll back the transaction
    // that the new guard now holds.
    WriteTransaction(WriteTransaction&& other) noexcept
        : connection_(std::exchange(other.connection_, nullptr))
    {
    }
    WriteTransaction& operator=(WriteTransaction&&) = delete;
    // Undoes the write on every early return of apply_if_unchanged. SQLite ends a transaction by
    // itself after some errors, hence the check that one is still open. A destructor has no way to
    // report a failed rollback, so the result is dropped.
    ~WriteTransaction()
    {
        if (connection_ && connection_->in_transaction())
            (void)connection_->execute("ROLLBACK");
    }
    std::expected<void, std::string> commit()
    {
        // The pointer is cleared only on success. A COMMIT that fails, for instance because the
        // database is busy, can leave the transaction open, and the destructor then rolls it back.
        auto committed = connection_->execute("COMMIT");
        if (committed)
            connection_ = nullptr;
        return committed;
    }

private:
    explicit WriteTransaction(sqlite::Connection& connection)
        : connection_(&connection)
    {
    }
    // Not owned, so the connection must outlive the guard; null once committed or moved from.
    sqlite::Connection* connection_;
};

// Opens the store, begins the write, checks the row, runs `write` and commits.
template <class Write>
std::expected<Applied, std::string> apply_if_unchanged(const StoreContext& context, std::string_view collection,
                                                       std::string_view object_id, const ExpectedRow& expected,
                                                       Write&& write)
{
    auto connection = local_store::open_local_store(context);
    if (!connection)
        return std::unexpected(connection.error());
    // Declared after the connection and so destroyed before it, which lets the rollback run while
    // the connection is still open.
    auto transaction = WriteTransaction::begin(*connection);
    if (!transaction)
        return std::unexpected(transaction.error());
    auto current = read_version_on(*connection, collection, object_id);
    if (!current)
        return std::unexpected(current.error());
    // If the caller saw operation "a" and another save has since stored "b", `write` is not run,
    // the empty transaction is rolled back and the caller learns that nothing was applied. It must
    // read the row again before it retries.
    if (*current != expected)
        return Applied{};
    if (auto written = write(*connection); !written)
        return std::unexpected(written.error());
    // Read before the commit, while the write lock is still held, so this is the version this
    // write produced and not that of a later writer. The caller can pass it as the expected
    // version of its next guarded write.
    auto after = read_version_on(*connection, collection, object_id);
    if (!after)
        return std::unexpected(after.error());
    if (auto committed = transaction->commit(); !committed)
        return std::unexpected(committed.error());
    return Applied{true, std::move(*after)};
}

std::expected<std::vector<local_store::SyncObjectRow>, std::string>
server_copy_rows(const local_store::VaultKey& key, sqlite::Connection& connection, std::string_view collection,
                 std::string_view object_id, std::string_view text, std::int64_t seq)
{
    std::int64_t timestamp = local_store::now_epoch_ms();
    // The limit applies to the encrypted text, so the sealed length is worked out from the plain
    // size before anything is encrypted.
    if (local_store::sealed_text_length(text.size()) > local_store::max_single_row_ciphertext) {
        auto rows = local_store::encrypt_object_chunks(key, connection, collection, object_id, text, timestamp);
        // Every row of a chunked copy gets the server's sequence, not just the first. On failure
        // the loop is skipped and the error is returned as it is.
        if (rows)
            for (auto& row : *rows)
                row.remote_version = seq;
        return rows;
    }
    auto sealed = local_store::encrypt_object_payload(key, collection, object_id, text);
    if (!sealed)
        return std::unexpected(sealed.error());
    std::vector<local_store::SyncObjectRow> rows;
    // The fresh operation id makes this a new version, so a guarded write still holding the old
    // one is refused.
    rows.push_back(local_store::SyncObjectRow{std::string(collection), std::string(object_id), std::move(sealed->nonce),
                                              std::move(sealed->ciphertext), std::nullopt, seq,
                                              local_store::new_operation_id(), timestamp, false});
    return rows;
}

// A local write's rows: one row, or a manifest and its chunks, with the
// outbox's remote version (the stored one unless given).
std::expected<std::vector<local_store::SyncObjectRow>, std::string>
local_copy_rows(const local_store::VaultKey& key, sqlite::Connection& connection, std::string_view collection,
                std::string_view object_id, std::string_view text, std::optional<std::int64_t> remote_version)
{
    std::int64_t timestamp = local_store::now_epoch_ms();
    std::vector<local_store::SyncObjectRow> rows;
    if (local_store::sealed_text_length(text.size()) > local_store::max_single_row_ciphertext) {
        auto chunked = local_store::encrypt_object_chunks(key, connection, collection, object_id, text, timestamp);
        if (!chunked)
            return std::unexpected(chunked.error());
        rows = std::move(*chunked);
    } else {
        auto sealed = local_store::encrypt_object_payload(key, collection, object_id, text);
        if (!sealed)
            return std::unexpected(sealed.error());
        // Carries the stored remote version over to the new row, so that a local edit does not
        // lose track of the server's copy it started from.
        auto stored_version = local_store::read_remote_version(connection, collection, object_id);
        if (!stored_version)
            return std::unexpected(stored_version.error());
        rows.push_back(local_store::SyncObjectRow{std::string(collection), std::string(object_id),
                                                  std::move(sealed->nonce), std::move(sealed->ciphertext), std::nullopt,
                                                  *stored_version, local_store::new_operation_id(), timestamp, false});
    }
    // A given version overrides the stored one on the first row only: for an object in a single
    // row, 7 given over a stored 5 yields 7, while nullopt keeps 5.
    if (remote_version)
        rows.front().remote_version = *remote_version;
    return rows;
}

}  // namespace

// No lock outlasts this call, so the version may be out of date as soon as it is returned. That is
// why the guarded writes compare it again under the write lock.
std::expected<ExpectedRow, std::string> read_row_version(const StoreContext& context, std::string_view collection,
                                                         std::string_view object_id)
{
    auto connection = local_store::open_local_store(context);
    if (!connection)
        return std::unexpected(connection.error());
    return read_version_on(*connection, collection, object_id);
}

std::expected<std::vector<RowState>, std::string> list_row_states(const StoreContext& context,
                                                                  std::string_view collection)
{
    auto connection = local_store::open_local_store(context);
    if (!connection)
        return std::unexpected(connection.error());
    // There is no ORDER BY, so callers cannot rely on the order of the rows.
    auto statement = connection->prepare(top_level_query(
        "SELECT object_id, server_seq, operation_id, dirty, deleted FROM sync_objects WHERE collection = ?1"));
    if (!statement)
        return std::unexpected(statement.error());
    if (auto bound = statement->bind_all(collection); !bound)
        return std::unexpected(bound.error());
    std::vector<RowState> rows;
    for (;;) {
        auto has_row = statement->step();
        // One unreadable row fails the whole list. A partial list would make the remaining objects
        // look as if they were not stored.
        if (!has_row)
            return std::unexpected(has_row.error());
        if (!*has_row)
            return rows;
        auto id = statement->text(0);
        if (!id)
            return std::unexpected(id.error());
        auto seq = statement->integer(1);
        if (!seq)
            return std::unexpected(seq.error());
        auto version = read_version_columns(*statement, 2);
        if (!version)
            return std::unexpected(version.error());
        rows.push_back(RowState{std::move(*id), *seq, std::move(*version)});
    }
}

std::expected<Applied, std::string> store_server_copy_if_unchanged(const StoreContext& context,
                                                                   std::string_view collection,
                                                                   std::string_view object_id, const json::Value& value,
                                                                   std::int64_t seq, const ExpectedRow& expected)
{
    if (local_store::looks_like_chunk_id(object_id))
        return std::unexpected(
            fmt::format("The object id \"{}\" has the form of a chunk row id and cannot be stored", object_id));
    // The value is serialized and the key loaded before the transaction begins, so the write lock
    // is not held for either, and a failure in them leaves the store untouched.
    auto text = local_store::JsonValuePolicy::serialize(value);
    if (!text)
        return std::unexpected(text.error());
    auto key = local_store::load_local_vault_key(context);
    if (!key)
        return std::unexpected(key.error());
    return apply_if_unchanged(context, collection, object_id, expected,
                              [&](sqlite::Connection& connection) -> std::expected<void, std::string> {
                                  auto rows = server_copy_rows(*key, connection, collection, object_id, *text, seq);
                                  if (!rows)
                                      return std::unexpected(rows.error());
                                  // An upsert replaces only the rows it writes. Without this
                                  // removal, an object that shrank from several chunks to a single
                                  // row would leave its old chunks behind.
                                  if (auto removed = local_store::delete_object_rows(connection, collection, object_id);
                                      !removed)
                                      return removed;
                                  for (const auto& row : *rows)
                                      if (auto written = local_store::upsert_sync_object_row(connection, row); !written)
                                          return written;
                                  // Comes after the upserts because it sets the state of the row
                                  // they have just stored: at the server's `seq` and not dirty.
                                  // Unlike a local write, this one adds nothing to the outbox.
                                  return local_store::set_sync_state(connection, collection, object_id, seq, false);
                              });
}

std::expected<Applied, std::string> put_object_text_if_unchanged(const StoreContext& context,
                                                                 std::string_view collection,
                                                                 std::string_view object_id, std::string_view text,
                                                                 std::optional<std::int64_t> remote_version, bool dirty,
                                                                 const ExpectedRow& expected)
{
    if (local_store::looks_like_chunk_id(object_id))
        return std::unexpected(
            fmt::format("The object id \"{}\" has the form of a chunk row id and cannot be stored", object_id));
    auto key = local_store::load_local_vault_key(context);
    if (!key)
        return std::unexpected(key.error());
    return apply_if_unchanged(
        context, collection, object_id, expected,
        [&](sqlite::Connection& connection) -> std::expected<void, std::string> {
            // The new rows are built before the old ones are removed, since building them reads
            // the stored remote version through this same connection.
            auto rows = local_copy_rows(*key, connection, collection, object_id, text, remote_version);
            if (!rows)
                return std::unexpected(rows.error());
            if (auto removed = local_store::delete_object_rows(connection, collection, object_id); !removed)
                return removed;
            // Each row goes to the outbox as well, in the same transaction, so the object and its
            // outbox entries are stored together or not at all.
            for (const auto& row : *rows) {
                if (auto written = local_store::upsert_sync_object_row(connection, row); !written)
                    return written;
                if (auto written = local_store::upsert_outbox_row(connection, row); !written)
                    return written;
            }
            if (!dirty)
                return {};
            // Marks the edit as waiting for the push. The nullopt passes no sequence, because a
            // local write has learned nothing new from the server.
            return local_store::set_sync_state(connection, collection, object_id, std::nullopt, true);
        });
}

std::expected<Applied, std::string> purge_if_unchanged(const StoreContext& context, std::string_view collection,
                                                       std::string_view object_id, const ExpectedRow& expected)
{
    // The version read after the removal finds no row, so a successful purge returns an empty
    // version.
    return apply_if_unchanged(context, collection, object_id, expected, [&](sqlite::Connection& connection) {
        return local_store::delete_object_rows(connection, collection, object_id);
    });
}

std::expected<Applied, std::string> purge_queue_entry_if_unchanged(const StoreContext& context,
                                                                   std::string_view collection,
                                                                   std::string_view object_id, std::string_view queue,
                                                                   const ExpectedRow& expected)
{
    // The check looks at the object in `collection`, but the removal is done in `queue` under the
    // same id. An object edited since the caller looked therefore keeps its queue entry, and the
    // newer edit still gets sent.
    return apply_if_unchanged(context, collection, object_id, expected, [&](sqlite::Connection& connection) {
        return local_store::delete_object_rows(connection, queue, object_id);
    });
}

std::expected<Applied, std::string> mark_clean_if_unchanged(const StoreContext& context, std::string_view collection,
                                                            std::string_view object_id, std::int64_t seq,
                                                            const ExpectedRow& expected)
{
    // An edit saved while a push was under way has a new operation id, so the acknowledgement of
    // the older content does not match and the row stays dirty for the next push. After a match
    // the row is no longer dirty, so the version passed in is outdated and later calls need the
    // returned one.
    return apply_if_unchanged(context, collection, object_id, expected, [&](sqlite::Connection& connection) {
        return local_store::set_sync_state(connection, collection, object_id, seq, false);
    });
}

}  // namespace sync_engine
