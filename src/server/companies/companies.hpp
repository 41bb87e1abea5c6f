#pragma once
// Companies, their teams and members, and the invitations to join them: the
// /v1/companies endpoints other than the check-ins.
//
// Whoever creates a company is its owner. Owners and managers change it,
// invite people (who need an account on this server) and manage members and
// teams; a plain member reads the company and its teams; anyone else finds
// nothing. An invitation is an `invited` member row, listed among the invited
// person's invitations and announced with a `company_invite` notification.
#include <boost/asio/awaitable.hpp>

#include <functional>
#include <string>

#include "server/auth/accounts.hpp"
#include "server/companies/desk.hpp"
#include "server/router/router.hpp"
#include "server/store/database.hpp"
#include "server/workspace/workspace.hpp"

namespace server_companies {

class Companies {
public:
    Companies(server_store::Database& database, server_auth::Accounts& accounts, server_workspace::Workspace& workspace,
              std::function<void(const server_workspace::Notice&)> changed);

    // Creates the company tables when missing.
    std::expected<void, std::string> prepare();
    void add_routes(server_router::Router& router);
    // Inside an account's deletion: the companies it alone owns go whole; elsewhere its
    // memberships and their check-ins go.
    static std::expected<void, std::string> erase_user(server_store::Connection& connection,
                                                       const std::string& user_id);

private:
    using Request = server_router::Request;
    using Answer = server_router::Answer;
    using Captures = server_router::Captures;
    using Outcome = server_router::Outcome;

    boost::asio::awaitable<Answer> list(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> create(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> get(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> update(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> remove(const Request& request, const Captures& captures);

    boost::asio::awaitable<Answer> teams(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> add_team(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> rename_team(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> remove_team(const Request& request, const Captures& captures);

    boost::asio::awaitable<Answer> members(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> invite(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> change_member(const Request& request, const Captures& captures);

    boost::asio::awaitable<Answer> my_invites(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> respond(const Request& request, const Captures& captures);

    // The invitation among the invited person's notifications, once the invitation has committed.
    void announce(const Member& invited, const std::string& company_name, const std::string& inviter);

    Desk desk_;
    server_workspace::Workspace& workspace_;
};

}  // namespace server_companies
