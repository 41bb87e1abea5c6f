#pragma once
// A user's data key, unwrapped from the users row.
#include <expected>
#include <string>

#include "server/store/database.hpp"
#include "server/store/vault.hpp"

namespace server_store {

std::expected<Key, std::string> user_data_key(Connection& connection, const Vault& vault, const std::string& user_id);

// Every user's data key wrapped anew under the vault's current key (a key rotation).
std::expected<void, std::string> rewrap_user_keys(Connection& connection, const Vault& vault);

}  // namespace server_store
