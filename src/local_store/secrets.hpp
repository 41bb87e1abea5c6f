#pragma once
// The program's entries in the credential store, all under the service
// "com.zintra.app". These are the only ways the rest of the program reads,
// writes and deletes its secrets.
#include "platform/credentials/credential_store.hpp"
#include "text/white_space.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace local_store {

using platform::credentials::CredentialStore;

// Entry names.
inline constexpr std::string_view backend_base_url_entry = "backend_base_url";
inline constexpr std::string_view backend_access_token_entry = "backend_access_token";
inline constexpr std::string_view backend_refresh_token_entry = "backend_refresh_token";
inline constexpr std::string_view backend_user_id_entry = "backend_user_id";
inline constexpr std::string_view backend_client_id_entry = "backend_client_id";
inline constexpr std::string_view mcp_server_token_entry = "mcp_server_token";
inline constexpr std::string_view local_vault_key_entry = "local_vault_key";

// The value exactly as stored (an empty text stays empty), std::nullopt when
// the entry does not exist; any other failure of the store is its message.
std::expected<std::optional<std::string>, std::string> read_secret(CredentialStore& store, std::string_view name);

// Stores the value with leading and trailing Unicode white space removed.
// A value that is then empty fails with "Secret value is empty" before the
// store is touched.
std::expected<void, std::string> write_secret(CredentialStore& store, std::string_view name, std::string_view value);

// Deletes the entry; a missing entry is no failure.
std::expected<void, std::string> delete_secret(CredentialStore& store, std::string_view name);

// "local_vault_key" when no user is signed in, else "local_vault_key.<user id>"
// with the id exactly as stored.
std::expected<std::string, std::string> local_vault_key_name(CredentialStore& store);

// Removes every character with the Unicode White_Space property from both ends.
inline std::string_view trim_unicode_white_space(std::string_view value) { return text::trim_white_space(value); }

}  // namespace local_store
