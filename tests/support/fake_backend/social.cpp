/*
 * Answers the companies, integrations, shares, attachments and automation-run requests of a fake
 * backend from state held in memory. The constructor registers one handler for each pair of method
 * and prefix; the handler passes the request to the state object, which turns away callers without
 * a user, splits the path, takes the mutex and picks an area by the first segment after the
 * version. Each area then matches on segment count, segment text and method, and falls through to
 * a 404. One id counter and one mutex serve all areas. Automations, their run records,
 * notifications and shared objects live in the FakeBackend itself and are reached through server_.
 */
#include "fake_backend/social.hpp"

#include "base64/base64.hpp"
#include "fake_backend/paths.hpp"
#include "json/read.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

namespace fake_backend {
namespace {

Reply json_reply(unsigned status, const json::Value& body) { return Reply{status, body.dump(), "application/json"}; }
Reply error_reply(unsigned status, std::string_view message)
{
    return json_reply(status, json::Value{{"error", {{"message", message}}}});
}
Reply not_found() { return error_reply(404, "Not found"); }
Reply forbidden() { return error_reply(403, "Forbidden"); }

// Parsing runs with exceptions turned off, so malformed text comes back as a discarded value and
// is turned into null here. Handlers therefore see null for a body that is not JSON and cannot
// tell it from a literal null.
json::Value body_of(const RecordedRequest& request)
{
    auto value = json::Value::parse(request.body, nullptr, false);
    return value.is_discarded() ? json::Value() : value;
}

std::string text_or(const json::Value& body, const char* key, std::string fallback)
{
    // The order of the tests matters: indexing a const value neither works on a non-object nor
    // adds a missing key, so both are ruled out first. A member of another type, such as a number,
    // gives the fallback too.
    return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : fallback;
}

// Members of an object that a PATCH body gives a value (null leaves them as they are).
void apply_set_members(json::Value& record, const json::Value& body, std::initializer_list<const char*> keys)
{
    // The key list is the whole of what a request may change: with name, timezone and settings
    // listed, a body of {"name": "A", "id": "x"} changes the name and leaves the id. A given value
    // replaces the old one entirely, so a new settings object is not merged into the stored one.
    for (const char* key : keys)
        if (body.is_object() && body.contains(key) && !body[key].is_null())
            record[key] = body[key];
}

// Check-ins are stamped with the real time, so a window under test shows them as today's.
std::int64_t wall_clock_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void settle_worked_minutes(json::Value& entry)
{
    // Needs checkInAt to be a number as well. Both times are in milliseconds and the integer
    // division drops the rest, so 5,400,000 ms gives 90 minutes and 90,000 ms gives 1. An entry
    // without a numeric checkOutAt is left untouched.
    if (entry["checkOutAt"].is_number())
        entry["workedMinutes"] =
            (entry["checkOutAt"].get<std::int64_t>() - entry["checkInAt"].get<std::int64_t>()) / 60'000;
}

}  // namespace

// Holds the state and the handlers behind SocialRoutes. SocialRoutes owns it through a shared
// pointer while the registered routes keep only weak ones, so the routes do not prolong its life
// beyond a request in progress. The private methods below expect mutex_ to be held already.
class SocialRoutes::Data {
public:
    explicit Data(FakeBackend& server)
        : server_(server)
    {
    }

    Reply handle(const RecordedRequest& request, const std::optional<std::string>& user)
    {
        // Checked before the path is read or the lock taken, so the area methods can rely on
        // having a user id.
        if (!user)
            return error_reply(401, "Unauthorized");
        auto segments = path_segments(request.path);
        // Reading front() further down needs a segment to be left after this. The registered
        // prefixes go on past the version with an area name, so one is there.
        segments.erase(segments.begin());  // "v1"
        // Held until the reply is built, so the handlers may keep references into the maps while
        // they work. The mutex is not recursive: a handler that called attachment_bytes() would
        // lock it a second time. Calls into server_ also happen with it held.
        std::lock_guard lock(mutex_);
        const auto& area = segments.front();
        if (area == "companies")
            return companies(*user, request, segments);
        if (area == "integrations")
            return integrations(*user, request, segments);
        if (area == "shares")
            return shares(*user, request, segments);
        if (area == "attachments")
            return attachments(*user, request, segments);
        // The whole shape is matched here, since run_automation() gets neither the request nor the
        // segments. The size test must come first, because it guards segments[2].
        if (area == "automations" && segments.size() == 3 && segments[2] == "run" && request.method == "POST")
            return run_automation(*user, segments[1]);
        return not_found();
    }

