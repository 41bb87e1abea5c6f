// The SQLite dialect: one connection to a WAL file (sqlite::Connection sets the
// mode and the busy timeout); a write begins IMMEDIATE, taking the write lock
// before its first read.
#include <sqlite3.h>

#include "server/store/database.hpp"
#include "sqlite/connection.hpp"

namespace server_store {
namespace {

// Both queries and changes go through the prepare, bind and step loop of query. The two retry
// questions keep the base class's answer of false, so a Database runs each unit once on this
// dialect.
class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(sqlite::Connection connection)
        : connection_(std::move(connection))
    {
    }

    std::expected<Rows, std::string> query(std::string_view sql, const Params& params) override
    {
        sqlite3_stmt* raw = nullptr;
        // The length is passed because a string_view need not end in a zero byte. With no tail
        // pointer asked for, only the first statement in the text is run.
        if (sqlite3_prepare_v2(db(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
            return std::unexpected(error());
        // Finalizes on every return below; the error text is copied out before that happens.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
        // SQLite counts parameters from 1, so params[0] fills ?1.
        for (std::size_t i = 0; i < params.size(); ++i)
            if (bind(raw, static_cast<int>(i + 1), params[i]) != SQLITE_OK)
                return std::unexpected(error());
        Rows rows;
        for (;;) {
            // A failure part way drops the rows already collected, so the caller gets all of them
            // or an error.
            int rc = sqlite3_step(raw);
            if (rc == SQLITE_DONE)
                return rows;
            if (rc != SQLITE_ROW)
                return std::unexpected(error());
            Row row;
            for (int column = 0, count = sqlite3_column_count(raw); column < count; ++column) {
                // Asked before the text is fetched, because that conversion may change what the
                // type call reports.
                if (sqlite3_column_type(raw, column) == SQLITE_NULL) {
                    row.columns.emplace_back();
                    continue;
                }
                // The text must be fetched before its byte count, which then measures the
                // converted form: the integer 42 comes out as "42" with length 2. The pointer
                // lasts only until the next step, hence the copy.
                auto text = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
                row.columns.emplace_back(
                    std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(raw, column))));
            }
            rows.push_back(std::move(row));
        }
    }

    std::expected<std::int64_t, std::string> execute(std::string_view sql, const Params& params) override
    {
        if (auto rows = query(sql, params); !rows)
            return std::unexpected(rows.error());
        // Counts the latest INSERT, UPDATE or DELETE on this connection; a statement such as
        // CREATE TABLE leaves the earlier count standing, so the number means something only after
        // those three.
        return sqlite3_changes64(db());
    }

    std::expected<void, std::string> begin_write() override { return connection_.execute("BEGIN IMMEDIATE"); }
    // One writer at a time already holds every user's rows.
    std::expected<void, std::string> begin_write_per_user() override { return begin_write(); }
    std::expected<void, std::string> lock_user(const std::string&) override { return {}; }
    std::string_view skip_locked() const override { return ""; }
    // A plain BEGIN takes no lock yet; the snapshot starts at the first read.
    std::expected<void, std::string> begin_read() override { return connection_.execute("BEGIN"); }
    std::expected<void, std::string> commit() override { return connection_.execute("COMMIT"); }
    void rollback() override
    {
        // Database also rolls back after a failed begin, and SQLite ends the transaction itself on
        // some errors; ROLLBACK would fail in either case.
        if (connection_.in_transaction())
            (void)connection_.execute("ROLLBACK");
    }
    std::string_view dialect() const override { return "sqlite"; }
    // BEGIN IMMEDIATE already holds the one write lock.
    std::expected<void, std::string> lock_schema() override { return {}; }

private:
    sqlite3* db() const { return connection_.handle(); }
    std::string error() const { return connection_.last_error(); }

    static int bind(sqlite3_stmt* statement, int index, const Param& param)
    {
        if (std::holds_alternative<std::int64_t>(param))
            return sqlite3_bind_int64(statement, index, std::get<std::int64_t>(param));
        if (std::holds_alternative<std::string>(param)) {
            const auto& text = std::get<std::string>(param);
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the parameter need not outlive
            // the call.
            return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        return sqlite3_bind_null(statement, index);
    }

    sqlite::Connection connection_;
};

}  // namespace

std::expected<std::unique_ptr<Connection>, std::string> open_sqlite(const std::string& path)
{
    // Its statements run on the handle itself: SQLite syncs inside each commit.
    auto connection = sqlite::Connection::open(path, sqlite::CommitSync::inside_the_commit);
    if (!connection)
        return std::unexpected(connection.error());
    return std::make_unique<SqliteConnection>(std::move(*connection));
}

}  // namespace server_store
