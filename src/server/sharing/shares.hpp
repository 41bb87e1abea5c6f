#pragma once
// Sharing tasks, notes and folders with other accounts of this server: the
// /v1/shares endpoints, and the workspace's view of what each user reaches
// through the shares they accepted.
//
// A share starts pending, with an invitation among the recipient's
// notifications; once accepted, the owner's records it covers appear in the
// recipient's lists with their share fields, and the recipient's writes to
// them land in the owner's store (an editor's; a viewer's are refused). Every
// change of a share tells the recipient at once to read the collections again.
#include <functional>
#include <string>

#include "server/auth/accounts.hpp"
#include "server/router/router.hpp"
#include "server/store/database.hpp"
#include "server/store/vault.hpp"
#include "server/workspace/shared_access.hpp"
#include "server/workspace/workspace.hpp"

namespace server_sharing {

class Shares final : public server_workspace::SharedAccess {
public:
    Shares(server_store::Database& database, const server_store::Vault& vault, server_auth::Accounts& accounts,
           std::function<void(const server_workspace::Notice&)> changed);

    // Creates the share tables when missing.
    std::expected<void, std::string> prepare();
    void add_routes(server_router::Router& router);
    // Inside an account's deletion: every share it made or was given.
    std::expected<void, std::string> erase_user(server_store::Connection& connection, const std::string& user_id);

    std::expected<std::vector<server_workspace::SharedRecord>, std::string>
    shared_with(server_store::Connection& connection, const std::string& viewer,
                const std::string& collection) override;
    std::expected<std::map<std::string, json::Value>, std::string> shared_roots(server_store::Connection& connection,
                                                                                const std::string& owner,
                                                                                const std::string& collection) override;
    std::expected<std::optional<server_workspace::Grant>, std::string>
    reach(server_store::Connection& connection, const std::string& user, const std::string& collection,
          const std::string& id, const std::string* record) override;
    std::expected<std::vector<std::string>, std::string> viewers(server_store::Connection& connection,
                                                                 const std::string& owner,
                                                                 const std::string& collection, const std::string& id,
                                                                 const std::string* record) override;
    std::vector<std::pair<std::string, std::string>> placed_by(const std::string& collection,
                                                               const json::Value& record) override;
    std::expected<bool, std::string> leave(server_store::Connection& connection, const std::string& user,
                                           const std::string& collection, const std::string& id) override;

    struct Share;

private:
    using Request = server_router::Request;
    using Answer = server_router::Answer;
    using Captures = server_router::Captures;

    boost::asio::awaitable<Answer> create(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> list(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> set_role(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> remove(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> respond(const Request& request, const Captures& captures);

    // Runs `change` on a share the user is a party of (else 404) in one write, and
    // tells both parties when it succeeds.
    using Change = std::function<server_router::Outcome(server_store::Connection&, Share&)>;
    server_router::Outcome change_share(const server_auth::Principal& principal, const std::string& share_id,
                                        const Change& change);

    // What the recipient sees changed: every collection the share reaches is read again.
    void tell_recipient(const Share& share);
    // The owner's other devices learn that the root's `sharedWith` changed.
    void tell_owner(const Share& share);

    server_store::Database& database_;
    const server_store::Vault& vault_;
    server_auth::Accounts& accounts_;
    std::function<void(const server_workspace::Notice&)> changed_;
};

}  // namespace server_sharing
