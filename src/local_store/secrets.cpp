/*
 * Passes secrets to and from the credential store under one fixed service name, and derives the
 * vault key's entry name from the stored user id.
 */
#include "local_store/secrets.hpp"

#include "text/white_space.hpp"

namespace local_store {
using platform::credentials::app_service;

std::expected<std::optional<std::string>, std::string> read_secret(CredentialStore& store, std::string_view name)
{
    return store.get(app_service, name);
}

std::expected<void, std::string> write_secret(CredentialStore& store, std::string_view name, std::string_view value)
{
    std::string_view trimmed = text::trim_white_space(value);
    if (trimmed.empty())
        return std::unexpected(std::string("Secret value is empty"));
    return store.set(app_service, name, trimmed);
}

std::expected<void, std::string> delete_secret(CredentialStore& store, std::string_view name)
{
    return store.remove(app_service, name);
}

std::expected<std::string, std::string> local_vault_key_name(CredentialStore& store)
{
    auto user_id = read_secret(store, backend_user_id_entry);
    // A failed read must not pass for a missing id, or a signed-in user would get the name used
    // without one.
    if (!user_id)
        return std::unexpected(user_id.error());
    if (!*user_id)
        return std::string(local_vault_key_entry);
    // The first star opens the expected, the second the optional; id "42" gives
    // "local_vault_key.42".
    return std::string(local_vault_key_entry) + "." + **user_id;
}

}  // namespace local_store
