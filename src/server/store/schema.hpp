#pragma once
// The server's tables, one SQL text for both dialects, brought up to date
// when the server starts.
#include <expected>
#include <string>

#include "server/store/database.hpp"

namespace server_store {

std::expected<void, std::string> migrate(Database& database);

}  // namespace server_store
