/*
 * Reads the versions of top-level rows and changes stored objects only while such a version still
 * holds. A caller first takes a version from one of the readers, does its slow work, then passes
 * that version back as the expected one. The purges and the clean mark differ only in the callback
 * they give to write_if_unchanged, which does the comparison, the write and the commit in one
 * transaction. A changed row is not an error: it comes back as an Applied whose written is false.
 */
#include "local_store/guarded_write.hpp"

#include "local_store/object_rows.hpp"
#include "local_store/user_store.hpp"
#include "local_store/write_transaction.hpp"
#include "result/try.hpp"
#include "sqlite/statement.hpp"

#include <fmt/format.h>

namespace local_store {
namespace {

// Appends with AND, so the head must already contain a WHERE clause and must not end in an ORDER
// BY or LIMIT.
std::string top_level_query(std::string_view head) { return fmt::format("{} AND {}", head, top_level_condition); }

// The row version held in the columns operation_id, dirty and deleted, from `first` on.
std::expected<RowVersion, std::string> read_version_columns(const sqlite::Statement& statement, int first)
{
    auto operation_id = TRY(statement.text(first));
    auto dirty = TRY(statement.boolean(first + 1));
    auto deleted = TRY(statement.boolean(first + 2));
    return RowVersion{std::move(operation_id), dirty, deleted};
}

// Takes the connection rather than the store, so that write_if_unchanged can run the same read
// inside its transaction. A missing row is a successful answer, which can itself be expected and
// compared.
std::expected<ExpectedRow, std::string> read_version_on(sqlite::Connection& connection, std::string_view collection,
                                                        std::string_view object_id)
{
    auto statement = TRY(connection.prepare(top_level_query(
        "SELECT operation_id, dirty, deleted FROM sync_objects WHERE collection = ?1 AND object_id = ?2")));
    TRY(statement.bind_all(collection, object_id));
    if (!TRY(statement.step()))
        return ExpectedRow{};
    auto version = TRY(read_version_columns(statement, 0));
    return ExpectedRow{std::move(version)};
}

}  // namespace

std::expected<ExpectedRow, std::string> read_row_version(UserStore& store, std::string_view collection,
                                                         std::string_view object_id)
{
    return read_version_on(store.connection(), collection, object_id);
}

// The column order is fixed by append_row_states: id at 0, sequence at 1, version from 2 on. The
// text ends inside its WHERE clause so that further conditions can be added.
constexpr std::string_view row_state_query =
    "SELECT object_id, server_seq, operation_id, dirty, deleted FROM sync_objects WHERE collection = ?1";

// Appends the row states the statement steps to.
std::expected<void, std::string> append_row_states(sqlite::Statement& statement, std::vector<RowState>& rows)
{
    while (TRY(statement.step())) {
        auto id = TRY(statement.text(0));
        auto seq = TRY(statement.integer(1));
        auto version = TRY(read_version_columns(statement, 2));
        rows.push_back(RowState{std::move(id), seq, std::move(version)});
    }
    return {};
}

std::expected<std::vector<RowState>, std::string> list_row_states(UserStore& store, std::string_view collection)
{
    auto statement = TRY(store.connection().prepare(top_level_query(row_state_query)));
    TRY(statement.bind_all(collection));
    std::vector<RowState> rows;
    TRY(append_row_states(statement, rows));
    return rows;
}

// The answer follows the order of the names, not of the table: for the names a, b, a, where b has
// no row, it holds a twice.
std::expected<std::vector<RowState>, std::string> read_row_states(UserStore& store, std::string_view collection,
                                                                  const std::vector<std::string_view>& object_ids)
{
    auto statement =
        TRY(store.connection().prepare(top_level_query(fmt::format("{} AND object_id = ?2", row_state_query))));
    std::vector<RowState> rows;
    rows.reserve(object_ids.size());
    for (std::string_view id : object_ids) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // reset must come before bind_all on each pass. One prepared statement serves all the
        // names.
        statement.reset();
        TRY(statement.bind_all(collection, id));
        TRY(append_row_states(statement, rows));
    }
    return rows;
}

std::expected<Applied, std::string> write_if_unchanged(UserStore& store, std::string_view collection,
                                                       std::string_view object_id, const ExpectedRow& expected,
                                                       const RowWrite& write)
{
    auto transaction = TRY(WriteTransaction::begin(store));
    auto& connection = transaction.connection();
    // Compares the whole version, so a new operation id alone is enough to refuse the write. An
    // expected nullopt matches only while the row is still absent; the write then runs as for any
    // other match.
    if (TRY(read_version_on(connection, collection, object_id)) != expected)
        return Applied{};
    TRY(write(connection));
    // Read before the commit, while the transaction still keeps other writers out. After it,
    // another run could change the row first, and the caller would take that run's version for the
    // result of its own write.
    auto after = TRY(read_version_on(connection, collection, object_id));
    TRY(transaction.commit());
    return Applied{true, std::move(after)};
}

std::expected<Applied, std::string> purge_if_unchanged(UserStore& store, std::string_view collection,
                                                       std::string_view object_id, const ExpectedRow& expected)
{
    return write_if_unchanged(store, collection, object_id, expected, [&](sqlite::Connection& connection) {
        return delete_object_rows(connection, collection, object_id);
    });
}

std::expected<Applied, std::string> purge_with_queue_entry_if_unchanged(UserStore& store, std::string_view collection,
                                                                        std::string_view object_id,
                                                                        std::string_view queue,
                                                                        const ExpectedRow& expected)
{
    return write_if_unchanged(store, collection, object_id, expected,
                              [&](sqlite::Connection& connection) -> std::expected<void, std::string> {
                                  TRY(delete_object_rows(connection, collection, object_id));
                                  return delete_object_rows(connection, queue, object_id);
                              });
}

// The guard is the object's own row under `collection`; the queue entry's version is not compared.
// A local write to the object since the read therefore keeps the entry.
std::expected<Applied, std::string> purge_queue_entry_if_unchanged(UserStore& store, std::string_view collection,
                                                                   std::string_view object_id, std::string_view queue,
                                                                   const ExpectedRow& expected)
{
    return write_if_unchanged(store, collection, object_id, expected, [&](sqlite::Connection& connection) {
        return delete_object_rows(connection, queue, object_id);
    });
}

std::expected<Applied, std::string> mark_clean_if_unchanged(UserStore& store, std::string_view collection,
                                                            std::string_view object_id, std::int64_t seq,
                                                            const ExpectedRow& expected)
{
    return write_if_unchanged(store, collection, object_id, expected, [&](sqlite::Connection& connection) {
        return set_sync_state(connection, collection, object_id, seq, false);
    });
}

}  // namespace local_store
