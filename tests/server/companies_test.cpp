/*
 * Tests company attendance from two sides: the rules for days, lateness, rounding, settings and
 * CSV cells are called directly with fixed instants, and the HTTP API is driven by three accounts,
 * an owner, a member and a stranger. Statuses are worked out when a shift is read, so the API
 * tests change settings or move a shift and read it again. Those tests run against the real clock,
 * which is why the company gets a zone where it is about noon. Most start from
 * company_with_member, which invites the member and then accepts as them, since an invitation
 * alone gives no access.
 */
#include <date/tz.h>
#include <gtest/gtest.h>

#include <chrono>

#include "server/companies/attendance.hpp"
#include "server/companies/checkins.hpp"
#include "server_fixture.hpp"

namespace server_tests {
namespace {

using http::Method;
using server_companies::Attendance;
using server_companies::Settings;
using server_companies::Shift;
using server_companies::Status;

// Instants and lengths are in milliseconds, instants counted from the Unix epoch. A day here is a
// fixed 24 hours, not a calendar day, which can be shorter or longer where clocks change.
constexpr std::int64_t minute = 60'000;
constexpr std::int64_t hour = 60 * minute;
constexpr std::int64_t day = 24 * hour;

// An unreadable literal throws from value(), so a typing slip in a test fails it instead of
// passing as some other time.
std::int64_t instant(const char* text) { return server_companies::read_instant(text).value(); }

TEST(Attendance, StatusesAndDaysFollowTheCompanysZoneAcrossAClockChange)
{
    const auto* rome = date::locate_zone("Europe/Rome");
    Settings settings;
    // The workday starts at minute 540, and with 10 minutes of grace an arrival up to 09:10 local
    // time is on time.
    settings.workday_start_minutes = 9 * 60;
    settings.late_grace_minutes = 10;
    const Attendance attendance(*rome, settings);
    // 2024-03-31: Rome's clocks go from 02:00 to 03:00; the day is 23 hours long.
    const std::int64_t midnight = instant("2024-03-30T23:00:00Z");
    // Rome is at UTC+1 when this day starts and UTC+2 when it ends, so its midnights fall at
    // 23:00Z and 22:00Z, 23 hours apart. 21:59Z is 23:59 local and still belongs to the 31st.
    EXPECT_EQ(attendance.day_start(instant("2024-03-31T21:59:00Z")), midnight);
    EXPECT_EQ(attendance.day_start(instant("2024-03-31T22:00:00Z")), instant("2024-03-31T22:00:00Z"));
    // 17:00 in Rome, so the shifts that began on the 31st are still within their own day.
    const std::int64_t now = instant("2024-03-31T15:00:00Z");
    struct Case {
        const char* check_in;
        Status status;
    } cases[] = {
        {"2024-03-31T07:10:00Z", Status::on_site},  // 09:10 local, the grace's last minute
        {"2024-03-31T07:11:00Z", Status::late},
        {"2024-03-30T22:30:00Z", Status::missing_checkout},  // 23:30 the day before
        {"2024-03-31T00:30:00Z", Status::on_site},  // 01:30 local, early
    };
    // These shifts have no check-out. One that began on an earlier local day is missing it; one
    // from today is on site or late by its arrival.
    for (const Case& c : cases)
        EXPECT_EQ(attendance.status(Shift{instant(c.check_in), std::nullopt}, now), c.status) << c.check_in;
    // A check-out outranks lateness in the status: 09:30 is 20 minutes past the start, yet the
    // shift reads as checked out, and arrived_late still tells that it was late.
    EXPECT_EQ(attendance.status(Shift{instant("2024-03-31T07:30:00Z"), now}, now), Status::checked_out);
    EXPECT_TRUE(attendance.arrived_late(instant("2024-03-31T07:30:00Z")));
    EXPECT_EQ(attendance.local_text(instant("2024-03-31T07:30:00Z")), "2024-03-31T09:30:00+02:00");

    auto week = attendance.range("week", now);
    ASSERT_TRUE(week);
    // The 31st is a Sunday and weeks begin on Monday, so this one starts at midnight of the 25th,
    // still at UTC+1, and ends at the midnight after the 31st, at UTC+2.
    EXPECT_EQ(week->from, instant("2024-03-24T23:00:00Z"));
    EXPECT_EQ(week->to, instant("2024-03-31T22:00:00Z"));
    auto month = attendance.range("month", now);
    ASSERT_TRUE(month);
    // Midnight of 1 March in Rome is 23:00Z on 29 February, as 2024 is a leap year.
    EXPECT_EQ(month->from, instant("2024-02-29T23:00:00Z"));
    EXPECT_EQ(month->to, instant("2024-03-31T22:00:00Z"));
    EXPECT_FALSE(attendance.range("year", now));
}

TEST(Attendance, WorkedMinutesSnapToTheRoundingAndAMissingCheckOutCountsNothing)
{
    const auto* utc = date::locate_zone("UTC");
    const std::int64_t start = instant("2024-05-02T08:00:00Z");
    const std::int64_t now = start + 10 * hour;
    struct Case {
        std::int64_t rounding;
        std::int64_t length;
        std::int64_t worked;
    } cases[] = {{0, 37 * minute + 59'000, 37}, {1, 37 * minute, 37}, {15, 37 * minute, 30},
                 {15, 38 * minute, 45},         {30, 0, 0},           {6, 9 * minute, 12}};
    // Seconds are cut off first: 37 min 59 s counts 37 when rounding is 0. Otherwise the nearest
    // multiple wins: with 15, 37 minutes give 30 and 38 give 45. A tie goes up, so with 6, 9
    // minutes give 12.
    for (const Case& c : cases) {
        Settings settings;
        settings.rounding_minutes = c.rounding;
        const Attendance attendance(*utc, settings);
        EXPECT_EQ(attendance.worked_minutes(Shift{start, start + c.length}, now), c.worked)
            << c.rounding << " " << c.length;
    }
    const Attendance attendance(*utc, Settings{});
    // A shift still open today counts up to now, ten hours or 600 minutes. The same shift begun a
    // day earlier lacks its check-out and counts 0 rather than 34 hours.
    EXPECT_EQ(attendance.worked_minutes(Shift{start, std::nullopt}, now), 600);
    EXPECT_EQ(attendance.worked_minutes(Shift{start - day, std::nullopt}, now), 0);
}

TEST(Attendance, SettingsAndInstantsRefuseWhatTheyCannotRead)
{
    const Settings base;
    // The hour needs two digits and must stay below 24, the grace may not be negative or reach
    // 241, rounding must be a whole number, the named choices must be known ones, and the settings
    // must be an object.
    for (const char* bad : {R"({"workdayStart":"9:00"})", R"({"workdayStart":"24:00"})", R"({"lateGraceMinutes":-1})",
                            R"({"lateGraceMinutes":241})", R"({"roundingMinutes":1.5})", R"({"workLogPolicy":"often"})",
                            R"({"payPeriod":"daily"})", R"([])"})
        EXPECT_FALSE(server_companies::merge_settings(base, json::Value::parse(bad))) << bad;
    // A null field reads as not given, so payPeriod keeps the weekly it had in the base settings.
    auto merged =
        server_companies::merge_settings(base, json::Value::parse(R"({"workdayStart":"07:45","payPeriod":null})"));
    ASSERT_TRUE(merged);
    EXPECT_EQ(server_companies::settings_json(*merged)["workdayStart"], "07:45");
    EXPECT_EQ(server_companies::settings_json(*merged)["payPeriod"], "weekly");

    // Both texts name the same moment: 02:00 at +02:00 is midnight UTC. Fractions of a second are
    // accepted.
    EXPECT_EQ(instant("2024-05-01T00:00:00.000Z"), 1714521600000);
    EXPECT_EQ(instant("2024-05-01T02:00:00+02:00"), 1714521600000);
    // A date alone, a time without Z or offset, and text after the Z are refused, so an instant
    // can't depend on a guessed zone.
    for (const char* bad : {"2024-05-01", "yesterday", "2024-05-01T00:00:00", "2024-05-01T00:00:00Zjunk"})
        EXPECT_FALSE(server_companies::read_instant(bad)) << bad;
    // find_zone answers an unknown name with an empty result, where date::locate_zone would throw.
    EXPECT_FALSE(server_companies::find_zone("Mars/Olympus"));
}

TEST(Attendance, CsvCellsAreQuotedAndFormulasKeptAsText)
{
    struct Case {
        const char* cell;
        const char* written;
    } cases[] = {
        {"Ada", "Ada"},
        {"Lovelace, Ada", "\"Lovelace, Ada\""},
        {"said \"hi\"", "\"said \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1", "'+1"},
        {"-2", "'-2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"", ""},
    };
    // A cell that begins with =, +, -, @ or a tab gets an apostrophe in front, so a spreadsheet
    // shows it as text. Quoting looks at commas, quotes and line breaks: +1 becomes '+1 without
    // quotes, while the HYPERLINK cell is wrapped as well and has its inner quotes doubled.
    for (const Case& c : cases)
        EXPECT_EQ(server_companies::csv_cell(c.cell), c.written) << c.cell;
}

// The company's zone is picked so that it is about noon there now: the tests of
// lateness hold whenever they run.
std::string zone_at_noon()
{
    const auto now = std::chrono::system_clock::now();
    // The UTC hour, 0 to 23, so the offset below runs from 12 down to -11 and local time lies
    // between 12:00 and 12:59.
    const auto hour_of_day = std::chrono::duration_cast<std::chrono::hours>(now.time_since_epoch()).count() % 24;
    const long offset = 12 - hour_of_day;  // local = UTC + offset; Etc/GMT names carry the other sign
    if (offset == 0)
        return "Etc/GMT";
    // At 15 UTC the offset is -3 and the name is Etc/GMT+3, which means UTC-3; at 09 UTC it is 3
    // and the name is Etc/GMT-3.
    return std::string("Etc/GMT") + (offset > 0 ? "-" : "+") + std::to_string(std::labs(offset));
}

class Companies : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // Registering needs a running server, so a skipped or failed base SetUp ends here.
        if (IsSkipped() || HasFatalFailure())
            return;
        owner_ = registered();
        member_ = registered();
        stranger_ = registered();
    }

    Reply as(const Account& who, Method method, const std::string& path, std::optional<json::Value> body = {})
    {
        // An empty optional sends the request without a body; a value in it is sent as its JSON
        // text.
        return call_as(who, method, path, body ? std::optional(body->dump()) : std::nullopt);
    }
    // For calls that should succeed. A refusal is recorded with its path and body, but the run
    // goes on and the caller receives the error reply as JSON.
    json::Value ok(const Account& who, Method method, const std::string& path, std::optional<json::Value> body = {})
    {
        Reply reply = as(who, method, path, std::move(body));
        EXPECT_LT(reply.status, 300u) << path << ": " << reply.body;
        return reply.json();
    }
    // Fits refusals alone, as it reads the sentence under error.message.
    static std::string message(const Reply& reply) { return reply.json()["error"]["message"]; }

    // The owner's company with the member invited and accepted; answers the company id.
    std::string company_with_member(const json::Value& settings = json::Value())
    {
        json::Value company =
            ok(owner_, Method::Post, "/v1/companies",
               json::Value{{"name", "Acme Warehouse"}, {"timezone", zone_at_noon()}, {"settings", settings}});
        const std::string id = company["id"];
        // Role and team are sent as null: the person then joins as a plain member without a team.
        json::Value invited = ok(owner_, Method::Post, "/v1/companies/" + id + "/members",
                                 json::Value{{"email", member_.email},
                                             {"role", nullptr},
                                             {"displayName", "Grace Hopper"},
                                             {"jobTitle", "Picker"},
                                             {"teamId", nullptr}});
        json::Value invites = ok(member_, Method::Get, "/v1/companies/invites");
        EXPECT_EQ(invites.size(), 1u) << invites.dump();
        // The id returned to the inviter is the membership's, and the same id names the invitation
        // in the path. The answer has to come from the invited account.
        ok(member_, Method::Post, "/v1/companies/invites/" + invited["id"].get<std::string>() + "/respond",
           json::Value{{"action", "accept"}});
        return id;
    }

    Account owner_;
    Account member_;
    Account stranger_;
};

TEST_P(Companies, AnInvitedPersonJoinsThroughTheirInvitationAndOnlyOwnersAndManagersChangeTheCompany)
{
    json::Value company = ok(owner_, Method::Post, "/v1/companies",
                             json::Value{{"name", "  Acme  "},
                                         {"timezone", nullptr},
                                         {"settings", {{"workdayStart", "08:30"}, {"workLogPolicy", "required"}}}});
    // The name is trimmed, a null timezone becomes UTC, and settings that were not sent appear
    // with their defaults beside the two that were.
    EXPECT_EQ(company["name"], "Acme");
    EXPECT_EQ(company["timezone"], "UTC");
    EXPECT_EQ(company["role"], "owner");
    EXPECT_EQ(company["settings"],
              json::Value::parse(R"({"workdayStart":"08:30","lateGraceMinutes":0,"workLogPolicy":"required",
                                     "roundingMinutes":0,"payPeriod":"weekly"})"));
    const std::string id = company["id"];
    const std::string base = "/v1/companies/" + id;

    // No mail leaves the server: an address without an account here is refused with the sentence.
    Reply nobody = as(owner_, Method::Post, base + "/members", json::Value{{"email", "nobody@example.org"}});
    EXPECT_EQ(nobody.status, 404u);
    EXPECT_EQ(message(nobody), "There is no Zintra account with that e-mail on this server.");

    json::Value team = ok(owner_, Method::Post, base + "/teams", json::Value{{"name", "Night shift"}});
    // Team names are compared without regard to case, so this one clashes with Night shift.
    EXPECT_EQ(as(owner_, Method::Post, base + "/teams", json::Value{{"name", "night SHIFT"}}).status, 409u);
    json::Value invited = ok(owner_, Method::Post, base + "/members",
                             json::Value{{"email", member_.email},
                                         {"role", "member"},
                                         {"displayName", nullptr},
                                         {"jobTitle", "Driver"},
                                         {"teamId", team["id"]}});
    EXPECT_EQ(invited["status"], "invited");
    // An invitation still waiting for its answer already takes the place, so a second one for the
    // same address conflicts.
    EXPECT_EQ(as(owner_, Method::Post, base + "/members", json::Value{{"email", member_.email}}).status, 409u);
    // Before the answer the company is not the invited person's.
    EXPECT_TRUE(ok(member_, Method::Get, "/v1/companies").empty());
    // The answer is 404 and not 403: to someone who has not accepted, the company does not exist.
    EXPECT_EQ(as(member_, Method::Get, base).status, 404u);

    json::Value invites = ok(member_, Method::Get, "/v1/companies/invites");
    ASSERT_EQ(invites.size(), 1u);
    EXPECT_EQ(invites[0]["memberId"], invited["id"]);
    EXPECT_EQ(invites[0]["companyName"], "Acme");
    json::Value notifications = ok(member_, Method::Get, "/v1/workspace/notifications");
    ASSERT_EQ(notifications.size(), 1u) << notifications.dump();
    EXPECT_EQ(notifications[0]["kind"], "company_invite");
    EXPECT_EQ(notifications[0]["source"]["kind"], "companyInvite");
    // The notification carries the membership id, the same one that the respond path below takes.
    EXPECT_EQ(notifications[0]["source"]["id"], invited["id"]);
    // Only the invited person answers the invitation.
    const std::string respond = "/v1/companies/invites/" + invited["id"].get<std::string>() + "/respond";
    EXPECT_EQ(as(stranger_, Method::Post, respond, json::Value{{"action", "accept"}}).status, 404u);
    ok(member_, Method::Post, respond, json::Value{{"action", "accept"}});
    EXPECT_TRUE(ok(member_, Method::Get, "/v1/companies/invites").empty());
    json::Value mine = ok(member_, Method::Get, "/v1/companies");
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["role"], "member");
    // The team named in the invitation holds from the moment of acceptance; the owner belongs to
    // no team and is not counted.
    EXPECT_EQ(ok(member_, Method::Get, base + "/teams")[0]["memberCount"], 1);

