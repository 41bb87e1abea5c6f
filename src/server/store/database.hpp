#pragma once
// One small dialect layer: the server's SQL is one text for SQLite and
// PostgreSQL (parameters written ?1, ?2, ...; the PostgreSQL dialect rewrites
// them to $1, $2, ...), and every value crosses as text, a 64-bit integer or null.
//
// A Database is used by many request handlers at once, and on PostgreSQL by
// several server processes too; each unit of work runs on a connection of its
// pool, in `write` (a transaction that takes the write lock at its start, so
// that its reads still hold at commit), in `write_per_user` (the same for the
// rows of the users it locks) or in `read` (one snapshot).
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace server_store {

using Param = std::variant<std::nullptr_t, std::int64_t, std::string>;
using Params = std::vector<Param>;

struct Row {
    std::vector<std::optional<std::string>> columns;

    bool is_null(std::size_t column) const { return !columns.at(column); }
    const std::string& text(std::size_t column) const;  // "" for null
    std::optional<std::string> optional_text(std::size_t column) const { return columns.at(column); }
    std::int64_t integer(std::size_t column) const;  // 0 for null
};

using Rows = std::vector<Row>;

// One connection of one dialect; used by one unit of work at a time.
class Connection {
public:
    virtual ~Connection() = default;
    virtual std::expected<Rows, std::string> query(std::string_view sql, const Params& params) = 0;
    // The number of rows changed.
    virtual std::expected<std::int64_t, std::string> execute(std::string_view sql, const Params& params) = 0;
    // A write that excludes every other write, of this process and of any other.
    virtual std::expected<void, std::string> begin_write() = 0;
    // A write beside other per-user writes: it excludes the writes of `begin_write`,
    // and the rows of each user it names to `lock_user`.
    virtual std::expected<void, std::string> begin_write_per_user() = 0;
    // Inside a per-user write: holds the user's row (its sequence counter among
    // them) until the end of the transaction.
    virtual std::expected<void, std::string> lock_user(const std::string& user_id) = 0;
    // What a SELECT ... of rows to claim ends with, so that rows another unit of
    // work holds are passed over rather than waited for ("FOR UPDATE SKIP LOCKED").
    virtual std::string_view skip_locked() const = 0;
    // One snapshot for all of a read's statements.
    virtual std::expected<void, std::string> begin_read() = 0;
    virtual std::expected<void, std::string> commit() = 0;
    virtual void rollback() = 0;
    virtual std::string_view dialect() const = 0;
    // Inside a write: waits until no other process changes the schema, so that
    // servers starting together migrate one after the other.
    virtual std::expected<void, std::string> lock_schema() = 0;
    // Whether the last failure was a deadlock or a serialization failure, after
    // which the unit of work may run again.
    virtual bool may_retry() const { return false; }
    // Whether the last failure was a user's row, reached out of order, that another
    // write held: the unit of work runs again, taking the users it reached first.
    virtual bool must_lock_in_order() const { return false; }
};

// "sqlite:PATH" or a path opens SQLite (WAL); "postgresql://..." or
// "postgres://..." opens PostgreSQL.
std::expected<std::unique_ptr<Connection>, std::string> open_connection(const std::string& location);
std::expected<std::unique_ptr<Connection>, std::string> open_sqlite(const std::string& path);
std::expected<std::unique_ptr<Connection>, std::string> open_postgres(const std::string& url);
// The connections of a Database: `size` of them on PostgreSQL; one on SQLite,
// whose single writer they would only queue behind.
std::expected<std::vector<std::unique_ptr<Connection>>, std::string> open_pool(const std::string& location,
                                                                               std::size_t size);

// Connections taken in turn by units of work.
class Database {
public:
    using Work = std::function<std::expected<void, std::string>(Connection&)>;

    explicit Database(std::unique_ptr<Connection> connection);
    explicit Database(std::vector<std::unique_ptr<Connection>> pool);

    // Runs `work` in one write transaction: committed when it succeeds, rolled
    // back when it fails.
    template <class T>
    std::expected<T, std::string> write(const std::function<std::expected<T, std::string>(Connection&)>& work)
    {
        return run<T>(Unit::write, work);
    }

    // The same beside other users' writes: `work` names the users whose rows
    // it changes to Connection::lock_user before it reads them.
    template <class T>
    std::expected<T, std::string> write_per_user(const std::function<std::expected<T, std::string>(Connection&)>& work)
    {
        return run<T>(Unit::write_per_user, work);
    }

    // A per-user write of one user's rows, which holds that user's row first.
    template <class T>
    std::expected<T, std::string> write_for_user(const std::string& user_id,
                                                 const std::function<std::expected<T, std::string>(Connection&)>& work)
    {
        return write_per_user<T>([&](Connection& connection) -> std::expected<T, std::string> {
            if (auto locked = connection.lock_user(user_id); !locked)
                return std::unexpected(locked.error());
            return work(connection);
        });
    }

    template <class T>
    std::expected<T, std::string> read(const std::function<std::expected<T, std::string>(Connection&)>& work)
    {
        return run<T>(Unit::read, work);
    }

    // Outside any transaction, for the statements that refuse to run in one
    // (SQLite's VACUUM INTO, which takes a snapshot of its own).
    template <class T>
    std::expected<T, std::string>
    without_transaction(const std::function<std::expected<T, std::string>(Connection&)>& work)
    {
        return run<T>(Unit::bare, work);
    }

    std::string_view dialect() const { return dialect_; }
    std::size_t pool_size() const { return pool_.size(); }

private:
    enum class Unit { write, write_per_user, read, bare };

    template <class T>
    std::expected<T, std::string> run(Unit unit, const std::function<std::expected<T, std::string>(Connection&)>& work)
    {
        std::optional<std::expected<T, std::string>> result;
        auto failure = transact(unit, [&](Connection& connection) -> std::expected<void, std::string> {
            result.emplace(work(connection));
            if (!*result)
                return std::unexpected(result->error());
            return {};
        });
        if (!failure)
            return std::unexpected(failure.error());
        return std::move(*result);
    }

    // One unit of work on a free connection, run again after a deadlock or to take
    // its users in order.
    std::expected<void, std::string> transact(Unit unit, const Work& work);
    std::expected<void, std::string> transact_once(Connection& connection, Unit unit, const Work& work);
    Connection& take();
    void give_back(Connection& connection);

    std::string dialect_;
    std::vector<std::unique_ptr<Connection>> pool_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<Connection*> free_;
};

// ?N placeholders as $N, outside quoted text.
std::string numbered_placeholders(std::string_view sql);

}  // namespace server_store
