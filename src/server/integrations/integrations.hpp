#pragma once
// The user's integrations: the catalogue with the user's connections, a
// connection started through the service's own sign-in page (its OAuth
// `state` bound to the user who started it, used once, for ten minutes) or made
// from a mailbox's credentials, and connections removed. What a connection
// holds (a token, a password) is sealed under the user's data key and never
// leaves the server again, not in a list and not in an error.
#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <string>

#include "http/client.hpp"
#include "server/auth/accounts.hpp"
#include "server/integrations/catalogue.hpp"
#include "server/router/pool.hpp"
#include "server/router/router.hpp"
#include "server/store/database.hpp"
#include "server/store/vault.hpp"
#include "server/workspace/workspace.hpp"

namespace server_integrations {

// A mailbox the user connected, its credentials unsealed, for the server's own reading of it.
struct ConnectedMailbox {
    std::string connection_id;
    std::string username;
    std::string password;
    std::string host;
    std::int64_t port = 993;
};
std::expected<std::vector<ConnectedMailbox>, std::string>
connected_mailboxes(server_store::Connection& connection, const server_store::Vault& vault, const std::string& user_id);

class Integrations {
public:
    Integrations(server_store::Database& database, const server_store::Vault& vault, server_auth::Accounts& accounts,
                 IntegrationSettings settings, std::function<void(const server_workspace::Notice&)> changed);

    ~Integrations();
    // Waits for the sign-ins being finished, whose answers go back through the runtime:
    // called while the runtime is still there.
    void shut_down();

    std::expected<void, std::string> prepare();
    void add_routes(server_router::Router& router);
    static std::expected<void, std::string> erase_user(server_store::Connection& connection,
                                                       const std::string& user_id);

private:
    using Request = server_router::Request;
    using Answer = server_router::Answer;
    using Captures = server_router::Captures;
    using Response = server_router::Response;

    boost::asio::awaitable<Answer> list(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> connect(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> credentials(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> disconnect(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> callback(const Request& request, const Captures& captures);

    // The code exchanged at the service's token endpoint and the connection stored: the page to show.
    Response finish_sign_in(const Provider& provider, const OAuthClient& client, const std::string& user_id,
                            const std::string& code);
    const OAuthClient* client_of(std::string_view provider) const;
    std::string return_address(std::string_view provider) const;
    // The user's lists read the catalogue again.
    void tell(const std::string& user_id);

    server_store::Database& database_;
    const server_store::Vault& vault_;
    server_auth::Accounts& accounts_;
    IntegrationSettings settings_;
    std::function<void(const server_workspace::Notice&)> changed_;
    std::shared_ptr<http::Client> client_;
    // A token endpoint may take its time (up to the client's time limit): the exchanges wait here,
    // never on a request thread.
    server_router::WorkPool exchanges_{2};
};

}  // namespace server_integrations
