#pragma once
// The account endpoints (register, login, refresh, me, change-password,
// change-email, change-profile, delete-account, export) and the check of a
// request's bearer token.
//
// A session is one signed-in device. Access tokens live 15 minutes; a refresh
// token 30 days idle (renewed on each rotation), its session 180 days at most.
// Every refresh rotates the pair. A used refresh token presented again within
// 60 s, while its successor is still unused, gets that same successor again (an
// answer lost on the way must not sign the device out); any other reuse means
// the token was copied, and the whole session is revoked.

#include <memory>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/auth/rate_limit.hpp"
#include "server/auth/token_cache.hpp"
#include "server/router/pool.hpp"
#include "server/router/router.hpp"
#include "server/store/database.hpp"
#include "server/store/vault.hpp"
#include "json/value.hpp"

namespace server_auth {

struct AccountHooks {
    // A session was revoked: its sockets close.
    std::function<void(const std::string& session_id)> session_revoked = [](const std::string&) {};
    // The user's workspace for the export: {collection: [records]}.
    std::function<std::expected<json::Value, std::string>(server_store::Connection&, const std::string& user_id)>
        export_workspace = [](server_store::Connection&, const std::string&) { return json::Value::object(); };
    // The user's companies for the export: [{company, membership, checkins}].
    std::function<std::expected<json::Value, std::string>(server_store::Connection&, const std::string& user_id)>
        export_companies = [](server_store::Connection&, const std::string&) { return json::Value::array(); };
    // The rows other modules keep for the user, removed inside the account's own
    // deletion: the account goes with all of them or with none.
    std::function<std::expected<void, std::string>(server_store::Connection&, const std::string& user_id)>
        erase_user_rows =
            [](server_store::Connection&, const std::string&) -> std::expected<void, std::string> { return {}; };
    // The deletion has committed: what lives outside the database (files) may go.
    std::function<void(const std::string& user_id)> user_erased = [](const std::string&) {};
};

// One account as the server's operator sees it.
struct UserSummary {
    std::string id;
    std::string email;
    std::optional<std::string> display_name;
    std::int64_t created_at = 0;
    bool disabled = false;
    std::int64_t live_sessions = 0;
};

struct Lifetimes {
    std::int64_t access_ms = 15 * 60 * 1000;
    std::int64_t refresh_idle_ms = 30LL * 24 * 3600 * 1000;
    std::int64_t session_absolute_ms = 180LL * 24 * 3600 * 1000;
    std::int64_t reuse_grace_ms = 60 * 1000;
};

class Accounts {
public:
    Accounts(server_store::Database& database, const server_store::Vault& vault, AccountHooks hooks,
             Lifetimes lifetimes = {});
    ~Accounts();

    // Makes the table of disabled accounts when it is missing.
    std::expected<void, std::string> prepare();

    void add_routes(server_router::Router& router);

    // Waits for the passwords being hashed, whose answers go back to the runtime:
    // called while the runtime is still there.
    void shut_down();

    // The operator's commands (zintra-server admin), by e-mail address. A running
    // server of another process notices a revoked session within the 30 s its
    // access tokens are cached.
    std::expected<std::string, std::string> add_user(std::string_view email, std::string_view password,
                                                     std::optional<std::string> display_name);
    std::expected<std::vector<UserSummary>, std::string> list_users();
    // The new password holds from now on and every session of the account ends.
    std::expected<void, std::string> reset_password(std::string_view email, std::string_view password);
    // A disabled account cannot sign in, and its sessions end; its data stays.
    std::expected<void, std::string> set_disabled(std::string_view email, bool disabled);
    // As the account's own deletion: every record goes and the data key is destroyed.
    std::expected<void, std::string> delete_user(std::string_view email);
    // The pairs kept for a lost refresh answer, sealed anew under the vault's current key.
    std::expected<void, std::string> reseal_successors(server_store::Connection& connection);

    // The session of the request's bearer token, or the 401 to answer.
    std::expected<Principal, server_router::Response> authenticate(const server_router::Request& request);
    // A session another server process revoked: its tokens leave this process's cache.
    void forget_session(const std::string& session_id) { access_tokens_.forget_session(session_id); }

private:
    using Request = server_router::Request;
    using Answer = server_router::Answer;
    using Captures = server_router::Captures;

    boost::asio::awaitable<Answer> register_account(const Request& request);
    boost::asio::awaitable<Answer> login(const Request& request);
    boost::asio::awaitable<Answer> refresh(const Request& request);
    boost::asio::awaitable<Answer> me(const Request& request);
    boost::asio::awaitable<Answer> change_password(const Request& request);
    boost::asio::awaitable<Answer> change_email(const Request& request);
    boost::asio::awaitable<Answer> change_profile(const Request& request);
    boost::asio::awaitable<Answer> delete_account(const Request& request);
    boost::asio::awaitable<Answer> export_account(const Request& request);

    // Hashing and verification run on their own small pool, so that a burst of
    // sign-ins never stalls the request threads.
    boost::asio::awaitable<std::expected<std::string, std::string>> hash_off_thread(std::string password);
    boost::asio::awaitable<bool> verify_off_thread(std::string hash, std::string password);
    boost::asio::awaitable<void> verify_nothing_off_thread(std::string password);

    // The signed-in user's password check for the commands that need it: none,
    // or the 403 to answer.
    boost::asio::awaitable<std::optional<server_router::Response>> confirm_password(const Principal& principal,
                                                                                    const std::string& password);
    // A revoked session's tokens leave the cache, and its sockets close.
    void session_revoked(const std::string& session_id);
    std::expected<std::string, std::string> user_by_email(std::string_view email);
    // Removes the user and every row kept for them, then lets the sessions and files go.
    std::expected<void, std::string> erase_user(const std::string& user_id);
    // Ends every session of the user, for `reason`, inside the caller's write.
    std::expected<std::vector<std::string>, std::string> revoke_all_sessions(server_store::Connection& connection,
                                                                             const std::string& user_id,
                                                                             std::string_view reason, std::int64_t now);

    server_store::Database& database_;
    const server_store::Vault& vault_;
    AccountHooks hooks_;
    Lifetimes lifetimes_;
    TokenCache access_tokens_;
    server_router::WorkPool hashers_{4};
    RateLimit login_failures_per_email_{5, std::chrono::minutes(15)};
    RateLimit logins_per_address_{20, std::chrono::minutes(1)};
    RateLimit registrations_per_address_{5, std::chrono::hours(1)};
    RateLimit refreshes_per_session_{30, std::chrono::minutes(1)};
};

}  // namespace server_auth