    std::optional<std::string> attachment_bytes(const std::string& id) const
    {
        std::lock_guard lock(mutex_);
        // The map is keyed by user first, so finding an id without its user takes a scan. Ids come
        // from one counter, so at most one entry matches. The bytes are copied out while the lock
        // is held.
        for (const auto& [key, attachment] : attachments_)
            if (key.second == id)
                return attachment.bytes;
        return std::nullopt;
    }

private:
    // The maps are keyed by the same id that each record carries in its "id" member. Entries stay
    // in the order of check-in, which check-out relies on.
    struct Company {
        json::Value record;  // id, name, timezone, settings
        std::map<std::string, json::Value> teams;
        std::map<std::string, json::Value> members;  // by member id; "userId" once joined
        std::vector<json::Value> entries;  // check-ins
    };
    // The metadata is what listings and uploads answer with; the decoded content is kept beside it
    // and leaves only through a download or attachment_bytes().
    struct Attachment {
        json::Value meta;
        std::string bytes;
    };

    // The counter is shared by all kinds, so ids are unique across them: the first company of a
    // fresh instance is "company-1" and its owner "member-2". The increment is not atomic and
    // depends on the caller holding mutex_.
    std::string next(std::string_view kind) { return fmt::format("{}-{}", kind, next_id_++); }

    // --- companies -------------------------------------------------------------

    json::Value* membership(Company& company, const std::string& user)
    {
        // Members are matched by "userId", which an invited member lacks until accepting, so an
        // open invitation does not count as membership. The returned pointer leads into the map
        // and stays valid until that member or the company is erased.
        for (auto& [id, member] : company.members)
            if (member.value("userId", "") == user)
                return &member;
        return nullptr;
    }

    json::Value company_view(Company& company, const std::string& user)
    {
        // Works on a copy because the role belongs to the caller and not to the company. The
        // result of membership() is used unchecked, so call this only for a user already known to
        // be a member.
        auto view = company.record;
        view["role"] = membership(company, user)->at("role");
        return view;
    }

    Reply companies(const std::string& user, const RecordedRequest& request, const std::vector<std::string>& s)
    {
        const auto& method = request.method;
        auto body = body_of(request);
        if (s.size() == 1 && method == "GET") {
            json::Value list = json::Value::array();
            for (auto& [id, company] : companies_)
                if (membership(company, user))
                    list.push_back(company_view(company, user));
            return json_reply(200, list);
        }
        if (s.size() == 1 && method == "POST") {
            auto id = next("company");
            Company company;
            // Indexing the local, non-const body adds a missing key as null, so one null test
            // covers both an absent and a null member. A missing timezone becomes "UTC" and
            // missing settings an empty object.
            company.record = {{"id", id},
                              {"name", body["name"]},
                              {"timezone", body["timezone"].is_null() ? json::Value("UTC") : body["timezone"]},
                              {"settings", body["settings"].is_null() ? json::Value::object() : body["settings"]}};
            auto member_id = next("member");
            auto account = server_.account_by_id(user);
            // The creator joins at once, with "userId" set and no invitation. This has to happen
            // before company_view() below, which looks the caller up among the members.
            company.members[member_id] = {
                {"id", member_id},
                {"userId", user},
                {"email", server_email(user)},
                {"displayName", account && account->display_name ? json::Value(*account->display_name) : nullptr},
                {"role", "owner"},
                {"status", "active"}};
            // The local company is moved from here, so the reply is built from the stored one.
            auto& stored = companies_[id] = std::move(company);
            return json_reply(201, company_view(stored, user));
        }
        // Both invitation routes must come before the lookup by id, which would otherwise take
        // "invites" for a company id. They also serve users who are not members yet.
        if (s.size() == 2 && s[1] == "invites" && method == "GET")
            return json_reply(200, invites_of(user));
        if (s.size() == 4 && s[1] == "invites" && s[3] == "respond" && method == "POST")
            return respond_to_invite(user, s[2], text_or(body, "action", ""));
        auto found = companies_.find(s[1]);
        if (found == companies_.end())
            return not_found();
        auto& company = found->second;
        auto* me = membership(company, user);
        // An outsider gets the same answer as for a company that does not exist.
        if (!me)
            return not_found();
        // Every role other than "member" counts as managing, so the test is one of exclusion: a
        // new role with fewer rights would need a change here.
        bool manages = me->at("role") != "member";
        if (s.size() == 2) {
            if (method == "GET")
                return json_reply(200, company_view(company, user));
            if (!manages)
                return forbidden();
            if (method == "PATCH") {
                apply_set_members(company.record, body, {"name", "timezone", "settings"});
                return json_reply(200, company_view(company, user));
            }
            if (method == "DELETE") {
                // This ends the life of what company and me refer to, so neither may be touched
                // afterwards.
                companies_.erase(found);
                return Reply{204, "", "application/json"};
            }
        }
        if (s[2] == "teams")
            return teams(company, manages, request, body, s);
        if (s[2] == "members")
            return members(company, manages, request, body, s);
        if (s[2] == "checkins")
            return checkins(company, *me, manages, request, body, s);
        return not_found();
    }

