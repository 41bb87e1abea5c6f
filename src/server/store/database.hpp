#pragma once
// One small dialect layer: the server's SQL is one text for SQLite and
// PostgreSQL (parameters written ?1, ?2, ...; the PostgreSQL dialect rewrites
// them to $1, $2, ...), and every value crosses as text, a 64-bit integer or null.
//
// A Database is used by many request handlers at once; each unit of work runs
// in `write` (a transaction that takes the write lock at its start, so that its
// reads still hold at commit) or `read`.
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
    virtual std::expected<void, std::string> begin_write() = 0;
    virtual std::expected<void, std::string> commit() = 0;
    virtual void rollback() = 0;
    virtual std::string_view dialect() const = 0;
    // Inside a write: waits until no other process changes the schema, so that
    // servers starting together migrate one after the other.
    virtual std::expected<void, std::string> lock_schema() = 0;
};

// "sqlite:PATH" or a path opens SQLite (WAL); "postgresql://..." or
// "postgres://..." opens PostgreSQL.
std::expected<std::unique_ptr<Connection>, std::string> open_connection(const std::string& location);
std::expected<std::unique_ptr<Connection>, std::string> open_sqlite(const std::string& path);
std::expected<std::unique_ptr<Connection>, std::string> open_postgres(const std::string& url);

// Connections taken in turn by units of work.
class Database {
public:
    explicit Database(std::unique_ptr<Connection> connection);

    // Runs `work` in one write transaction: committed when it succeeds, rolled
    // back when it fails.
    template <class T>
    std::expected<T, std::string> write(const std::function<std::expected<T, std::string>(Connection&)>& work)
    {
        std::lock_guard lock(mutex_);
        if (auto begun = connection_->begin_write(); !begun)
            return std::unexpected(begun.error());
        auto result = work(*connection_);
        if (!result) {
            connection_->rollback();
            return result;
        }
        if (auto committed = connection_->commit(); !committed) {
            connection_->rollback();
            return std::unexpected(committed.error());
        }
        return result;
    }

    template <class T>
    std::expected<T, std::string> read(const std::function<std::expected<T, std::string>(Connection&)>& work)
    {
        std::lock_guard lock(mutex_);
        return work(*connection_);
    }

    std::string_view dialect() const { return connection_->dialect(); }

private:
    std::mutex mutex_;
    std::unique_ptr<Connection> connection_;
};

// ?N placeholders as $N, outside quoted text.
std::string numbered_placeholders(std::string_view sql);

}  // namespace server_store
