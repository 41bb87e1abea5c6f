// The PostgreSQL dialect over libpq: parameters and results cross as text, so
// that rows read the same as SQLite's.
//
// Several server processes share the database, so the write lock SQLite's
// BEGIN IMMEDIATE gives is an advisory lock here: every write takes it, shared
// by the per-user writes (which then hold the rows of their users) and
// exclusive for all others, so that their reads still hold at commit whatever
// another process does meanwhile.
//
// A per-user write waits for a user's row only when the user comes after every
// user it already holds (in the order of their ids): then no two writes can each
// wait for the other, whichever users they reach and in whatever order, so none
// deadlocks. A user that comes earlier is taken only if free; if not, the write
// runs again, taking all the users it had reached first, in order.
#include <libpq-fe.h>

#include <set>
#include <utility>

#include "server/store/database.hpp"

namespace server_store {
namespace {

class PostgresConnection final : public Connection {
public:
    explicit PostgresConnection(PGconn* connection)
        : connection_(connection, PQfinish)
    {
    }

    std::expected<Rows, std::string> query(std::string_view sql, const Params& params) override
    {
        auto result = run(sql, params);
        if (!result)
            return std::unexpected(result.error());
        PGresult* raw = result->get();
        Rows rows;
        for (int row = 0, count = PQntuples(raw); row < count; ++row) {
            Row read;
            for (int column = 0, columns = PQnfields(raw); column < columns; ++column) {
                if (PQgetisnull(raw, row, column))
                    read.columns.emplace_back();
                else
                    read.columns.emplace_back(std::string(PQgetvalue(raw, row, column),
                                                          static_cast<std::size_t>(PQgetlength(raw, row, column))));
            }
            rows.push_back(std::move(read));
        }
        return rows;
    }

    std::expected<std::int64_t, std::string> execute(std::string_view sql, const Params& params) override
    {
        auto result = run(sql, params);
        if (!result)
            return std::unexpected(result.error());
        const char* changed = PQcmdTuples(result->get());
        return changed && *changed ? std::stoll(changed) : 0;
    }

    std::expected<void, std::string> begin_write() override
    {
        first_users_.clear();
        if (auto begun = begin("BEGIN"); !begun)
            return begun;
        return simple(write_lock_exclusive);
    }
    std::expected<void, std::string> begin_write_per_user() override
    {
        if (auto begun = begin("BEGIN"); !begun)
            return begun;
        if (auto locked = simple(write_lock_shared); !locked)
            return locked;
        // The users the last attempt reached, taken in order before it runs again.
        for (const std::string& user_id : std::exchange(first_users_, {}))
            if (auto locked = lock_user(user_id); !locked)
                return locked;
        return {};
    }
    std::expected<void, std::string> lock_user(const std::string& user_id) override
    {
        if (held_users_.contains(user_id))
            return {};
        const bool in_order = held_users_.empty() || user_id > *held_users_.rbegin();
        auto result = run(in_order ? "SELECT id FROM users WHERE id = ?1 FOR UPDATE"
                                   : "SELECT id FROM users WHERE id = ?1 FOR UPDATE NOWAIT",
                          {user_id});
        if (!result) {
            if (!in_order && last_state_ == "55P03") {  // held by another write
                first_users_ = held_users_;
                first_users_.insert(user_id);
            }
            return std::unexpected(result.error());
        }
        held_users_.insert(user_id);
        return {};
    }
    bool must_lock_in_order() const override { return !first_users_.empty(); }
    std::string_view skip_locked() const override { return " FOR UPDATE SKIP LOCKED"; }
    // A page of changes and the head it names come from one snapshot.
    std::expected<void, std::string> begin_read() override
    {
        first_users_.clear();
        return begin("BEGIN ISOLATION LEVEL REPEATABLE READ");
    }
    bool may_retry() const override { return retry_; }
    std::expected<void, std::string> commit() override { return simple("COMMIT"); }
    void rollback() override
    {
        if (PQtransactionStatus(connection_.get()) != PQTRANS_IDLE)
            (void)simple("ROLLBACK");
    }
    std::string_view dialect() const override { return "postgresql"; }
    std::expected<void, std::string> lock_schema() override { return simple("SELECT pg_advisory_xact_lock(7310052)"); }

private:
    static constexpr std::string_view write_lock_exclusive = "SELECT pg_advisory_xact_lock(7310053)";
    static constexpr std::string_view write_lock_shared = "SELECT pg_advisory_xact_lock_shared(7310053)";

    using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

    std::expected<Result, std::string> run(std::string_view sql, const Params& params)
    {
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (std::holds_alternative<std::int64_t>(params[i]))
                texts[i] = std::to_string(std::get<std::int64_t>(params[i]));
            else if (std::holds_alternative<std::string>(params[i]))
                texts[i] = std::get<std::string>(params[i]);
            else
                continue;
            values[i] = texts[i].c_str();
        }
        const std::string text = numbered_placeholders(sql);
        Result result(PQexecParams(connection_.get(), text.c_str(), static_cast<int>(values.size()), nullptr,
                                   values.data(), nullptr, nullptr, 0),
                      PQclear);
        auto status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
            last_state_ = state ? state : "";
            // 40P01 a deadlock, 40001 a serialization failure: the transaction may simply run again.
            retry_ = last_state_ == "40P01" || last_state_ == "40001";
            return std::unexpected(std::string(PQresultErrorMessage(result.get())));
        }
        return result;
    }

    // A unit of work's first statement; a connection the database dropped (a
    // restart, say) is made again here, between units of work, never inside one.
    std::expected<void, std::string> begin(std::string_view sql)
    {
        retry_ = false;
        held_users_.clear();
        if (PQstatus(connection_.get()) == CONNECTION_BAD)
            PQreset(connection_.get());
        return simple(sql);
    }

    std::expected<void, std::string> simple(std::string_view sql)
    {
        auto result = run(sql, {});
        if (!result)
            return std::unexpected(result.error());
        return {};
    }

    std::unique_ptr<PGconn, void (*)(PGconn*)> connection_;
    bool retry_ = false;
    std::string last_state_;
    // The users whose rows this transaction holds, and those the next attempt takes first.
    std::set<std::string> held_users_;
    std::set<std::string> first_users_;
};

}  // namespace

std::expected<std::unique_ptr<Connection>, std::string> open_postgres(const std::string& url)
{
    PGconn* connection = PQconnectdb(url.c_str());
    if (PQstatus(connection) != CONNECTION_OK) {
        std::string error = PQerrorMessage(connection);
        PQfinish(connection);
        return std::unexpected("cannot connect to PostgreSQL: " + error);
    }
    // Notices (a table that already exists) are not errors.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    return std::make_unique<PostgresConnection>(connection);
}

}  // namespace server_store
