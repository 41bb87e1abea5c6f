#pragma once
// What the MCP server keeps outside a running instance: its settings (on or
// off, and the port), the access token every client presents, and the status
// the front end's settings page shows.
//
// The settings are device-local: stored encrypted in the user's store like any
// object, but never given an outbox row or a dirty mark, so they never leave
// this device.
#include "local_store/user_store.hpp"
#include "platform/credentials/credential_store.hpp"
#include "records/mcp.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace mcp_server {

inline constexpr std::string_view settings_collection = "mcpServer";
inline constexpr std::string_view settings_object_id = "config";
inline constexpr std::uint16_t default_port = 7377;

// The stored settings; none when nothing is stored.
std::expected<std::optional<records::McpConfig>, std::string> read_settings(local_store::UserStore& store);
std::expected<void, std::string> write_settings(local_store::UserStore& store, const records::McpConfig& settings);

// 32 bytes from the operating system's random source as unpadded URL-safe
// Base64 (43 characters); a source that fails is an error, never a weaker token.
std::expected<std::string, std::string> new_access_token();

// The stored token, trimmed; a new one is made and stored when none is usable.
std::expected<std::string, std::string> load_or_create_token(platform::credentials::CredentialStore& credentials);
// Always a new token, stored in place of the old one (which stays when the write fails).
std::expected<std::string, std::string> regenerate_token(platform::credentials::CredentialStore& credentials);

// "http://127.0.0.1:{port}/mcp".
std::string endpoint_url(std::uint16_t port);

// What the running server (if any) reports, for the status.
struct RuntimeView {
    bool running = false;
    std::optional<std::uint16_t> bound_port;
    std::optional<std::string> last_error;
};

std::expected<records::McpStatus, std::string> build_status(local_store::UserStore& store,
                                                            platform::credentials::CredentialStore& credentials,
                                                            const RuntimeView& runtime);

}  // namespace mcp_server
