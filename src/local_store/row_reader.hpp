#pragma once
// Queries of the store read into plain values and aggregates: each column is
// read strictly as the kind its field asks for, and the first column that does
// not hold that kind fails the query.
#include "sqlite/connection.hpp"
#include "sqlite/statement.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace local_store::rows {

template <class T>
std::expected<T, std::string> read_column(const sqlite::Statement& row, int index) = delete;

template <>
inline std::expected<std::string, std::string> read_column(const sqlite::Statement& row, int index)
{
    return row.text(index);
}

template <>
inline std::expected<std::int64_t, std::string> read_column(const sqlite::Statement& row, int index)
{
    return row.integer(index);
}

template <>
inline std::expected<bool, std::string> read_column(const sqlite::Statement& row, int index)
{
    return row.boolean(index);
}

namespace detail {

template <class Row, class... Columns, std::size_t... Index>
std::expected<Row, std::string> read_row(const sqlite::Statement& row, std::index_sequence<Index...>)
{
    std::tuple<std::expected<Columns, std::string>...> columns{read_column<Columns>(row, int(Index))...};
    std::optional<std::string> error;
    auto keep_first_error = [&](const auto& column) {
        if (!error && !column)
            error = column.error();
    };
    (keep_first_error(std::get<Index>(columns)), ...);
    if (error)
        return std::unexpected(std::move(*error));
    return Row{std::move(*std::get<Index>(columns))...};
}

template <class... Params>
std::expected<sqlite::Statement, std::string> prepare_bound(sqlite::Connection& connection, std::string_view sql,
                                                            const Params&... params)
{
    auto statement = connection.prepare(sql);
    if (!statement)
        return std::unexpected(statement.error());
    if (auto bound = statement->bind_all(params...); !bound)
        return std::unexpected(bound.error());
    return statement;
}

}  // namespace detail

// The current row's first columns, in order, as the fields of `Row` (or as
// `Row` itself when it is the one column).
template <class Row, class... Columns>
std::expected<Row, std::string> read_row(const sqlite::Statement& row)
{
    return detail::read_row<Row, Columns...>(row, std::index_sequence_for<Columns...>{});
}

// The first row of the query; nullopt when it yields none.
template <class Row, class... Columns, class... Params>
std::expected<std::optional<Row>, std::string> select_first(sqlite::Connection& connection, std::string_view sql,
                                                            const Params&... params)
{
    auto statement = detail::prepare_bound(connection, sql, params...);
    if (!statement)
        return std::unexpected(statement.error());
    auto found = statement->step();
    if (!found)
        return std::unexpected(found.error());
    if (!*found)
        return std::optional<Row>{};
    auto row = read_row<Row, Columns...>(*statement);
    if (!row)
        return std::unexpected(row.error());
    return std::optional<Row>(std::move(*row));
}

// Every row of the query, stopping at the first that fails.
template <class Row, class... Columns, class... Params>
std::expected<std::vector<Row>, std::string> select_all(sqlite::Connection& connection, std::string_view sql,
                                                        const Params&... params)
{
    auto statement = detail::prepare_bound(connection, sql, params...);
    if (!statement)
        return std::unexpected(statement.error());
    std::vector<Row> rows;
    for (;;) {
        auto more = statement->step();
        if (!more)
            return std::unexpected(more.error());
        if (!*more)
            return rows;
        auto row = read_row<Row, Columns...>(*statement);
        if (!row)
            return std::unexpected(row.error());
        rows.push_back(std::move(*row));
    }
}

}  // namespace local_store::rows
