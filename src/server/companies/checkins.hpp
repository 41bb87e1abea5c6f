#pragma once
// The check-ins of a company's members: checking in and out, a member's own
// recent shifts, and for owners and managers the shift list, the recap of a
// period, the CSV export and amendments. Statuses and worked minutes are
// worked out on each read, in the company's time zone, from the entries'
// instants; the work summaries are sealed at rest.
#include <boost/asio/awaitable.hpp>

#include <functional>
#include <string>

#include "server/auth/accounts.hpp"
#include "server/companies/desk.hpp"
#include "server/router/router.hpp"
#include "server/store/database.hpp"
#include "server/store/vault.hpp"
#include "server/workspace/workspace.hpp"

namespace server_companies {

class Checkins {
public:
    Checkins(server_store::Database& database, const server_store::Vault& vault, server_auth::Accounts& accounts,
             std::function<void(const server_workspace::Notice&)> changed);

    void add_routes(server_router::Router& router);
    // For the account's export: each company the user has a membership of (whatever
    // its status), with the membership and the user's own check-ins in it.
    std::expected<json::Value, std::string> export_user(server_store::Connection& connection,
                                                        const std::string& user_id) const;

private:
    using Request = server_router::Request;
    using Answer = server_router::Answer;
    using Captures = server_router::Captures;

    boost::asio::awaitable<Answer> check_in(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> check_out(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> mine(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> list(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> recap(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> export_csv(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> amend(const Request& request, const Captures& captures);

    Desk desk_;
    const server_store::Vault& vault_;
};

// One CSV cell (RFC 4180): quoted when it holds a comma, a quote or a line break; a cell
// that a spreadsheet would run as a formula (starting "=", "+", "-", "@", a tab or a
// carriage return) is kept as text behind a leading apostrophe.
std::string csv_cell(std::string_view text);

}  // namespace server_companies
