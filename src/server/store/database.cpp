#include "server/store/database.hpp"

#include <charconv>

namespace server_store {

const std::string& Row::text(std::size_t column) const
{
    static const std::string none;
    const auto& value = columns.at(column);
    return value ? *value : none;
}

std::int64_t Row::integer(std::size_t column) const
{
    const auto& value = columns.at(column);
    std::int64_t number = 0;
    if (value)
        std::from_chars(value->data(), value->data() + value->size(), number);
    return number;
}

Database::Database(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection))
{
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
    bool quoted = false;
    for (char c : sql) {
        if (c == '\'')
            quoted = !quoted;
        out += (c == '?' && !quoted) ? '$' : c;
    }
    return out;
}

}  // namespace server_store
