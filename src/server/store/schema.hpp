#pragma once
// The server's tables, one SQL text for both dialects, brought up to date
// when the server starts.
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "server/store/database.hpp"

namespace server_store {

std::expected<void, std::string> migrate(Database& database);

// The tables of one feature, each statement "CREATE TABLE IF NOT EXISTS ..." (or an
// index likewise), made in one write under the schema lock when the server starts.
std::expected<void, std::string> create_missing(Database& database, std::span<const std::string_view> statements);

}  // namespace server_store
