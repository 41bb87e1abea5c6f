/*
 * Turns each company command into one HTTP request for the backend. The functions do no I/O and
 * keep no state: they put ids into the path and other arguments into the JSON body, then return
 * the Request. The table in commands() ties each function to its command name, its argument names
 * and the way its reply is handed back, so a new command needs both a function and a row.
 */
#include "companies/commands.hpp"

#include "backend_command/entry.hpp"

namespace companies {
namespace {

using namespace backend_command;
using Text = std::optional<std::string>;

Request company_list() { return get("/v1/companies"); }

Request company_get(std::string company_id) { return get(fill_path("/v1/companies/{}", {company_id})); }

// Only the name must be given. The body still carries all three keys, with or_null supplying the
// value for an argument that was left out.
Request company_create(std::string name, Text timezone, std::optional<json::Value> settings)
{
    return post("/v1/companies", {{"name", name}, {"timezone", or_null(timezone)}, {"settings", or_null(settings)}});
}

// Unlike on creation, the name may be left out too, so a caller can pass a new timezone alone.
Request company_update(std::string company_id, Text name, Text timezone, std::optional<json::Value> settings)
{
    return patch(fill_path("/v1/companies/{}", {company_id}),
                 {{"name", or_null(name)}, {"timezone", or_null(timezone)}, {"settings", or_null(settings)}});
}

Request company_delete(std::string company_id) { return remove(fill_path("/v1/companies/{}", {company_id})); }

Request teams_list(std::string company_id) { return get(fill_path("/v1/companies/{}/teams", {company_id})); }

Request team_create(std::string company_id, std::string name)
{
    return post(fill_path("/v1/companies/{}/teams", {company_id}), {{"name", name}});
}

// The ids fill the braces from left to right: company c1 and team t2 give
// /v1/companies/c1/teams/t2. Both are strings, so the compiler would not notice a swap.
Request team_update(std::string company_id, std::string team_id, std::string name)
{
    return patch(fill_path("/v1/companies/{}/teams/{}", {company_id, team_id}), {{"name", name}});
}

Request team_delete(std::string company_id, std::string team_id)
{
    return remove(fill_path("/v1/companies/{}/teams/{}", {company_id, team_id}));
}

Request members_list(std::string company_id) { return get(fill_path("/v1/companies/{}/members", {company_id})); }

Request member_invite(std::string company_id, std::string email, Text role, Text display_name, Text job_title,
                      Text team_id)
{
    return post(fill_path("/v1/companies/{}/members", {company_id}), {{"email", email},
                                                                      {"role", or_null(role)},
                                                                      {"displayName", or_null(display_name)},
                                                                      {"jobTitle", or_null(job_title)},
                                                                      {"teamId", or_null(team_id)}});
}

Request member_update(std::string company_id, std::string member_id, Text role, Text status, Text display_name,
                      Text job_title, Text team_id, std::optional<bool> clear_team)
{
    // clearTeam is sent as false when absent, so it is true only when the caller asked for it. It
    // is a key of its own beside teamId, whose absent value goes through or_null.
    return patch(fill_path("/v1/companies/{}/members/{}", {company_id, member_id}),
                 {{"role", or_null(role)},
                  {"status", or_null(status)},
                  {"displayName", or_null(display_name)},
                  {"jobTitle", or_null(job_title)},
                  {"teamId", or_null(team_id)},
                  {"clearTeam", clear_team.value_or(false)}});
}

Request invites_list() { return get("/v1/companies/invites"); }

Request invite_respond(std::string member_id, std::string action)
{
    // The invitation is addressed by the member id alone, with no company in the path, and the
    // action is sent as given.
    return post(fill_path("/v1/companies/invites/{}/respond", {member_id}), {{"action", action}});
}

}  // namespace

std::vector<command::CommandEntry> commands()
{
    // Argument names stand in the order of the function's parameters, as company_member_update's
    // eight names do. Two neighbouring names swapped here would still compile. NullReply goes with
    // the two DELETE requests, JsonReply with the rest.
    return {
        entry<&company_list, JsonReply>("company_list"),
        entry<&company_get, JsonReply>("company_get", "companyId"),
        entry<&company_create, JsonReply>("company_create", "name", "timezone", "settings"),
        entry<&company_update, JsonReply>("company_update", "companyId", "name", "timezone", "settings"),
        entry<&company_delete, NullReply>("company_delete", "companyId"),
        entry<&teams_list, JsonReply>("company_teams_list", "companyId"),
        entry<&team_create, JsonReply>("company_team_create", "companyId", "name"),
        entry<&team_update, JsonReply>("company_team_update", "companyId", "teamId", "name"),
        entry<&team_delete, NullReply>("company_team_delete", "companyId", "teamId"),
        entry<&members_list, JsonReply>("company_members_list", "companyId"),
        entry<&member_invite, JsonReply>("company_member_invite", "companyId", "email", "role", "displayName",
                                         "jobTitle", "teamId"),
        entry<&member_update, JsonReply>("company_member_update", "companyId", "memberId", "role", "status",
                                         "displayName", "jobTitle", "teamId", "clearTeam"),
        entry<&invites_list, JsonReply>("company_invites_list"),
        entry<&invite_respond, JsonReply>("company_invite_respond", "memberId", "action"),
    };
}

}  // namespace companies
