/*
 * Reads users' wrapped data keys from their rows and has the vault open them or wrap them anew.
 */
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

std::expected<void, std::string> rewrap_user_keys(Connection& connection, const Vault& vault)
{
    auto rows = TRY(connection.query("SELECT id, dek_wrapped FROM users", {}));
    // Stops at the first key that fails. Whether the updates before it stay is up to the
    // transaction the caller opened around this.
    for (const Row& row : rows) {
        auto rewrapped = TRY(vault.rewrap(row.text(1), row.text(0)));
        TRY(connection.execute("UPDATE users SET dek_wrapped = ?2 WHERE id = ?1", {row.text(0), rewrapped}));
    }
    return {};
}

}  // namespace server_store