    Reply teams(Company& company, bool manages, const RecordedRequest& request, const json::Value& body,
                const std::vector<std::string>& s)
    {
        const auto& method = request.method;
        if (s.size() == 3 && method == "GET") {
            json::Value list = json::Value::array();
            for (auto& [id, team] : company.teams) {
                // The count is worked out on a copy for each listing, from the members' "teamId",
                // so nothing has to be updated when a member changes team. A member without a team
                // compares as an empty text, which no generated id equals.
                auto view = team;
                view["memberCount"] = std::count_if(company.members.begin(), company.members.end(),
                                                    [&](const auto& m) { return m.second.value("teamId", "") == id; });
                list.push_back(view);
            }
            return json_reply(200, list);
        }
        // Listing the teams is open to every member; what follows changes them and needs a
        // managing role.
        if (!manages)
            return forbidden();
        if (s.size() == 3 && method == "POST") {
            auto id = next("team");
            company.teams[id] = {{"id", id}, {"name", body["name"]}, {"memberCount", 0}};
            return json_reply(201, company.teams[id]);
        }
        // The contains() test also protects the indexing below, since operator[] on the map would
        // create an empty team for an unknown id.
        if (s.size() != 4 || !company.teams.contains(s[3]))
            return not_found();
        if (method == "PATCH") {
            company.teams[s[3]]["name"] = body["name"];
            return json_reply(200, company.teams[s[3]]);
        }
        if (method == "DELETE") {
            company.teams.erase(s[3]);
            return json_reply(200, {{"deleted", true}});
        }
        return not_found();
    }

    Reply members(Company& company, bool manages, const RecordedRequest& request, const json::Value& body,
                  const std::vector<std::string>& s)
    {
        const auto& method = request.method;
        if (s.size() == 3 && method == "GET") {
            json::Value list = json::Value::array();
            for (auto& [id, member] : company.members)
                list.push_back(member);
            return json_reply(200, list);
        }
        // As with teams, the listing above is open to each member and the changes below are not.
        if (!manages)
            return forbidden();
        if (s.size() == 3 && method == "POST") {
            auto id = next("member");
            // No "userId" is set here: respond_to_invite() adds it on acceptance, and until then
            // membership() does not find this record. The e-mail is what ties the invitation to an
            // account.
            json::Value member = {{"id", id},
                                  {"email", body["email"]},
                                  {"status", "invited"},
                                  {"role", body["role"].is_null() ? json::Value("member") : body["role"]}};
            // Optional members are stored only when given, so readers of the record have to supply
            // a default for them.
            apply_set_members(member, body, {"displayName", "jobTitle", "teamId"});
            company.members[id] = member;
            return json_reply(201, member);
        }
        if (s.size() == 4 && method == "PATCH" && company.members.contains(s[3])) {
            auto& member = company.members[s[3]];
            // The id, e-mail and "userId" are left out of the list, so a request cannot tie the
            // record to another account.
            apply_set_members(member, body, {"role", "status", "displayName", "jobTitle", "teamId"});
            // A null "teamId" means no change, so leaving a team needs this flag of its own. It is
            // handled after the assignments and wins when a request sends both.
            if (body.value("clearTeam", false))
                member.erase("teamId");
            return json_reply(200, member);
        }
        return not_found();
    }

    json::Value invites_of(const std::string& user)
    {
        auto email = server_email(user);
        json::Value list = json::Value::array();
        // Invitations are matched by the e-mail of the account, compared exactly, across all
        // companies. Answering one changes its status, which takes it off this list.
        for (auto& [id, company] : companies_)
            for (auto& [member_id, member] : company.members)
                if (member.value("status", "") == "invited" && member.value("email", "") == email)
                    list.push_back({{"memberId", member_id},
                                    {"companyId", id},
                                    {"companyName", company.record["name"]},
                                    {"role", member["role"]}});
        return list;
    }

