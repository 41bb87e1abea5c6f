#pragma once
// What every company endpoint does around its own work: the caller signed in,
// one unit of work that finds the caller's seat in the company first (a
// non-member learns nothing, not even that the company exists; a plain member
// is refused a manager's act), and the notices the work named sent once it
// has committed. Also the readers of the bodies' optional texts.
#include <boost/asio/awaitable.hpp>

#include <functional>
#include <string>
#include <vector>

#include "server/auth/accounts.hpp"
#include "server/companies/company_rows.hpp"
#include "server/router/router.hpp"
#include "server/store/database.hpp"
#include "server/workspace/workspace.hpp"

namespace server_companies {

// The notices a unit of work sends after its commit: one collection name to a set of users.
class Notices {
public:
    void tell(const std::vector<std::string>& users, const std::string& collection, const std::string& company_id);
    const std::vector<server_workspace::Notice>& all() const { return notices_; }

private:
    std::vector<server_workspace::Notice> notices_;
};

enum class Right { member, manager };

class Desk {
public:
    using Outcome = server_router::Outcome;
    using Work = std::function<Outcome(Connection&, const std::string& user_id, Notices&)>;
    using SeatWork = std::function<Outcome(Connection&, const Seat&, Notices&)>;

    Desk(server_store::Database& database, server_auth::Accounts& accounts,
         std::function<void(const server_workspace::Notice&)> changed)
        : database_(database)
        , accounts_(accounts)
        , changed_(std::move(changed))
    {
    }

    // `work` in one unit (a write unless `reads_only`) for the signed-in caller.
    server_router::Answer run(const server_router::Request& request, bool reads_only, const Work& work);
    // The same with the caller's seat in `company_id`, which `right` must allow.
    server_router::Answer in_company(const server_router::Request& request, const std::string& company_id, Right right,
                                     bool reads_only, const SeatWork& work);

    server_store::Database& database() { return database_; }

private:
    server_store::Database& database_;
    server_auth::Accounts& accounts_;
    std::function<void(const server_workspace::Notice&)> changed_;
};

server_router::Response no_such_company();
server_router::Response managers_only();

// The body as a JSON object, or the 400 that says it is not one.
std::expected<json::Value, server_router::Response> read_object(const server_router::Request& request);
// The text at `key` trimmed, none for an absent key, null or (unless `keep_empty`) blanks; a
// 400 for another kind or more than `most` characters.
std::expected<std::optional<std::string>, server_router::Response>
optional_text(const json::Value& body, const char* key, std::size_t most, bool keep_empty = false);

}  // namespace server_companies
