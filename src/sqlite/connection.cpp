#include "sqlite/connection.hpp"

#include "result/try.hpp"
#include "sqlite/connection_state.hpp"
#include "sqlite/statement.hpp"

#include <sqlite3.h>

#include <thread>
#include <utility>

namespace sqlite {
namespace {

// SQLite's own timeout handler sleeps longer the longer it has waited (up to
// 100 ms a try), so a connection that has waited a while is the one least
// likely to find the lock free: with many runs writing at once on a slow disk
// it could wait out the whole timeout while later arrivals kept taking the
// lock. This one tries again every millisecond until the timeout.
int wait_for_lock(void*, int attempts)
{
    using std::chrono::steady_clock;
    thread_local steady_clock::time_point waiting_since;
    const auto now = steady_clock::now();
    if (attempts == 0)
        waiting_since = now;
    else if (now - waiting_since >= Connection::busy_timeout)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds{1});
    return 1;
}

// A new file becomes WAL under an exclusive lock. While another connection
// holds the file in that moment SQLite answers SQLITE_BUSY at once, without
// the busy handler, so the switch waits as the handler does.
std::expected<void, std::string> enter_wal_mode(Connection& connection)
{
    for (int attempts = 0;; ++attempts) {
        auto entered = connection.execute("PRAGMA journal_mode = WAL");
        if (entered || (sqlite3_errcode(connection.handle()) & 0xff) != SQLITE_BUSY ||
            !wait_for_lock(nullptr, attempts))
            return entered;
    }
}

std::expected<bool, std::string> journal_is_wal(Connection& connection)
{
    auto mode = TRY(connection.prepare("PRAGMA journal_mode"));
    if (!TRY(mode.step()))
        return false;
    return TRY(mode.text_view(0)) == "wal";
}

}  // namespace

std::expected<Connection, std::string> Connection::open(const std::filesystem::path& file, CommitSync sync)
{
    return open_with(file, SQLITE_OPEN_CREATE, sync);
}

std::expected<Connection, std::string> Connection::open_existing(const std::filesystem::path& file)
{
    return open_with(file, 0, CommitSync::after_the_lock);
}

std::expected<Connection, std::string> Connection::open_with(const std::filesystem::path& file, int create,
                                                             CommitSync sync)
{
    // SQLite counts the memory it holds under one lock of the process, which
    // every allocation of every connection takes; nothing here reads the count.
    // Only a call before SQLite starts can turn it off (later ones are refused).
    static const bool uncounted = (sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0), true);
    (void)uncounted;
    const int flags = SQLITE_OPEN_READWRITE | create | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return std::unexpected(std::move(message));
    }
    Connection connection(db);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_handler(db, wait_for_lock, nullptr);
    TRY(enter_wal_mode(connection));
    TRY(connection.execute("PRAGMA foreign_keys = ON"));
    connection.wal_ = TRY(journal_is_wal(connection));
    // Only the log of WAL mode is synced after the lock; in any other mode SQLite syncs.
    if (sync != CommitSync::inside_the_commit && connection.wal_) {
        TRY(connection.execute("PRAGMA synchronous = NORMAL"));
        if (sync == CommitSync::after_the_lock)
            connection.state_->commits.watch(db);
    }
    return connection;
}

void Connection::hand_off_checkpoints(CheckpointHandoff& handoff)
{
    // Replaces the hook through which SQLite checkpoints by itself.
    sqlite3_wal_hook(
        db_,
        [](void* handoff, sqlite3* db, const char* name, int pages) {
            if (pages >= CheckpointHandoff::threshold)
                static_cast<CheckpointHandoff*>(handoff)->log_grew(sqlite3_db_filename(db, name), pages);
            return SQLITE_OK;
        },
        &handoff);
}

std::expected<void, std::string> Connection::checkpoint()
{
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) != SQLITE_OK)
        return std::unexpected(last_error());
    return {};
}

Connection::Connection(sqlite3* db)
    : db_(db)
    , state_(std::make_shared<ConnectionState>())
{
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr))
    , wal_(other.wal_)
    , state_(std::move(other.state_))
{
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        wal_ = other.wal_;
        state_ = std::move(other.state_);
    }
    return *this;
}

Connection::~Connection() { close(); }

void Connection::close()
{
    if (state_)
        state_->statements.close();
    state_.reset();
    // Statements still out are finalized as they end; SQLite closes the
    // connection after the last one.
    sqlite3_close_v2(std::exchange(db_, nullptr));
}

namespace {

bool only_blanks(const char* text, const char* end)
{
    for (; text < end; ++text)
        if (*text != ' ' && *text != '\n' && *text != '\t' && *text != '\r' && *text != ';')
            return false;
    return true;
}

struct Prepared {
    int rc;
    sqlite3_stmt* statement;
    bool whole;  // the statement is all of the text
};

// The first statement of `sql`, prepared to be kept when `kept`.
Prepared prepare_first(sqlite3* db, std::string_view sql, bool kept)
{
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), kept ? SQLITE_PREPARE_PERSISTENT : 0,
                                &statement, &tail);
    return {rc, statement, rc == SQLITE_OK && only_blanks(tail, sql.data() + sql.size())};
}

}  // namespace

std::expected<void, std::string> Connection::execute(std::string_view sql)
{
    // One statement runs as a kept statement, so that the transaction
    // statements of every write are parsed once. Several go to sqlite3_exec.
    auto* entry = state_->statements.entry(sql);
    sqlite3_stmt* statement = StatementCache::take(entry);
    if (!statement) {
        if (auto prepared = prepare_first(db_, sql, entry != nullptr); prepared.whole)
            statement = prepared.statement;
        else
            sqlite3_finalize(prepared.statement);
    }
    if (!statement) {
        // sqlite3_exec wants a terminated string; the views we get are literals or
        // built texts, so one copy is cheap and keeps the contract obvious.
        std::string text(sql);
        char* error = nullptr;
        if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : last_error();
            sqlite3_free(error);
            // What the statements before the failing one committed is made durable all the same.
            (void)state_->commits.settle(db_);
            return std::unexpected(std::move(message));
        }
        return state_->commits.settle(db_);
    }
    return Statement(db_, statement, state_, entry).run();
}

std::expected<Statement, std::string> Connection::prepare(std::string_view sql)
{
    auto* entry = state_->statements.entry(sql);
    if (sqlite3_stmt* kept = StatementCache::take(entry))
        return Statement(db_, kept, state_, entry);
    auto prepared = prepare_first(db_, sql, entry != nullptr);
    if (prepared.rc != SQLITE_OK)
        return std::unexpected(last_error());
    if (prepared.statement == nullptr)
        return std::unexpected(std::string("empty SQL statement"));
    // Only a text that is one statement is kept: execute takes kept ones as whole.
    return Statement(db_, prepared.statement, state_, prepared.whole ? entry : nullptr);
}

bool Connection::in_transaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

std::string Connection::last_error() const { return db_ ? sqlite3_errmsg(db_) : "no database connection"; }

}  // namespace sqlite
