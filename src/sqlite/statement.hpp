#pragma once
// A prepared statement with parameters bound by position (?1, ?2, ...) and
// strict column reads: a column must hold the storage class asked for, so a
// damaged row is an error rather than a silently converted value.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sqlite/connection_state.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

// Bytes bound as a BLOB (an empty one is a BLOB of no bytes, never NULL).
struct Bytes {
    std::string_view bytes;
};

class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Binds the values to ?1, ?2, ... in order. The number of values must equal
    // the number of parameters of the statement.
    template <class... Values>
    std::expected<void, std::string> bind_all(const Values&... values)
    {
        if (static_cast<int>(sizeof...(Values)) != parameter_count())
            return std::unexpected(parameter_count_error(sizeof...(Values)));
        int index = 0;
        std::expected<void, std::string> result;
        ((result ? (result = bind(++index, values), 0) : 0), ...);
        return result;
    }

    std::expected<void, std::string> bind(int index, std::string_view text);
    std::expected<void, std::string> bind(int index, const std::string& text)
    {
        return bind(index, std::string_view(text));
    }
    std::expected<void, std::string> bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    std::expected<void, std::string> bind(int index, std::int64_t value);
    std::expected<void, std::string> bind(int index, int value) { return bind(index, std::int64_t{value}); }
    std::expected<void, std::string> bind(int index, bool value) { return bind(index, std::int64_t{value ? 1 : 0}); }
    std::expected<void, std::string> bind(int index, const std::optional<std::string>& text);
    std::expected<void, std::string> bind(int index, std::nullopt_t);
    std::expected<void, std::string> bind(int index, Bytes value);

    // true when a row is ready, false when the statement has finished.
    std::expected<bool, std::string> step();

    // Runs the statement to completion, ignoring any rows.
    std::expected<void, std::string> run();

    // Rewinds the statement so that it can run again with new bindings.
    void reset();

    std::expected<std::string, std::string> text(int column) const;
    std::expected<std::optional<std::string>, std::string> optional_text(int column) const;
    // The bytes of a TEXT column without copying; valid until the next step.
    std::expected<std::string_view, std::string> text_view(int column) const;
    // The bytes of a BLOB column without copying; valid until the next step.
    std::expected<std::string_view, std::string> blob_view(int column) const;
    std::expected<std::int64_t, std::string> integer(int column) const;
    std::expected<bool, std::string> boolean(int column) const;

    int parameter_count() const;

private:
    friend class Connection;
    // The connection's state takes the statement back at the end, into
    // `entry` when it keeps it, and makes the statement's commits durable.
    Statement(sqlite3* db, sqlite3_stmt* statement, std::shared_ptr<ConnectionState> state,
              StatementCache::Entry* entry)
        : db_(db)
        , statement_(statement)
        , state_(std::move(state))
        , entry_(entry)
    {
    }
    void release();
    std::string parameter_count_error(std::size_t given) const;
    std::string column_type_error(int column, const char* wanted) const;
    // The bytes of a column holding the storage class `type`, without copying.
    std::expected<std::string_view, std::string> column_bytes(int column, int type, const char* wanted) const;
    std::expected<void, std::string> check(int rc) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    std::shared_ptr<ConnectionState> state_;
    StatementCache::Entry* entry_ = nullptr;
};

}  // namespace sqlite
