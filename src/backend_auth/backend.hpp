#pragma once
// What every conversation with the maker's backend shares for the life of the
// process: the credential store that holds the session, the two HTTP clients,
// the installation's client id, the locks that make token refresh single-flight,
// the per-user caches that a change of user empties, and the hooks into other
// subsystems that a sign-out or an export needs.
//
// The session itself is never cached here: every request reads the credential
// store afresh.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "backend_auth/user_caches.hpp"
#include "http/client.hpp"
#include "platform/credentials/credential_store.hpp"

namespace backend_auth {

using FolderLookup = std::function<std::expected<std::filesystem::path, std::string>()>;

struct BackendHooks {
    // Stops the local MCP server and waits until it has stopped (the user's sign-out).
    std::function<void()> stop_mcp_server = [] {};
    // The user's Downloads and Documents folders for account exports.
    FolderLookup downloads_folder;
    FolderLookup documents_folder;
    // Today's date in the local time zone, "%Y-%m-%d".
    std::function<std::string()> local_date;
};

struct BackendConfig {
    std::string default_base_url;
    http::Settings shared_client = http::shared_client_settings();
    http::Settings streaming_client = http::streaming_client_settings();
};

// The built-in endpoint, or the address in ZINTRA_BACKEND_URL when that passes
// `validate_endpoint_override` (read once; tests point the program at a local
// backend this way).
const std::string& default_backend_base_url();

BackendConfig default_backend_config();

class Backend {
public:
    Backend(std::shared_ptr<platform::credentials::CredentialStore> store, BackendHooks hooks = {},
            BackendConfig config = default_backend_config());

    platform::credentials::CredentialStore& store() const { return *store_; }
    const BackendHooks& hooks() const { return hooks_; }
    // Every module that keeps something of the user's in memory registers here.
    UserCaches& user_caches() { return user_caches_; }
    const std::string& default_base_url() const { return config_.default_base_url; }

    // Built on first use and shared by every task; a client that cannot be built
    // stops the process.
    http::Client& shared_client();
    http::Client& streaming_client();

    // The installation's client id, fixed for the life of this object on first use.
    const std::string& client_id();

    // Held across a whole token renewal, network wait included, so that one
    // renewal runs at a time. Nothing on the main thread may take it.
    std::mutex& refresh_lock() { return refresh_lock_; }
    // Held only while the session's credential entries are checked and
    // written or deleted, never across a network exchange: a renewal stores
    // its result only while the session it renewed is still the stored one,
    // so a sign-in or sign-out meanwhile is never undone.
    std::mutex& session_lock() { return session_lock_; }

private:
    std::shared_ptr<platform::credentials::CredentialStore> store_;
    BackendHooks hooks_;
    UserCaches user_caches_;
    BackendConfig config_;
    std::once_flag shared_once_, streaming_once_, client_id_once_;
    std::shared_ptr<http::Client> shared_, streaming_;
    std::string client_id_;
    std::mutex refresh_lock_;
    std::mutex session_lock_;
};

}  // namespace backend_auth