    Reply respond_to_invite(const std::string& user, const std::string& member_id, const std::string& action)
    {
        auto email = server_email(user);
        for (auto& [id, company] : companies_) {
            auto found = company.members.find(member_id);
            // Someone else's invitation is passed over and ends in the 404 below. Because the
            // action is checked only after this, a bad action on an invitation that is not the
            // caller's gives 404 and not 400.
            if (found == company.members.end() || found->second.value("email", "") != email)
                continue;
            if (action != "accept" && action != "decline")
                return error_reply(400, "action must be accept or decline");
            // Accepting has two effects: the status changes, and "userId" makes membership() find
            // the user from the next request on. Declining leaves the record in the company as
            // "left", without a user.
            found->second["status"] = action == "accept" ? "active" : "left";
            if (action == "accept")
                found->second["userId"] = user;
            return json_reply(200, found->second);
        }
        return not_found();
    }

    // --- check-ins -------------------------------------------------------------

    Reply checkins(Company& company, json::Value& me, bool manages, const RecordedRequest& request,
                   const json::Value& body, const std::vector<std::string>& s)
    {
        const auto& method = request.method;
        // An empty tail stands for the plain list of check-ins; using it avoids testing the
        // segment count in most branches below.
        auto tail = s.size() > 3 ? s[3] : std::string();
        auto member_id = me.at("id").get<std::string>();
        if (method == "POST" && tail == "in") {
            // A missing "teamId", or one whose team has since been deleted, finds nothing here,
            // and the entry then gets a null team name.
            auto team = company.teams.find(me.value("teamId", ""));
            // Names, job title and team name are copied in as they are now, so later changes to
            // the member or the team do not alter past entries. A member without a display name,
            // or with a null one, appears under the e-mail.
            json::Value entry = {{"id", next("entry")},
                                 {"memberId", member_id},
                                 {"memberName", me.value("displayName", json::Value()).is_string()
                                                    ? me["displayName"]
                                                    : me.value("email", json::Value())},
                                 {"jobTitle", me.value("jobTitle", json::Value())},
                                 {"teamName", team == company.teams.end() ? json::Value() : team->second["name"]},
                                 {"checkInAt", wall_clock_ms()},
                                 {"checkOutAt", nullptr},
                                 {"workedMinutes", 0},
                                 {"status", "on_site"},
                                 {"workSummary", nullptr}};
            company.entries.push_back(entry);
            return json_reply(201, entry);
        }
        if (method == "POST" && tail == "out") {
            // Entries are in the order of check-in, so the earliest one still open is closed. With
            // none open the loop runs out and the answer is 409.
            for (auto& entry : company.entries)
                if (entry["memberId"] == member_id && entry["checkOutAt"].is_null()) {
                    entry["checkOutAt"] = wall_clock_ms();
                    entry["status"] = "checked_out";
                    // Must follow the assignment of checkOutAt, from which the minutes are
                    // computed.
                    settle_worked_minutes(entry);
                    entry["workSummary"] = body["workSummary"];
                    return json_reply(200, entry);
                }
            return error_reply(409, "Not checked in");
        }
        // Handled before the role check, so that a plain member can read their own entries.
        if (method == "GET" && tail == "me") {
            json::Value list = json::Value::array();
            for (auto& entry : company.entries)
                if (entry["memberId"] == member_id)
                    list.push_back(entry);
            return json_reply(200, list);
        }
        // From here on the replies and changes cover the entries of the whole company, so a
        // managing role is needed. Checking in, checking out and "me" are dealt with above.
        if (!manages)
            return forbidden();
        // The complete list goes out as one page, hence the null cursor.
        if (method == "GET" && tail.empty())
            return json_reply(200, {{"entries", company.entries}, {"nextCursor", nullptr}});
        if (method == "GET" && tail == "recap") {
            auto with_status = [&](const char* status) {
                return std::count_if(company.entries.begin(), company.entries.end(),
                                     [&](const auto& entry) { return entry["status"] == status; });
            };
            std::int64_t worked = 0;
            for (auto& entry : company.entries)
                worked += entry.value("workedMinutes", std::int64_t{0});
            // Counts every member record, including people who are only invited or have declined,
            // so such records also lower the average and raise "notYetIn".
            auto members = static_cast<std::int64_t>(company.members.size());
            // "notYetIn" subtracts entries and not distinct people, and is held at zero: 5 members
            // and 3 entries give 2, while 2 members and 3 entries give 0 instead of -1. The
            // average is an integer division, so 125 minutes over 2 members give 62, and the test
            // for zero members guards it.
            return json_reply(
                200,
                {{"onSite", with_status("on_site")},
                 {"late", with_status("late")},
                 {"missingCheckout", with_status("missing_checkout")},
                 {"checkedOut", with_status("checked_out")},
                 {"notYetIn", std::max<std::int64_t>(0, members - static_cast<std::int64_t>(company.entries.size()))},
                 {"totalMembers", members},
                 {"workedMinutes", worked},
                 {"avgMinutesPerPerson", members > 0 ? worked / members : 0}});
        }
        if (method == "GET" && tail == "export") {
            // The columns are written without quoting. Ids come from next() and the status is one
            // of the fixed words set in this class, so none of them contains a comma or a quote.
            std::string csv = "id,memberId,status\n";
            for (auto& entry : company.entries)
                csv += fmt::format("{},{},{}\n", entry["id"].get<std::string>(), entry["memberId"].get<std::string>(),
                                   entry["status"].get<std::string>());
            return Reply{200, csv, "text/csv"};
        }
        if (method == "PATCH" && tail == "entries" && s.size() == 5) {
            for (auto& entry : company.entries)
                if (entry["id"] == s[4]) {
                    apply_set_members(entry, body, {"checkInAt", "checkOutAt", "workSummary"});
                    // A null checkOutAt in the body means no change, so removing a check-out takes
                    // this flag, which also overrides a checkOutAt sent with it.
                    if (body.value("clearCheckOut", false))
                        entry["checkOutAt"] = nullptr;
                    else if (entry["checkOutAt"].is_number())
                        entry["status"] = "checked_out";
                    // Runs last so that it sees both times after the edit: moving only checkInAt
                    // back by an hour adds 60 minutes to a closed entry.
                    settle_worked_minutes(entry);
                    return json_reply(200, entry);
                }
        }
        return not_found();
    }