    // Every act of a manager, tried by the member, and every read, tried by a stranger.
    const json::Value member_id = invited["id"];
    // Each act is tried twice with the same path and body, so a row needs to be valid apart from
    // the rights of whoever sends it.
    struct Act {
        Method method;
        std::string path;
        std::optional<json::Value> body;
    } acts[] = {
        {Method::Patch, base, json::Value{{"name", "Mine now"}, {"timezone", nullptr}, {"settings", nullptr}}},
        {Method::Delete, base, std::nullopt},
        {Method::Post, base + "/teams", json::Value{{"name", "Mine"}}},
        {Method::Patch, base + "/teams/" + team["id"].get<std::string>(), json::Value{{"name", "Mine"}}},
        {Method::Delete, base + "/teams/" + team["id"].get<std::string>(), std::nullopt},
        {Method::Get, base + "/members", std::nullopt},
        {Method::Post, base + "/members", json::Value{{"email", stranger_.email}}},
        {Method::Patch, base + "/members/" + member_id.get<std::string>(), json::Value{{"role", "owner"}}},
        {Method::Get, base + "/checkins", std::nullopt},
        {Method::Get, base + "/checkins/recap?range=today", std::nullopt},
        {Method::Get, base + "/checkins/export?format=csv", std::nullopt},
    };
    // A member knows the company and is told 403; a stranger gets 404 with the sentence for a
    // missing company, so the reply does not give away that it exists.
    for (const Act& act : acts) {
        Reply refused = as(member_, act.method, act.path, act.body);
        EXPECT_EQ(refused.status, 403u) << act.path << ": " << refused.body;
        Reply hidden = as(stranger_, act.method, act.path, act.body);
        EXPECT_EQ(hidden.status, 404u) << act.path << ": " << hidden.body;
        EXPECT_EQ(message(hidden), "There is no such company.");
    }
    EXPECT_EQ(message(as(member_, Method::Patch, base, json::Value{{"name", "x"}})),
              "Only owners and managers can change this.");
    for (const std::string& path : {base, base + "/teams", base + "/checkins/me"})
        EXPECT_EQ(as(stranger_, Method::Get, path).status, 404u) << path;
    EXPECT_EQ(as(stranger_, Method::Post, base + "/checkins/in", json::Value::object()).status, 404u);
    // The refused renames and the refused delete left the company as it was.
    EXPECT_EQ(ok(owner_, Method::Get, base)["name"], "Acme");
}

TEST_P(Companies, RolesKeepAnOwnerAndAManagerCannotMakeOrChangeOwners)
{
    const std::string id = company_with_member();
    const std::string base = "/v1/companies/" + id;
    json::Value members = ok(owner_, Method::Get, base + "/members");
    ASSERT_EQ(members.size(), 2u);
    // The list puts the owner first and the invited member second, and the ids are taken by that
    // position.
    const std::string owner_member = members[0]["id"];
    const std::string member = members[1]["id"];
    EXPECT_EQ(members[1]["displayName"], "Grace Hopper");

    // The sole owner can neither be given a lower role nor be removed. Both are a conflict with
    // the company's state, 409, and not a lack of rights.
    Reply last = as(owner_, Method::Patch, base + "/members/" + owner_member, json::Value{{"role", "member"}});
    EXPECT_EQ(last.status, 409u);
    EXPECT_EQ(message(last), "A company needs at least one owner.");
    EXPECT_EQ(as(owner_, Method::Patch, base + "/members/" + owner_member, json::Value{{"status", "removed"}}).status,
              409u);

    ok(owner_, Method::Patch, base + "/members/" + member, json::Value{{"role", "manager"}});
    EXPECT_EQ(ok(member_, Method::Get, "/v1/companies")[0]["role"], "manager");
    // The manager's rights end at ownership: they cannot raise themselves to owner, nor suspend
    // someone who is one.
    EXPECT_EQ(as(member_, Method::Patch, base + "/members/" + member, json::Value{{"role", "owner"}}).status, 403u);
    EXPECT_EQ(
        as(member_, Method::Patch, base + "/members/" + owner_member, json::Value{{"status", "suspended"}}).status,
        403u);
    // A manager changes the company but does not delete it.
    ok(member_, Method::Patch, base, json::Value{{"name", "Acme Two"}, {"timezone", nullptr}, {"settings", nullptr}});
    EXPECT_EQ(as(member_, Method::Delete, base).status, 403u);
    // A manager may change the timezone, so this refusal is about the unknown zone and comes as
    // 400.
    Reply zone = as(member_, Method::Patch, base, json::Value{{"timezone", "Mars/Olympus"}});
    EXPECT_EQ(zone.status, 400u);

    // A team set, then cleared; a suspended member keeps no rights and can be reactivated.
    json::Value team = ok(owner_, Method::Post, base + "/teams", json::Value{{"name", "Dock"}});
    EXPECT_EQ(ok(owner_, Method::Patch, base + "/members/" + member, json::Value{{"teamId", team["id"]}})["teamId"],
              team["id"]);
    // clearTeam wins over a teamId sent in the same request.
    EXPECT_TRUE(ok(owner_, Method::Patch, base + "/members/" + member,
                   json::Value{{"teamId", team["id"]}, {"clearTeam", true}})["teamId"]
                    .is_null());
    ok(owner_, Method::Patch, base + "/members/" + member, json::Value{{"status", "suspended"}});
    // A suspended member is answered like a stranger, for reads and for check-ins.
    EXPECT_EQ(as(member_, Method::Get, base).status, 404u);
    EXPECT_EQ(as(member_, Method::Post, base + "/checkins/in", json::Value::object()).status, 404u);
    ok(owner_, Method::Patch, base + "/members/" + member, json::Value{{"status", "active"}});
    EXPECT_EQ(as(member_, Method::Get, base).status, 200u);

    // The owner deletes the company, and it is gone for everyone.
    ok(owner_, Method::Delete, base);
    // The manager was active again just before, so the 404 comes from the deletion and not from
    // the suspension.
    EXPECT_EQ(as(member_, Method::Get, base).status, 404u);
    EXPECT_TRUE(ok(owner_, Method::Get, "/v1/companies").empty());
}

// 09:00 plus 240 minutes is 13:00, and the chosen zone keeps local time below that, so the first
// arrival is on time whenever the test runs. With the grace set to 0, the same arrival is hours
// late.
TEST_P(Companies, CheckInsCarryTheirComputedStatusesAndTheRecapAndExportCountThem)
{
    // About noon in the company's zone: the day started at 09:00 with 240 minutes of grace.
    const std::string id = company_with_member({{"workdayStart", "09:00"}, {"lateGraceMinutes", 240}});
    const std::string base = "/v1/companies/" + id;

    json::Value in = ok(member_, Method::Post, base + "/checkins/in", json::Value::object());
    EXPECT_EQ(in["status"], "on_site");
    EXPECT_EQ(in["memberName"], "Grace Hopper");
    EXPECT_EQ(in["jobTitle"], "Picker");
    EXPECT_TRUE(in["checkOutAt"].is_null());
    Reply twice = as(member_, Method::Post, base + "/checkins/in", json::Value::object());
    // A person has at most one open shift, so a second check-in conflicts until the first is
    // checked out.
    EXPECT_EQ(twice.status, 409u);
    EXPECT_EQ(message(twice), "You are already checked in.");

    // The status is worked out when read: with no grace the same arrival is late.
    ok(owner_, Method::Patch, base, json::Value{{"settings", {{"lateGraceMinutes", 0}}}});
    EXPECT_EQ(ok(member_, Method::Get, base + "/checkins/me?limit=5")[0]["status"], "late");

    // The summary holds a formula, quotes and a comma. The API has to return it unchanged; only
    // the CSV export below rewrites it.
    json::Value out = ok(member_, Method::Post, base + "/checkins/out",
                         json::Value{{"workSummary", "=HYPERLINK(\"http://evil\"), then \"restocked\""}});
    EXPECT_EQ(out["status"], "checked_out");
    EXPECT_EQ(out["workSummary"], "=HYPERLINK(\"http://evil\"), then \"restocked\"");
    // No shift is open any more, so there is nothing to check out of.
    EXPECT_EQ(as(member_, Method::Post, base + "/checkins/out", json::Value{{"workSummary", nullptr}}).status, 409u);

    // The owner's own shift, left open yesterday: its check-out is missing and it counts nothing.
    json::Value open = ok(owner_, Method::Post, base + "/checkins/in", json::Value::object());
    // Moved back by exactly 24 hours, the check-in falls about noon of the previous local day,
    // well clear of midnight on both sides.
    const std::int64_t yesterday = open["checkInAt"].get<std::int64_t>() - day;
    json::Value amended =
        ok(owner_, Method::Patch, base + "/checkins/entries/" + open["id"].get<std::string>(),
           json::Value{
               {"checkInAt", yesterday}, {"checkOutAt", nullptr}, {"clearCheckOut", false}, {"workSummary", nullptr}});
    EXPECT_EQ(amended["status"], "missing_checkout");
    EXPECT_EQ(amended["workedMinutes"], 0);
    // One hour before its own check-in: a shift cannot end before it began.
    Reply backwards = as(owner_, Method::Patch, base + "/checkins/entries/" + open["id"].get<std::string>(),
                         json::Value{{"checkOutAt", yesterday - hour}});
    EXPECT_EQ(backwards.status, 400u);
    // Amending a shift takes a manager or owner, even when the shift is the member's own.
    EXPECT_EQ(as(member_, Method::Patch, base + "/checkins/entries/" + in["id"].get<std::string>(),
                 json::Value{{"workSummary", "mine"}})
                  .status,
              403u);

    // The member's shift made 38 minutes long, snapped to the company's 15.
    ok(owner_, Method::Patch, base, json::Value{{"settings", {{"roundingMinutes", 15}}}});
    const std::int64_t start = in["checkInAt"];
    // 38 minutes lie nearer to 45 than to 30. The check-out is ahead of the clock here, and the
    // shift still counts as checked out.
    EXPECT_EQ(ok(owner_, Method::Patch, base + "/checkins/entries/" + in["id"].get<std::string>(),
                 json::Value{{"checkOutAt", start + 38 * minute}})["workedMinutes"],
              45);

    // The member's shift today is checked out, late under a grace of 0, and worth 45 minutes. The
    // owner's open shift from yesterday counts as a missing check-out, and the owner is also not
    // yet in today. The average divides by the one person with worked time, so it is 45 and not
    // 22.
    json::Value recap = ok(owner_, Method::Get, base + "/checkins/recap?range=today");
    EXPECT_EQ(recap["totalMembers"], 2);
    EXPECT_EQ(recap["onSite"], 0);
    EXPECT_EQ(recap["missingCheckout"], 1);
    EXPECT_EQ(recap["checkedOut"], 1);
    EXPECT_EQ(recap["late"], 1);
    EXPECT_EQ(recap["notYetIn"], 1);
    EXPECT_EQ(recap["workedMinutes"], 45);
    EXPECT_EQ(recap["avgMinutesPerPerson"], 45);
    EXPECT_EQ(as(owner_, Method::Get, base + "/checkins/recap?range=decade").status, 400u);

    // The shift list pages by its cursor and filters by the computed status.
    json::Value first = ok(owner_, Method::Get, base + "/checkins?limit=1");
    ASSERT_EQ(first["entries"].size(), 1u);
    // Latest check-in first: the member's shift leads although the owner's was created after it,
    // because that one was moved to yesterday.
    EXPECT_EQ(first["entries"][0]["id"], in["id"]);
    ASSERT_TRUE(first["nextCursor"].is_string());
    json::Value second =
        ok(owner_, Method::Get, base + "/checkins?limit=1&cursor=" + first["nextCursor"].get<std::string>());
    ASSERT_EQ(second["entries"].size(), 1u);
    EXPECT_EQ(second["entries"][0]["id"], open["id"]);
    // The last page has no cursor, which is how a caller knows to stop.
    EXPECT_TRUE(second["nextCursor"].is_null());
    // The program sends its instants percent-encoded: a window from an hour ago holds today's shift only.
    const std::string an_hour_ago =
        server_companies::Attendance(*date::locate_zone("UTC"), Settings{}).local_text(start - hour).substr(0, 19) +
        ".000Z";
    // The first 19 characters of the local text, such as 2024-03-31T09:30:00, are kept, and the
    // offset after them gives way to .000Z. That is right because the zone used is UTC.
    std::string encoded = an_hour_ago;
    // Each pass replaces the first colon left. The replacement contains none, so the loop ends
    // when the last is gone.
    for (std::size_t colon; (colon = encoded.find(':')) != std::string::npos;)
        encoded.replace(colon, 1, "%3A");
    json::Value recent = ok(owner_, Method::Get, base + "/checkins?from=" + encoded + "&limit=20");
    ASSERT_EQ(recent["entries"].size(), 1u) << an_hour_ago;
    EXPECT_EQ(recent["entries"][0]["id"], in["id"]);
    // No stored field holds this status, so the filter has to work it out for each shift;
    // yesterday's open one is the single match.
    json::Value missing = ok(owner_, Method::Get, base + "/checkins?status=missing_checkout");
    ASSERT_EQ(missing["entries"].size(), 1u);
    EXPECT_EQ(missing["entries"][0]["id"], open["id"]);
    EXPECT_EQ(as(owner_, Method::Get, base + "/checkins?status=asleep").status, 400u);

    Reply csv = as(owner_, Method::Get, base + "/checkins/export?format=csv");
    ASSERT_EQ(csv.status, 200u) << csv.body;
    EXPECT_EQ(csv.content_type, "text/csv; charset=utf-8");
    // Lines end in CR LF, so the first line is the header alone, and the order of its columns is
    // fixed here.
    EXPECT_EQ(csv.body.substr(0, csv.body.find("\r\n")),
              "Employee,Email,Job title,Team,Check-in,Check-out,Worked minutes,Status,Work summary");
    // Checks three neighbouring columns at once: minutes, status and summary. The summary gets its
    // apostrophe first and is then quoted, so it ends in three quotes, two for the doubled inner
    // one and one that closes the cell.
    EXPECT_NE(csv.body.find(",45,checked_out,\"'=HYPERLINK(\"\"http://evil\"\"), then \"\"restocked\"\"\"\r\n"),
              std::string::npos)
        << csv.body;
    EXPECT_NE(csv.body.find("missing_checkout"), std::string::npos);
}

TEST_P(Companies, ADeletedAccountTakesTheCompaniesItAloneOwnedAndItsMembershipsElsewhere)
{
    const std::string id = company_with_member();
    // Gives the member a check-in in the owner's company, so the empty list below shows that their
    // shifts go with the account.
    ok(member_, Method::Post, "/v1/companies/" + id + "/checkins/in", json::Value::object());
    // The member owns a company of their own too.
    json::Value own = ok(member_, Method::Post, "/v1/companies", json::Value{{"name", "Side gig"}});
    // The owner is invited but does not answer, which leaves an invitation pending when the
    // inviting company disappears.
    ok(member_, Method::Post, "/v1/companies/" + own["id"].get<std::string>() + "/members",
       json::Value{{"email", owner_.email}});

    ASSERT_EQ(as(member_, Method::Post, "/v1/auth/delete-account", json::Value{{"password", member_.password}}).status,
              200u);

    // The owner's company stays, with the owner as its one member.
    EXPECT_EQ(ok(owner_, Method::Get, "/v1/companies/" + id + "/members").size(), 1u);
    EXPECT_TRUE(ok(owner_, Method::Get, "/v1/companies/" + id + "/checkins")["entries"].empty());
    // The pending invitation went with the company that the deleted account alone owned.
    EXPECT_TRUE(ok(owner_, Method::Get, "/v1/companies/invites").empty());
    // Without a range the recap still answers, and it no longer counts the deleted member.
    EXPECT_EQ(ok(owner_, Method::Get, "/v1/companies/" + id + "/checkins/recap")["totalMembers"], 1);
}

TEST_P(Companies, TheAccountExportHoldsEachMembershipWithItsCompanyAndOnlyTheUsersOwnCheckIns)
{
    const std::string id = company_with_member();
    const std::string base = "/v1/companies/" + id + "/checkins";
    ok(member_, Method::Post, base + "/in", json::Value::object());
    ok(member_, Method::Post, base + "/out", json::Value{{"workSummary", "Packed 40 boxes"}});
    // The owner's shift stays open. It gives the member's export something to leave out and the
    // owner's export a null check-out.
    ok(owner_, Method::Post, base + "/in", json::Value::object());
    json::Value left = ok(member_, Method::Post, "/v1/companies", json::Value{{"name", "Side gig"}});
    // This company is created and deleted again, so one membership is expected in the export and
    // not two.
    ok(member_, Method::Delete, "/v1/companies/" + left["id"].get<std::string>());

    auto companies_of = [&](const Account& who) {
        return ok(who, Method::Get, "/v1/auth/account/export")["companies"];
    };
    const json::Value mine = companies_of(member_);
    ASSERT_EQ(mine.size(), 1u) << "a deleted company is not kept: " << mine.dump();
    EXPECT_EQ(mine[0]["company"]["id"], id);
    EXPECT_EQ(mine[0]["company"]["name"], "Acme Warehouse");
    EXPECT_EQ(mine[0]["company"]["role"], "member");
    EXPECT_EQ(mine[0]["membership"]["displayName"], "Grace Hopper");
    EXPECT_EQ(mine[0]["membership"]["status"], "active");
    // Two shifts exist in this company, one for each person, so a single entry shows that the
    // export picks by user and not by company.
    ASSERT_EQ(mine[0]["checkins"].size(), 1u) << "only the member's own: " << mine[0]["checkins"].dump();
    EXPECT_EQ(mine[0]["checkins"][0]["workSummary"], "Packed 40 boxes") << "opened from its seal";
    EXPECT_FALSE(mine[0]["checkins"][0]["checkOutAt"].is_null());

    const json::Value owners = companies_of(owner_);
    ASSERT_EQ(owners.size(), 1u);
    EXPECT_EQ(owners[0]["company"]["role"], "owner");
    ASSERT_EQ(owners[0]["checkins"].size(), 1u);
    // The open shift is exported too, with its check-out as null.
    EXPECT_TRUE(owners[0]["checkins"][0]["checkOutAt"].is_null());
    EXPECT_TRUE(companies_of(stranger_).empty());
}

// The API tests run once for each value of stores(); the Attendance tests use no server and run
// once.
INSTANTIATE_TEST_SUITE_P(Stores, Companies, ::testing::ValuesIn(stores()));

}  // namespace
}  // namespace server_tests
