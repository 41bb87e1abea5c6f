/*
 * Lends pooled connections to units of work and brackets each unit in a transaction. Work comes in
 * through transact, which borrows a connection, has transact_once begin, run and commit or roll
 * back, and then asks the connection whether a failed unit may run again. Threads share the free
 * list under the mutex, and the condition variable wakes one waiter when a connection comes back.
 * The opening functions pick the dialect from the prefix of the location.
 */
#include "server/store/database.hpp"

#include <algorithm>
#include <charconv>

namespace server_store {

const std::string& Row::text(std::size_t column) const
{
    // The result is a reference, so a null column needs an empty string that outlives the call.
    static const std::string none;
    const auto& value = columns.at(column);
    return value ? *value : none;
}

std::int64_t Row::integer(std::size_t column) const
{
    const auto& value = columns.at(column);
    std::int64_t number = 0;
    // Text that does not start with a number, or one too large for 64 bits, leaves the 0 in place;
    // "12ab" gives 12.
    if (value)
        std::from_chars(value->data(), value->data() + value->size(), number);
    return number;
}

namespace {

constexpr int attempts_after_deadlock = 3;
constexpr int reorders_at_most = 64;

std::vector<std::unique_ptr<Connection>> one(std::unique_ptr<Connection> connection)
{
    std::vector<std::unique_ptr<Connection>> pool;
    pool.push_back(std::move(connection));
    return pool;
}

}  // namespace

Database::Database(std::unique_ptr<Connection> connection)
    : Database(one(std::move(connection)))
{
}

// dialect_ is declared before pool_, so it is read before the vector is moved from. An empty pool
// throws at at(0).
Database::Database(std::vector<std::unique_ptr<Connection>> pool)
    : dialect_(pool.at(0)->dialect())
    , pool_(std::move(pool))
{
    for (auto& connection : pool_)
        free_.push_back(connection.get());
}

Connection& Database::take()
{
    std::unique_lock lock(mutex_);
    // Waits without a time limit, so work that starts a second unit on a pool of one waits for
    // itself forever.
    freed_.wait(lock, [this] { return !free_.empty(); });
    Connection* connection = free_.back();
    free_.pop_back();
    return *connection;
}

void Database::give_back(Connection& connection)
{
    {
        std::lock_guard lock(mutex_);
        free_.push_back(&connection);
    }
    freed_.notify_one();
}

std::expected<void, std::string> Database::transact(Unit unit, const Work& work)
{
    Connection& connection = take();
    struct GiveBack {
        Database& database;
        Connection& connection;
        ~GiveBack() { database.give_back(connection); }
    } give_back{*this, connection};
    // Runs with reordered users do not count as attempts. A deadlock allows three runs in all, the
    // first included; work must therefore bear being run more than once.
    for (int attempt = 1, reorders = 0;;) {
        auto done = transact_once(connection, unit, work);
        if (done)
            return done;
        // Each such run takes one user more before it starts, so a few suffice.
        if (connection.must_lock_in_order() && ++reorders <= reorders_at_most)
            continue;
        if (attempt == attempts_after_deadlock || !connection.may_retry())
            return done;
        ++attempt;
    }
}

std::expected<void, std::string> Database::transact_once(Connection& connection, Unit unit, const Work& work)
{
    if (unit == Unit::bare)
        return work(connection);
    auto begun = unit == Unit::write            ? connection.begin_write()
                 : unit == Unit::write_per_user ? connection.begin_write_per_user()
                                                : connection.begin_read();
    // A begin can fail after its transaction is open, as when PostgreSQL's BEGIN succeeds but the
    // lock after it does not.
    if (!begun) {
        connection.rollback();
        return begun;
    }
    auto done = work(connection);
    if (!done) {
        connection.rollback();
        return done;
    }
    if (auto committed = connection.commit(); !committed) {
        connection.rollback();
        return committed;
    }
    return {};
}

std::expected<std::vector<std::unique_ptr<Connection>>, std::string> open_pool(const std::string& location,
                                                                               std::size_t size)
{
    std::vector<std::unique_ptr<Connection>> pool;
    const bool postgres = location.starts_with("postgresql://") || location.starts_with("postgres://");
    for (std::size_t i = 0; i < (postgres ? std::max<std::size_t>(size, 1) : 1); ++i) {
        auto connection = open_connection(location);
        if (!connection)
            return std::unexpected(connection.error());
        pool.push_back(std::move(*connection));
    }
    return pool;
}

std::expected<std::unique_ptr<Connection>, std::string> open_connection(const std::string& location)
{
    if (location.starts_with("postgresql://") || location.starts_with("postgres://"))
        return open_postgres(location);
    std::string_view path = location;
    if (path.starts_with("sqlite:"))
        path.remove_prefix(7);
    return open_sqlite(std::string(path));
}

std::string numbered_placeholders(std::string_view sql)
{
    std::string out;
    out.reserve(sql.size());
    // A doubled quote inside a literal flips this twice and so changes nothing: "a = ?1 AND b =
    // 'it''s?'" becomes "a = $1 AND b = 'it''s?'".
    bool quoted = false;
    for (char c : sql) {
        if (c == '\'')
            quoted = !quoted;
        out += (c == '?' && !quoted) ? '$' : c;
    }
    return out;
}

}  // namespace server_store