    // --- automations -----------------------------------------------------------

    // A stored automation runs at once: the run record enters the user's
    // automationRuns collection and the automation gets its last run, as the
    // service does after a real run. One the store has not seen is only accepted.
    Reply run_automation(const std::string& user, const std::string& automation_id)
    {
        auto run_id = next("run");
        json::Value accepted = {{"runId", run_id}, {"automationId", automation_id}};
        auto stored = server_.object(user, "automations", automation_id);
        // An automation that is unknown, deleted or not an object still gets 202 with a run id,
        // but no run record is written.
        if (!stored || stored->deleted || !stored->data.is_object())
            return json_reply(202, accepted);
        // A copy is edited and put back at the end.
        auto automation = stored->data;
        auto now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        auto title = text_or(automation, "title", "");
        auto summary = fmt::format("Ran “{}” on demand.", title);
        // The run id in the reply is also the key of this record, so a client can look the run up
        // by it. "segments" is an array holding a single text object, which is what the extra pair
        // of braces produces.
        server_.put_object(
            user, "automationRuns", run_id,
            {{"id", run_id},
             {"automationId", automation_id},
             {"title", title},
             {"outcome", "ok"},
             {"trigger", "manual"},
             {"ranAt", now},
             {"durationMs", 1'400},
             {"summary", summary},
             {"segments", {{{"kind", "text"}, {"text", "Done: " + text_or(automation, "instruction", "")}}}},
             {"createdAt", now},
             {"updatedAt", now}});
        automation["lastRun"] = {{"at", now}, {"outcome", "ok"}, {"summary", summary}};
        // An automation that has never run may lack the count; it is then taken as 0 and becomes
        // 1.
        automation["runCount"] = automation.value("runCount", 0) + 1;
        automation["updatedAt"] = now;
        server_.put_object(user, "automations", automation_id, automation);
        return json_reply(202, accepted);
    }

    // --- integrations ----------------------------------------------------------

    struct Connection {
        std::string provider;
        std::string label;
    };

    // The integration's own accounts, when it has any.
    static void add_connections(json::Value& integration, const std::map<std::string, Connection>& connections)
    {
        json::Value list = json::Value::array();
        for (const auto& [id, connection] : connections)
            if (connection.provider == integration["id"])
                list.push_back({{"id", id}, {"accountLabel", connection.label}});
        // Without an account the integration keeps "connected" as false and gets no "connections"
        // member at all, not an empty array.
        if (list.empty())
            return;
        integration["connected"] = true;
        integration["connections"] = list;
    }

    Reply integrations(const std::string& user, const RecordedRequest& request, const std::vector<std::string>& s)
    {
        const auto& method = request.method;
        // Creates an empty map for a user seen for the first time. Everything below works on this
        // user's connections alone.
        auto& connections = connections_[user];
        if (s.size() == 1 && method == "GET") {
            json::Value github = {{"id", "github"},
                                  {"name", "GitHub"},
                                  {"description", "Issues and pull requests"},
                                  {"tags", {"code"}},
                                  {"authKind", "oauth"},
                                  {"available", true},
                                  {"connected", false},
                                  {"iconUrl", "https://example.com/gh.png"}};
            json::Value email = {
                {"id", "email"},
                {"name", "Mail"},
                {"description", "An IMAP mailbox"},
                {"tags", json::Value::array()},
                {"authKind", "credentials"},
                {"available", true},
                {"allowsMultiple", true},
                {"connected", false},
                {"accountLabel", nullptr},
                {"credentialFields",
                 {{{"key", "user"}, {"label", "User"}, {"placeholder", ""}, {"secret", false}, {"required", true}},
                  {{"key", "password"},
                   {"label", "Password"},
                   {"placeholder", ""},
                   {"secret", true},
                   {"required", true}}}}};
            // The two integrations are built anew for each request, so marking them as connected
            // affects this reply only.
            add_connections(github, connections);
            add_connections(email, connections);
            return json_reply(200, json::Value::array({github, email}));
        }
        if (s.size() == 3 && s[2] == "connect" && method == "POST") {
            // Connects on the spot: no connection is stored and no authorisation address is
            // returned.
            if (s[1] == "weather")
                return json_reply(200, {{"status", "connected"}});
            auto id = next("connection");
            // The connection is stored right away although the reply says "pending", so the next
            // listing already shows it as connected; no callback is waited for. Its id doubles as
            // the state value in the address.
            connections[id] = {s[1], s[1] + " account"};
            return json_reply(200, {{"status", "pending"},
                                    {"authorizeUrl", fmt::format("https://auth.example.com/{}?state={}", s[1], id)}});
        }
        if (s.size() == 3 && s[2] == "credentials" && method == "POST") {
            auto fields = body_of(request).value("fields", json::Value::object());
            if (fields.value("password", "") != "right horse battery")
                return error_reply(400, fmt::format("could not sign in as {} with password {}",
                                                    fields.value("user", ""), fields.value("password", "")));
            // The provider comes from the path, so the account shows up in the listing only for an
            // integration offered there. The user name typed in becomes its label.
            connections[next("connection")] = {s[1], fields.value("user", "")};
            return json_reply(200, {{"status", "connected"}});
        }
        if (s.size() == 3 && s[1] == "connections" && method == "DELETE") {
            // erase() returns how many entries went. Another user's connection id is not in this
            // map, so it removes nothing and gives 404.
            if (!connections.erase(s[2]))
                return not_found();
            return Reply{204, "", "application/json"};
        }
        return not_found();
    }

    // --- shares ----------------------------------------------------------------

    Reply shares(const std::string& user, const RecordedRequest& request, const std::vector<std::string>& s)
    {
        const auto& method = request.method;
        auto body = body_of(request);
        if (s.size() == 1 && method == "POST") {
            // The recipient must already have an account; otherwise nothing is stored and no id is
            // used up.
            auto recipient = server_.account_by_email(text_or(body, "recipientEmail", ""));
            if (!recipient)
                return error_reply(404, "No account with that address");
            auto owner = account_view(user);
            // Owner and recipient are stored as views made now, so later changes to an account do
            // not show in the share. The ids inside them decide below who owns and who receives
            // it.
            json::Value share = {{"id", next("share")},
                                 {"collection", body["collection"]},
                                 {"objectId", body["objectId"]},
                                 {"owner", owner},
                                 {"recipient", account_view(recipient->id)},
                                 {"role", "editor"},
                                 {"status", "pending"},
                                 {"createdAt", 1'700'000'000'000}};
            shares_.push_back(share);
            invite(recipient->id, share);
            return json_reply(201, share);
        }
        if (s.size() == 1 && method == "GET") {
            auto collection = request.query("collection");
            json::Value list = json::Value::array();
            // Lists shares the user gave and shares they received, whatever their status, so
            // declined and revoked ones stay visible. Without a collection in the query there is
            // no filter; with one, its value is decoded before it is compared.
            for (auto& share : shares_)
                if ((share["owner"]["id"] == user || share["recipient"]["id"] == user) &&
                    (!collection || share["collection"] == percent_decode(*collection)))
                    list.push_back(share);
            return json_reply(200, list);
        }
        auto found = std::find_if(shares_.begin(), shares_.end(), [&](auto& share) { return share["id"] == s[1]; });
        if (found == shares_.end())
            return not_found();
        auto& share = *found;
        bool owns = share["owner"]["id"] == user;
        bool receives = share["recipient"]["id"] == user;
        // A stranger gets 404, as for an unknown id. One of the two parties who tries what only
        // the other may do gets 403 further down.
        if (!owns && !receives)
            return not_found();
        if (s.size() == 2 && method == "PATCH") {
            if (!owns)
                return forbidden();
            share["role"] = body["role"];
            return json_reply(200, share);
        }
        if (s.size() == 2 && method == "DELETE") {
            // The record is kept and only marked. Either party may do this, as no further check on
            // ownership is made.
            share["status"] = "revoked";
            return Reply{204, "", "application/json"};
        }
        if (s.size() == 3 && s[2] == "respond" && method == "POST") {
            if (!receives)
                return forbidden();
            auto action = text_or(body, "action", "");
            if (action != "accept" && action != "decline")
                return error_reply(400, "action must be accept or decline");
            share["status"] = action == "accept" ? "accepted" : "declined";
            // Until acceptance the share is only a record here; this call is what hands the object
            // over to the server for sharing. The caller is known to be the recipient at this
            // point.
            if (action == "accept")
                server_.share_object(share["owner"]["id"], share["collection"], share["objectId"], user);
            return json_reply(200, share);
        }
        return not_found();
    }

    // As the real service does, the recipient finds the invitation among their notifications.
    void invite(const std::string& recipient_id, const json::Value& share)
    {
        static const std::map<std::string, std::string, std::less<>> kinds = {
            {"tasks", "task_share_invite"}, {"notes", "note_share_invite"}, {"folders", "folder_share_invite"}};
        // Only these three collections have a kind of notification. For another one the share is
        // still created, but the recipient gets no notification.
        auto kind = kinds.find(text_or(share, "collection", ""));
        if (kind == kinds.end())
            return;
        // Derived from the share id, "share-7" giving "ntf-share-7", so each share has a
        // notification of its own and the id can be worked out from the share.
        auto id = "ntf-" + share["id"].get<std::string>();
        auto owner = share["owner"];
        // The display name is null when the account has none. The e-mail from account_view() is a
        // text in either case, which the conversion below needs.
        auto name = owner["displayName"].is_string() ? owner["displayName"] : owner["email"];
        server_.put_object(recipient_id, "notifications", id,
                           {{"id", id},
                            {"kind", kind->second},
                            {"title", name.get<std::string>() + " shared something with you"},
                            {"body", ""},
                            {"source", {{"kind", "share"}, {"id", share["id"]}}},
                            {"read", false},
                            {"createdAt", share["createdAt"]},
                            {"updatedAt", share["createdAt"]}});
    }

    json::Value account_view(const std::string& user_id) const
    {
        // An account that cannot be found still yields a complete object, with an empty e-mail and
        // a null name, so callers can read its members without checking.
        auto account = server_.account_by_id(user_id);
        return {{"id", user_id},
                {"email", account ? account->email : ""},
                {"displayName", account && account->display_name ? json::Value(*account->display_name) : nullptr}};
    }

    // --- attachments -----------------------------------------------------------

    Reply attachments(const std::string& user, const RecordedRequest& request, const std::vector<std::string>& s)
    {
        const auto& method = request.method;
        if (s.size() == 1 && method == "GET") {
            json::Value list = json::Value::array();
            // The metadata alone is listed, and "total" is simply the length of the list, as there
            // is no paging.
            for (auto& [key, attachment] : attachments_)
                if (key.first == user)
                    list.push_back(attachment.meta);
            return json_reply(200, {{"attachments", list}, {"total", list.size()}});
        }
        if (s.size() == 1 && method == "POST") {
            // Read as the program's own reader reads it: uploads are large.
            auto fields = json::read_text<std::map<std::string, std::string>>(request.body);
            if (!fields)
                return error_reply(400, "Body must be an object of texts");
            // Indexing the map adds an empty text for a missing field, so leaving out the name or
            // the type is not an error.
            json::Value body = {{"fileName", (*fields)["fileName"]}, {"mime", (*fields)["mime"]}};
            std::string bytes;
            if (!base64::decode((*fields)["dataBase64"], base64::standard_padded, bytes))
                return error_reply(400, "dataBase64 is not Base64");
            // Taken only once the content has been decoded, so a refused upload uses up no id.
            auto id = next("attachment");
            // The kind follows from the media type alone: "image/png" gives "image" and
            // "application/pdf" gives "file". The size is that of the decoded bytes, so it has to
            // be read before they are moved away below.
            json::Value meta = {{"id", id},
                                {"kind", text_or(body, "mime", "").starts_with("image/") ? "image" : "file"},
                                {"mime", text_or(body, "mime", "")},
                                {"fileName", text_or(body, "fileName", "")},
                                {"sizeBytes", bytes.size()},
                                {"hasText", false},
                                {"createdAt", "2026-12-18T02:00:00Z"},
                                {"url", fmt::format("/files/{}", id)}};
            attachments_[{user, id}] = Attachment{meta, std::move(bytes)};
            return json_reply(201, meta);
        }
        // The user is part of the key, so another user's attachment looks like one that does not
        // exist. A path of any other length takes the end iterator and gets the same 404.
        auto found = s.size() == 2 ? attachments_.find({user, s[1]}) : attachments_.end();
        if (found == attachments_.end())
            return not_found();
        // The body is the raw content and not JSON, sent with the media type given at upload.
        if (method == "GET")
            return Reply{200, found->second.bytes, found->second.meta["mime"]};
        if (method == "DELETE") {
            attachments_.erase(found);
            return json_reply(200, {{"deleted", true}});
        }
        return not_found();
    }

    std::string server_email(const std::string& user_id) const
    {
        // An unknown account gives an empty text and not an error.
        auto account = server_.account_by_id(user_id);
        return account ? account->email : std::string();
    }

    // Not owned: the backend has to outlive every request handled here.
    FakeBackend& server_;
    // Mutable so that the const attachment_bytes() can lock it. It guards all the fields below.
    mutable std::mutex mutex_;
    std::uint64_t next_id_ = 1;
    std::map<std::string, Company> companies_;
    // The inner map belongs to one user, so connection ids are looked up among that user's own.
    std::map<std::string, std::map<std::string, Connection>> connections_;  // user to connection id
    std::vector<json::Value> shares_;
    // With the user first in the key, one user's attachments lie next to each other, in the text
    // order of their ids.
    std::map<std::pair<std::string, std::string>, Attachment> attachments_;  // (user, id)
};

SocialRoutes::SocialRoutes(FakeBackend& server)
    : data_(std::make_shared<Data>(server))
{
    // Capturing data_ itself would let the server's routes keep the state alive after SocialRoutes
    // is gone.
    std::weak_ptr<Data> data = data_;
    // Registers 4 methods for 5 prefixes, 20 routes in all, with the same handler. Combinations
    // that mean nothing are therefore answered by handle() and its area methods. The automations
    // prefix ends in a slash, so it does not cover the bare collection path.
    for (const char* method : {"GET", "POST", "PATCH", "DELETE"})
        for (const char* prefix :
             {"/v1/companies", "/v1/integrations", "/v1/shares", "/v1/attachments", "/v1/automations/"})
            server.route(method, prefix,
                         [data](const RecordedRequest& request, const std::optional<std::string>& user) {
                             // The local shared pointer keeps the state alive until the reply is
                             // made, even if SocialRoutes is destroyed meanwhile. Once the state
                             // is gone, the route answers 404 with an empty body.
                             auto routes = data.lock();
                             return routes ? routes->handle(request, user) : Reply{404, "", "application/json"};
                         });
}

// Nothing is unregistered here; the routes stay with the server and find their weak pointer
// expired.
SocialRoutes::~SocialRoutes() = default;

std::optional<std::string> SocialRoutes::attachment_bytes(const std::string& id) const
{
    // Takes the same lock as the request handlers, so a test may call it while requests are being
    // served.
    return data_->attachment_bytes(id);
}

}  // namespace fake_backend
