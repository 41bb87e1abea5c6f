/*
 * Serves the company endpoints for companies, teams, memberships and invitations. Each handler
 * reads the request's fields first where it takes a body, then passes a lambda to the desk, which
 * calls it with a connection, the caller's id or seat, and a notice list to fill. A membership is
 * one row whose status moves between invited, active, suspended, left and removed, and the queries
 * here select by that status. The lambdas capture locals by reference, which holds because the
 * desk hands back a finished answer before the coroutine returns.
 */
#include "server/companies/companies.hpp"

#include "clock/now_millis.hpp"
#include "random_id/uuid.hpp"
#include "result/try.hpp"
#include "server/auth/credentials.hpp"
#include "server/store/schema.hpp"
#include "text/unicode_case.hpp"

namespace server_companies {
namespace {

namespace asio = boost::asio;
using server_router::error_response;
using server_router::json_response;
using server_router::Outcome;
using server_router::Response;

// The one limit for the texts read here: names, but also time zones, e-mail addresses, roles,
// statuses, job titles and team ids.
constexpr std::size_t longest_name = 200;

// "member" unless given; "owner" only from an owner.
std::expected<std::string, Response> read_role(const std::optional<std::string>& given, const Seat& seat)
{
    // Only invite can reach this default, since change_member calls here just when the body gives
    // a role. A manager may hand out "manager" and "member".
    const std::string role = given.value_or("member");
    if (role != "owner" && role != "manager" && role != "member")
        return std::unexpected(
            error_response(400, "invalid_role", "A member's role is \"owner\", \"manager\" or \"member\"."));
    if (role == "owner" && !seat.owns())
        return std::unexpected(error_response(403, "forbidden", "Only owners can make someone an owner."));
    return role;
}

// Lays the body's fields over the company passed in, so a field the body leaves out keeps its
// value: create passes a blank company in UTC, update the stored one. A body with only a timezone
// therefore leaves name and settings alone. Nothing is written here, so a bad field stops the
// request before the store changes. The optional is filled on each success, which is why callers
// dereference twice without a test.
std::expected<std::optional<Company>, Response> company_fields(const json::Value& body, Company company, bool creating)
{
    auto name = optional_text(body, "name", longest_name);
    if (!name)
        return std::unexpected(name.error());
    if (creating && !*name)
        return std::unexpected(error_response(400, "invalid_name", "A company needs a name."));
    if (*name)
        company.name = **name;
    auto timezone = optional_text(body, "timezone", longest_name);
    if (!timezone)
        return std::unexpected(timezone.error());
    if (*timezone) {
        // The zone is looked up only to reject an unknown name; what is kept is the name itself,
        // not the zone found.
        auto zone = find_zone(**timezone);
        if (!zone)
            return std::unexpected(error_response(400, "invalid_timezone", zone.error()));
        company.timezone = **timezone;
    }
    // Without "settings" in the body a null goes to merge_settings, along with the settings the
    // company has so far.
    auto settings = merge_settings(company.settings, body.contains("settings") ? body["settings"] : json::Value());
    if (!settings)
        return std::unexpected(error_response(400, "invalid_settings", settings.error()));
    company.settings = *settings;
    return company;
}

// Owners who are invited, suspended, left or removed do not count. Callers ask before they write,
// so the count still includes the member about to change: a result of 1 for an active owner means
// that member is the last one.
std::expected<std::int64_t, std::string> active_owners(Connection& connection, const std::string& company_id)
{
    auto rows = TRY(connection.query(
        "SELECT COUNT(*) FROM company_members WHERE company_id = ?1 AND role = 'owner' AND status = 'active'",
        {company_id}));
    // COUNT gives one row even when nothing matches, so rows[0] exists.
    return rows[0].integer(0);
}

// Expects a row of id and name in that order, as selected by both find_team and the team list. The
// count takes in people who are invited or suspended but not those who left or were removed: a
// team with two active, one invited and one removed member shows 3.
std::expected<json::Value, std::string> team_view(Connection& connection, const server_store::Row& team)
{
    auto counted = TRY(connection.query(
        "SELECT COUNT(*) FROM company_members WHERE team_id = ?1 AND status IN ('invited', 'active', 'suspended')",
        {team.text(0)}));
    return json::Value{{"id", team.text(0)}, {"name", team.text(1)}, {"memberCount", counted[0].integer(0)}};
}

// Looks the id up within the company, so another company's team id finds nothing and is answered
// like one that does not exist. Call this before using a team id from a request; the later
// statements in rename_team and remove_team go by team id alone.
std::expected<std::optional<server_store::Row>, std::string>
find_team(Connection& connection, const std::string& company_id, const std::string& team_id)
{
    auto rows =
        TRY(connection.query("SELECT id, name FROM teams WHERE company_id = ?1 AND id = ?2", {company_id, team_id}));
    if (rows.empty())
        return std::nullopt;
    return rows[0];
}

// Another team of the company already has that name, in any letter case.
std::expected<bool, std::string> name_taken(Connection& connection, const std::string& company_id,
                                            const std::string& name, const std::string& except)
{
    // Both sides are folded here rather than in the query, so letters outside ASCII are compared
    // without case as well: "Émile" clashes with "émile". The cost is reading each team of the
    // company until one matches.
    const std::string folded = text::unicode_lower(name);
    // The excepted id is the team being renamed. Without it, changing "sales" to "Sales" would
    // clash with the team's own present name.
    for (const auto& row : TRY(connection.query("SELECT id, name FROM teams WHERE company_id = ?1", {company_id})))
        if (row.text(0) != except && text::unicode_lower(row.text(1)) == folded)
            return true;
    return false;
}

// The body's team name, trimmed and not blank.
std::expected<std::string, Response> team_name(const server_router::Request& request)
{
    auto body = read_object(request);
    if (!body)
        return std::unexpected(body.error());
    auto name = optional_text(*body, "name", longest_name);
    if (!name)
        return std::unexpected(name.error());
    if (!*name)
        return std::unexpected(error_response(400, "invalid_name", "A team needs a name."));
    return **name;
}

Response no_such_team() { return error_response(404, "not_found", "There is no such team in this company."); }
Response no_such_member() { return error_response(404, "not_found", "There is no such member in this company."); }
Response team_name_taken() { return error_response(409, "conflict", "This company already has a team of that name."); }

// Adds someone the company's audience may not include, such as a person just invited or just
// removed, without listing anyone twice. With no user the list comes back as it was.
std::vector<std::string> with_user(std::vector<std::string> users, const std::optional<std::string>& user)
{
    if (user && std::find(users.begin(), users.end(), *user) == users.end())
        users.push_back(*user);
    return users;
}

}  // namespace

// The workspace is held by reference and must outlive this object; only the invitation's
// notification uses it. Database, accounts and the change callback all go to the desk.
Companies::Companies(server_store::Database& database, server_auth::Accounts& accounts,
                     server_workspace::Workspace& workspace,
                     std::function<void(const server_workspace::Notice&)> changed)
    : desk_(database, accounts, std::move(changed))
    , workspace_(workspace)
{
}

// The handlers query these tables without checking for them, so this has to succeed before
// requests are served.
std::expected<void, std::string> Companies::prepare()
{
    return server_store::create_missing(desk_.database(), company_tables);
}

void Companies::add_routes(server_router::Router& router)
{
    using server_router::member_endpoint;
    // The invitations first: "invites" is not a company id.
    router.add("GET", "/v1/companies/invites", member_endpoint(this, &Companies::my_invites));
    // The capture here is the id of the invited member row, not a company id. In the routes below,
    // capture 0 is the company and capture 1 the team or member, and the handlers rely on that
    // order.
    router.add("POST", "/v1/companies/invites/{}/respond", member_endpoint(this, &Companies::respond));
    router.add("GET", "/v1/companies", member_endpoint(this, &Companies::list));
    router.add("POST", "/v1/companies", member_endpoint(this, &Companies::create));
    router.add("GET", "/v1/companies/{}", member_endpoint(this, &Companies::get));
    router.add("PATCH", "/v1/companies/{}", member_endpoint(this, &Companies::update));
    router.add("DELETE", "/v1/companies/{}", member_endpoint(this, &Companies::remove));
    router.add("GET", "/v1/companies/{}/teams", member_endpoint(this, &Companies::teams));
    router.add("POST", "/v1/companies/{}/teams", member_endpoint(this, &Companies::add_team));
    router.add("PATCH", "/v1/companies/{}/teams/{}", member_endpoint(this, &Companies::rename_team));
    router.add("DELETE", "/v1/companies/{}/teams/{}", member_endpoint(this, &Companies::remove_team));
    router.add("GET", "/v1/companies/{}/members", member_endpoint(this, &Companies::members));
    router.add("POST", "/v1/companies/{}/members", member_endpoint(this, &Companies::invite));
    router.add("PATCH", "/v1/companies/{}/members/{}", member_endpoint(this, &Companies::change_member));
}

asio::awaitable<server_router::Answer> Companies::list(const Request& request, const Captures&)
{
    // The flag after the request is true for the handlers here that only read, and false for those
    // that write. A new handler that writes must pass false.
    co_return desk_.run(request, true, [](Connection& connection, const std::string& user, Notices&) -> Outcome {
        json::Value list = json::Value::array();
        // Only active seats count, so a company the user is merely invited to, or suspended from,
        // is not listed. A seat whose company cannot be found is skipped rather than failing the
        // whole list.
        for (const Member& seat : TRY(members_where(connection, "user_id = ?1 AND status = 'active'", {user}))) {
            auto company = TRY(load_company(connection, seat.company_id));
            if (company)
                list.push_back(company_view(*company, seat.role));
        }
        return json_response(200, list.dump());
    });
}

asio::awaitable<server_router::Answer> Companies::create(const Request& request, const Captures&)
{
    auto body = read_object(request);
    if (!body)
        co_return Answer{body.error(), {}};
    // The id stays empty until the insert below, and "UTC" stands unless the body names another
    // zone.
    auto fields = company_fields(*body, Company{"", "", "UTC", Settings{}}, true);
    if (!fields)
        co_return Answer{fields.error(), {}};
    co_return desk_.run(
        request, false, [&](Connection& connection, const std::string& user, Notices& notices) -> Outcome {
            // The owner's row copies the address and display name from the account at this moment,
            // so the account must be found first.
            auto people =
                TRY(connection.query("SELECT email, email_folded, display_name FROM users WHERE id = ?1", {user}));
            if (people.empty())
                return error_response(404, "not_found", "There is no such account.");
            const std::int64_t now = clock_time::now_millis();
            Company company = **fields;
            company.id = TRY(random_id::new_uuid());
            // ?5 is bound once and used twice, so a new company starts with equal creation and
            // update times.
            TRY(connection.execute(
                "INSERT INTO companies (id, name, timezone, settings_json, created_at, updated_at)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
                {company.id, company.name, company.timezone, settings_json(company.settings).dump(), now}));
            // The values are positional and must follow Member's field order. The creator is
            // active at once, with no invitation, no job title and no team, so the company starts
            // with the one active owner that change_member insists on keeping.
            Member owner{TRY(random_id::new_uuid()), company.id,   user,    people[0].text(0), people[0].text(1),
                         people[0].optional_text(2), std::nullopt, "owner", "active",          std::nullopt};
            TRY(save_member(connection, owner, now));
            notices.tell({user}, "company", company.id);
            return json_response(201, company_view(company, "owner").dump());
        });
}

asio::awaitable<server_router::Answer> Companies::get(const Request& request, const Captures& captures)
{
    // The desk has already loaded the company and the caller's membership into the seat, so the
    // lambda needs no query of its own.
    co_return desk_.in_company(request, captures.at(0), Right::member, true,
                               [](Connection&, const Seat& seat, Notices&) -> Outcome {
                                   return json_response(200, company_view(seat.company, seat.me.role).dump());
                               });
}

asio::awaitable<server_router::Answer> Companies::update(const Request& request, const Captures& captures)
{
    auto body = read_object(request);
    if (!body)
        co_return Answer{body.error(), {}};
    co_return desk_.in_company(
        request, captures.at(0), Right::manager, false,
        [&](Connection& connection, const Seat& seat, Notices& notices) -> Outcome {
            // Starts from the company as loaded for this very request, which is what makes the
            // PATCH partial. The UPDATE then writes all three fields, changed or not.
            auto changed = company_fields(*body, seat.company, false);
            if (!changed)
                return changed.error();
            const Company& company = **changed;
            TRY(connection.execute(
                "UPDATE companies SET name = ?2, timezone = ?3, settings_json = ?4, updated_at = ?5 WHERE id = ?1",
                {company.id, company.name, company.timezone, settings_json(company.settings).dump(),
                 clock_time::now_millis()}));
            notices.tell(TRY(audience(connection, company.id)), "company", company.id);
            return json_response(200, company_view(company, seat.me.role).dump());
        });
}

asio::awaitable<server_router::Answer> Companies::remove(const Request& request, const Captures& captures)
{
    // Asks only for a member's right and tests for ownership inside, so that members and managers
    // get a plain 403 saying who may delete the company.
    co_return desk_.in_company(request, captures.at(0), Right::member, false,
                               [&](Connection& connection, const Seat& seat, Notices& notices) -> Outcome {
                                   if (!seat.owns())
                                       return error_response(403, "forbidden",
                                                             "Only the company's owners can delete it.");
                                   // The people to tell are worked out before the delete;
                                   // afterwards the company they are worked out from is gone.
                                   notices.tell(TRY(audience(connection, seat.company.id)), "company", seat.company.id);
                                   TRY(delete_company(connection, seat.company.id));
                                   return json_response(200, R"({"deleted":true})");
                               });
}

asio::awaitable<server_router::Answer> Companies::teams(const Request& request, const Captures& captures)
{
    co_return desk_.in_company(
        request, captures.at(0), Right::member, true,
        [](Connection& connection, const Seat& seat, Notices&) -> Outcome {
            json::Value list = json::Value::array();
            // Oldest team first, with the id settling ties so that the order is stable. Each team
            // costs one more query for its member count.
            for (const auto& row : TRY(connection.query(
                     "SELECT id, name FROM teams WHERE company_id = ?1 ORDER BY created_at, id", {seat.company.id})))
                list.push_back(TRY(team_view(connection, row)));
            return json_response(200, list.dump());
        });
}

asio::awaitable<server_router::Answer> Companies::add_team(const Request& request, const Captures& captures)
{
    // The name is checked before the seat is looked up, so a blank name is answered with 400
    // whatever the caller's role.
    auto name = team_name(request);
    if (!name)
        co_return Answer{name.error(), {}};
    co_return desk_.in_company(
        request, captures.at(0), Right::manager, false,
        [&](Connection& connection, const Seat& seat, Notices& notices) -> Outcome {
            if (TRY(name_taken(connection, seat.company.id, *name, "")))
                return team_name_taken();
            const std::string id = TRY(random_id::new_uuid());
            TRY(connection.execute("INSERT INTO teams (id, company_id, name, created_at) VALUES (?1, ?2, ?3, ?4)",
                                   {id, seat.company.id, *name, clock_time::now_millis()}));
            notices.tell(TRY(audience(connection, seat.company.id)), "companyMembers", seat.company.id);
            // A team created just now has no members, so the count is written as 0 without asking
            // the store.
            return json_response(201, json::Value{{"id", id}, {"name", *name}, {"memberCount", 0}}.dump());
        });
}

asio::awaitable<server_router::Answer> Companies::rename_team(const Request& request, const Captures& captures)
{
    auto name = team_name(request);
    if (!name)
        co_return Answer{name.error(), {}};
    co_return desk_.in_company(
        request, captures.at(0), Right::manager, false,
        [&](Connection& connection, const Seat& seat, Notices& notices) -> Outcome {
            auto team = TRY(find_team(connection, seat.company.id, captures.at(1)));
            if (!team)
                return no_such_team();
            // Passes the team's own id as the exception, so sending the same name again, or only
            // another letter case of it, succeeds.
            if (TRY(name_taken(connection, seat.company.id, *name, team->text(0))))
                return team_name_taken();
            TRY(connection.execute("UPDATE teams SET name = ?2 WHERE id = ?1", {team->text(0), *name}));
            // The row was read before the UPDATE; column 1 is brought up to date because team_view
            // builds the answer from this row.
            team->columns[1] = *name;
            notices.tell(TRY(audience(connection, seat.company.id)), "companyMembers", seat.company.id);
            return json_response(200, TRY(team_view(connection, *team)).dump());
        });
}

asio::awaitable<server_router::Answer> Companies::remove_team(const Request& request, const Captures& captures)
{
    co_return desk_.in_company(
        request, captures.at(0), Right::manager, false,
        [&](Connection& connection, const Seat& seat, Notices& notices) -> Outcome {
            auto team = TRY(find_team(connection, seat.company.id, captures.at(1)));
            if (!team)
                return no_such_team();
            // Its members stay in the company, without a team.
            TRY(connection.execute("UPDATE company_members SET team_id = NULL WHERE team_id = ?1", {team->text(0)}));
            TRY(connection.execute("DELETE FROM teams WHERE id = ?1", {team->text(0)}));
            notices.tell(TRY(audience(connection, seat.company.id)), "companyMembers", seat.company.id);
            return json_response(200, R"({"deleted":true})");
        });
}

asio::awaitable<server_router::Answer> Companies::members(const Request& request, const Captures& captures)
{
    // Members' addresses are for those who manage them.
    co_return desk_.in_company(request, captures.at(0), Right::manager, true,
                               [](Connection& connection, const Seat& seat, Notices&) -> Outcome {
                                   json::Value list = json::Value::array();
                                   // The query has no condition on status, so invited, suspended,
                                   // left and removed rows are listed along with the active ones.
                                   for (const Member& member :
                                        TRY(members_where(connection, "company_id = ?1", {seat.company.id})))
                                       list.push_back(member_view(member));
                                   return json_response(200, list.dump());
                               });
}

asio::awaitable<server_router::Answer> Companies::invite(const Request& request, const Captures& captures)
{
    auto body = read_object(request);
    if (!body)
        co_return Answer{body.error(), {}};
    auto address = optional_text(*body, "email", longest_name);
    auto role = optional_text(*body, "role", longest_name);
    auto display_name = optional_text(*body, "displayName", longest_name);
    auto job_title = optional_text(*body, "jobTitle", longest_name);
    auto team_id = optional_text(*body, "teamId", longest_name);
    // Each element is a result that may hold an error, and inside it an optional that may be
    // empty. After this loop a doubled dereference still needs a test that the field was given.
    // The first error in the listed order is the one answered.
    for (const auto* read : {&address, &role, &display_name, &job_title, &team_id})
        if (!*read)
            co_return Answer{read->error(), {}};
    // A missing address goes on as empty text, leaving read_email to judge it.
    auto email = server_auth::read_email(address->value_or(""));
    if (!email)
        co_return Answer{error_response(400, "invalid_email", email.error()), {}};
    // Filled inside the lambda and used after it, since the seat is only at hand there and the
    // notification is written later.
    std::optional<Member> invited;
    std::string company_name;
    std::string inviter;
    auto answer = desk_.in_company(
        request, captures.at(0), Right::manager, false,
        [&](Connection& connection, const Seat& seat, Notices& notices) -> Outcome {
            // Has to wait for the seat, because whether "owner" may be given depends on who is
            // inviting.
            auto given_role = read_role(*role, seat);
            if (!given_role)
                return given_role.error();
            if (*team_id && !TRY(find_team(connection, seat.company.id, **team_id)))
                return no_such_team();
            // No mail leaves this server: the person must already have an account on it.
            auto people = TRY(connection.query("SELECT id, email FROM users WHERE email_folded = ?1", {email->folded}));
            if (people.empty())
                return error_response(404, "no_account", "There is no Zintra account with that e-mail on this server.");
            const std::string user = people[0].text(0);
            // Matches by account or by folded address, so an earlier row is found even if the
            // account's address has changed since.
            auto existing = TRY(members_where(connection, "company_id = ?1 AND (user_id = ?2 OR email_folded = ?3)",
                                              {seat.company.id, user, email->folded}));
            Member member;
            if (!existing.empty()) {
                // A row of someone who left, declined or was removed is used again with its id, so
                // check-ins stored under that member id still belong to it. Any other status, a
                // pending invitation included, is a conflict.
                member = existing.front();
                if (member.status != "left" && member.status != "removed")
                    return error_response(409, "conflict", "That person is already a member of this company.");
            } else {
                member.id = TRY(random_id::new_uuid());
                member.company_id = seat.company.id;
            }
            // Everything but the id and company is overwritten, also on a reused row. A former
            // manager invited again without a role comes back as "member", and a title or team the
            // body omits is cleared. The address is taken as the account spells it, not as the
            // inviter typed it.
            member.user_id = user;
            member.email = people[0].text(1);
            member.email_folded = email->folded;
            member.display_name = *display_name;
            member.job_title = *job_title;
            member.role = *given_role;
            member.status = "invited";
            member.team_id = *team_id;
            TRY(save_member(connection, member, clock_time::now_millis()));
            notices.tell(with_user(TRY(audience(connection, seat.company.id)), user), "companyMembers",
                         seat.company.id);
            invited = member;
            company_name = seat.company.name;
            inviter = member_name(seat.me);
            return json_response(201, member_view(member).dump());
        });
    // A filled invited shows only that the lambda reached its end; the status shows that the
    // request as a whole succeeded. Both are needed, so that nobody is notified of an invitation
    // that was not kept.
    if (invited && answer.response.status < 300)
        announce(*invited, company_name, inviter);
    co_return answer;
}

// Requires a member with a user_id, which is dereferenced without a test; invite sets it for each
// row it saves. The notification's id is derived from the member row, so inviting someone again
// through a reused row gives the same id as the first time.
void Companies::announce(const Member& invited, const std::string& company_name, const std::string& inviter)
{
    const std::int64_t now = clock_time::now_millis();
    json::Value notification = {{"id", "company-invite-" + invited.id},
                                {"kind", "company_invite"},
                                {"title", inviter + " invited you to join " + company_name},
                                {"body", "as " + invited.role},
                                {"source", {{"kind", "companyInvite"}, {"id", invited.id}}},
                                {"read", false},
                                {"createdAt", now},
                                {"updatedAt", now}};
    // The invitation itself is stored and listed; a notification that fails to be written is only logged.
    if (auto written = workspace_.write_own(*invited.user_id, "notifications", notification.dump()); !written)
        std::fprintf(stderr, "zintra-server: the invitation's notification was not written: %s\n",
                     written.error().c_str());
}

asio::awaitable<server_router::Answer> Companies::change_member(const Request& request, const Captures& captures)
{
    auto body = read_object(request);
    if (!body)
        co_return Answer{body.error(), {}};
    auto role = optional_text(*body, "role", longest_name);
    auto status = optional_text(*body, "status", longest_name);
    // For the name and title an empty text is a value of its own: it clears the field further
    // down, while leaving the field out keeps what is stored.
    auto display_name = optional_text(*body, "displayName", longest_name, true);
    auto job_title = optional_text(*body, "jobTitle", longest_name, true);
    auto team_id = optional_text(*body, "teamId", longest_name);
    for (const auto* read : {&role, &status, &display_name, &job_title, &team_id})
        if (!*read)
            co_return Answer{read->error(), {}};
    if (body->contains("clearTeam") && !(*body)["clearTeam"].is_boolean() && !(*body)["clearTeam"].is_null())
        co_return Answer{error_response(400, "invalid_body", "clearTeam is true or false."), {}};
    // A null or absent clearTeam counts as false. The type is tested before the value is read as a
    // boolean.
    const bool clear_team =
        body->value("clearTeam", json::Value(false)).is_boolean() && body->value("clearTeam", false);
    co_return desk_.in_company(
        request, captures.at(0), Right::manager, false,
        [&](Connection& connection, const Seat& seat, Notices& notices) -> Outcome {
            auto found = TRY(load_member(connection, seat.company.id, captures.at(1)));
            if (!found)
                return no_such_member();
            Member member = *found;
            // Tested against the stored role before anything is applied, so a manager cannot
            // demote, suspend or even rename an owner.
            if (member.role == "owner" && !seat.owns())
                return error_response(403, "forbidden", "Only owners can change an owner.");
            // Recorded before role and status are changed below, to be compared with the outcome
            // once both are applied.
            const bool was_active_owner = member.role == "owner" && member.status == "active";
            if (*role) {
                auto given = read_role(*role, seat);
                if (!given)
                    return given.error();
                member.role = *given;
            }
            if (*status) {
                if (**status != "active" && **status != "suspended" && **status != "removed")
                    return error_response(400, "invalid_status",
                                          "A member's status can be set to \"active\", \"suspended\" or \"removed\".");
                // An invitation becomes a membership only by its answer.
                if (**status == "active" && member.status != "active" && member.status != "suspended")
                    return error_response(409, "conflict", "Only a suspended member can be reactivated.");
                member.status = **status;
            }
            if (*display_name)
                member.display_name = display_name->value().empty() ? std::nullopt : *display_name;
            if (*job_title)
                member.job_title = job_title->value().empty() ? std::nullopt : *job_title;
            // clearTeam wins over teamId: with both in the body the team is removed and the id is
            // not even looked up.
            if (clear_team) {
                member.team_id = std::nullopt;
            } else if (*team_id) {
                if (!TRY(find_team(connection, seat.company.id, **team_id)))
                    return no_such_team();
                member.team_id = *team_id;
            }
            const bool still_active_owner = member.role == "owner" && member.status == "active";
            // Covers demotion, suspension and removal in one test, since each ends the active
            // ownership. The row is not saved yet, so the count includes this member: with two
            // active owners it reads 2 and one may step down; the next attempt reads 1 and gets
            // the conflict.
            if (was_active_owner && !still_active_owner && TRY(active_owners(connection, seat.company.id)) <= 1)
                return error_response(409, "conflict", "A company needs at least one owner.");
            TRY(save_member(connection, member, clock_time::now_millis()));
            // The member hears of it too: a suspended or removed member's pages drop the company.
            notices.tell(with_user(TRY(audience(connection, seat.company.id)), member.user_id), "companyMembers",
                         seat.company.id);
            // A member row may have no account, in which case the list of people to tell is empty.
            notices.tell(with_user({}, member.user_id), "company", seat.company.id);
            return json_response(200, member_view(member).dump());
        });
}

asio::awaitable<server_router::Answer> Companies::my_invites(const Request& request, const Captures&)
{
    co_return desk_.run(request, true, [](Connection& connection, const std::string& user, Notices&) -> Outcome {
        json::Value list = json::Value::array();
        for (const Member& member : TRY(members_where(connection, "user_id = ?1 AND status = 'invited'", {user}))) {
            auto company = TRY(load_company(connection, member.company_id));
            // memberId is what the respond endpoint takes in its path, so the client needs it to
            // answer the invitation.
            if (company)
                list.push_back({{"memberId", member.id},
                                {"companyId", company->id},
                                {"companyName", company->name},
                                {"role", member.role}});
        }
        return json_response(200, list.dump());
    });
}

asio::awaitable<server_router::Answer> Companies::respond(const Request& request, const Captures& captures)
{
    auto body = read_object(request);
    if (!body)
        co_return Answer{body.error(), {}};
    // An action that is missing or not a string becomes empty text and falls into the same 400 as
    // an unknown word.
    const std::string action = body->value("action", json::Value("")).is_string() ? body->value("action", "") : "";
    if (action != "accept" && action != "decline")
        co_return Answer{error_response(400, "invalid_action", "The answer is \"accept\" or \"decline\"."), {}};
    // Goes through run rather than in_company, because the person answering has no active seat in
    // the company yet.
    co_return desk_.run(
        request, false, [&](Connection& connection, const std::string& user, Notices& notices) -> Outcome {
            // The condition ties the row to the caller and to a pending state. Someone else's
            // invitation and one already answered both give 404, so a second "accept" finds
            // nothing.
            auto members = TRY(
                members_where(connection, "id = ?1 AND user_id = ?2 AND status = 'invited'", {captures.at(0), user}));
            if (members.empty())
                return error_response(404, "not_found", "There is no such invitation.");
            Member member = members.front();
            // Declining keeps the row as "left", which invite accepts for a later invitation.
            member.status = action == "accept" ? "active" : "left";
            TRY(save_member(connection, member, clock_time::now_millis()));
            notices.tell(with_user(TRY(audience(connection, member.company_id)), user), "companyMembers",
                         member.company_id);
            notices.tell({user}, "company", member.company_id);
            return json_response(
                200, json::Value{{"memberId", member.id}, {"companyId", member.company_id}, {"status", member.status}}
                         .dump());
        });
}

std::expected<void, std::string> Companies::erase_user(Connection& connection, const std::string& user_id)
{
    // Takes in memberships of any status, so pending invitations and rows already left or removed
    // are erased too.
    for (const Member& seat : TRY(members_where(connection, "user_id = ?1", {user_id}))) {
        // Only an active owner can be the sole one. If two active owners exist the count is 2 and
        // just this user's rows go; if it is 1, the company is deleted even when managers and
        // members remain.
        const bool sole_owner =
            seat.role == "owner" && seat.status == "active" && TRY(active_owners(connection, seat.company_id)) <= 1;
        if (sole_owner) {
            TRY(delete_company(connection, seat.company_id));
            // The company is already deleted at this point, so the row-by-row deletes below are
            // left to the other memberships.
            continue;
        }
        TRY(connection.execute("DELETE FROM checkin_entries WHERE member_id = ?1", {seat.id}));
        TRY(connection.execute("DELETE FROM company_members WHERE id = ?1", {seat.id}));
    }
    return {};
}

}  // namespace server_companies
