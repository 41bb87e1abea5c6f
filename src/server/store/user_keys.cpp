#include "server/store/user_keys.hpp"

#include "result/try.hpp"

namespace server_store {

std::expected<Key, std::string> user_data_key(Connection& connection, const Vault& vault, const std::string& user_id)
{
    auto rows = TRY(connection.query("SELECT dek_wrapped FROM users WHERE id = ?1", {user_id}));
    if (rows.empty())
        return std::unexpected("the account no longer exists");
    return vault.unwrap(rows[0].text(0), user_id);
}

}  // namespace server_store
