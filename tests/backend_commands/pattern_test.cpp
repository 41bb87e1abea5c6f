// The frame every thin backend command shares: ids as one encoded segment each,
// query pairs, bodies with every key, argument kinds, the renewal after a 401,
// and the error texts of refusals, for every command against the fake backend.
#include <gtest/gtest.h>

#include "backend_command/request.hpp"
#include "backend_commands/social_device.hpp"

namespace social_test {
namespace {

using backend_command::append_query_string;
using backend_command::fill_path;

// fill_path puts one id into each {} in list order and percent-encodes it, so an id can never add
// a segment or start a query.
TEST(RequestPathTest, EachIdIsOneEncodedSegment)
{
    // The characters - . _ ~ pass through unchanged. The first {} takes "c1" and the second
    // "t-2._~".
    EXPECT_EQ(fill_path("/v1/companies/{}/teams/{}", {"c1", "t-2._~"}), "/v1/companies/c1/teams/t-2._~");
    EXPECT_EQ(fill_path("/v1/shares/{}", {"a/b?c"}), "/v1/shares/a%2Fb%3Fc");
    // Encoding works byte by byte on UTF-8: é is C3 A9 and gives two escapes. A space becomes %20,
    // not a plus sign.
    EXPECT_EQ(fill_path("/v1/shares/{}", {"caf\xc3\xa9 1"}), "/v1/shares/caf%C3%A9%201");
    // An empty id is not refused here; it leaves an empty last segment, so the path ends in a
    // slash.
    EXPECT_EQ(fill_path("/v1/companies/{}", {""}), "/v1/companies/");
    // A segment of dots would climb the path; it is encoded whole.
    EXPECT_EQ(fill_path("/v1/companies/{}/members", {".."}), "/v1/companies/%2E%2E/members");
}

// An absent value and an empty one differ: std::nullopt drops the pair, while "" keeps the key
// with nothing after the equals sign.
TEST(RequestPathTest, QueryKeepsPairsWithValuesInOrder)
{
    // With every pair dropped, not even the question mark is added.
    EXPECT_EQ(append_query_string("/p", {{"a", std::nullopt}, {"b", std::nullopt}}), "/p");
    // The missing "to" sits between two present pairs and must not leave a doubled ampersand
    // behind.
    EXPECT_EQ(append_query_string("/p", {{"from", "2024-05-01T00:00:00.000Z"}, {"to", std::nullopt}, {"limit", "20"}}),
              "/p?from=2024-05-01T00%3A00%3A00.000Z&limit=20");
    // Inside a value &, = and + are encoded; left bare, they would split the pair or could be read
    // back as a space.
    EXPECT_EQ(append_query_string("/p", {{"teamId", ""}, {"status", "a&b=c+d"}}), "/p?teamId=&status=a%26b%3Dc%2Bd");
}

// One command with just enough valid arguments to get past the argument checks, so that what fails
// in the tests below is the status or the session and not the input.
struct CommandCase {
    const char* name;
    json::Value args;
    // Used twice: as the path on which the server is told to fail, and as the expected start of
    // the path it recorded.
    const char* path_prefix;  // of its one request
};

// Two tests walk this table. It is kept by hand and not compared with social_commands(), so a new
// command is covered only once it has a row here.
std::vector<CommandCase> every_command()
{
    return {
        {"company_list", {}, "/v1/companies"},
        {"company_get", {{"companyId", "c1"}}, "/v1/companies/c1"},
        {"company_create", {{"name", "Acme"}}, "/v1/companies"},
        {"company_update", {{"companyId", "c1"}}, "/v1/companies/c1"},
        {"company_delete", {{"companyId", "c1"}}, "/v1/companies/c1"},
        {"company_teams_list", {{"companyId", "c1"}}, "/v1/companies/c1/teams"},
        {"company_team_create", {{"companyId", "c1"}, {"name", "Ops"}}, "/v1/companies/c1/teams"},
        {"company_team_update", {{"companyId", "c1"}, {"teamId", "t1"}, {"name", "Ops"}}, "/v1/companies/c1/teams/t1"},
        {"company_team_delete", {{"companyId", "c1"}, {"teamId", "t1"}}, "/v1/companies/c1/teams/t1"},
        {"company_members_list", {{"companyId", "c1"}}, "/v1/companies/c1/members"},
        {"company_member_invite", {{"companyId", "c1"}, {"email", "x@y.z"}}, "/v1/companies/c1/members"},
        {"company_member_update", {{"companyId", "c1"}, {"memberId", "m1"}}, "/v1/companies/c1/members/m1"},
        {"company_invites_list", {}, "/v1/companies/invites"},
        {"company_invite_respond", {{"memberId", "m1"}, {"action", "accept"}}, "/v1/companies/invites/m1"},
        {"checkin_in", {{"companyId", "c1"}}, "/v1/companies/c1/checkins/in"},
        {"checkin_out", {{"companyId", "c1"}}, "/v1/companies/c1/checkins/out"},
        {"checkins_me", {{"companyId", "c1"}}, "/v1/companies/c1/checkins/me"},
        {"checkins_list", {{"companyId", "c1"}}, "/v1/companies/c1/checkins"},
        {"checkins_recap", {{"companyId", "c1"}}, "/v1/companies/c1/checkins/recap"},
        {"checkins_export", {{"companyId", "c1"}}, "/v1/companies/c1/checkins/export"},
        {"checkin_amend", {{"companyId", "c1"}, {"entryId", "e1"}}, "/v1/companies/c1/checkins/entries/e1"},
        {"integrations_list", {}, "/v1/integrations"},
        {"integrations_connect", {{"provider", "github"}}, "/v1/integrations/github/connect"},
        {"integrations_submit_credentials",
         {{"provider", "email"}, {"fields", json::Value::object()}},
         "/v1/integrations/email/credentials"},
        {"integrations_disconnect", {{"connectionId", "k1"}}, "/v1/integrations/connections/k1"},
        {"share_create",
         {{"collection", "notes"}, {"objectId", "n1"}, {"recipientEmail", "bob@example.com"}},
         "/v1/shares"},
        {"shares_list", {}, "/v1/shares"},
        {"share_role_set", {{"shareId", "s1"}, {"role", "viewer"}}, "/v1/shares/s1"},
        {"share_remove", {{"shareId", "s1"}}, "/v1/shares/s1"},
        {"share_respond", {{"shareId", "s1"}, {"action", "accept"}}, "/v1/shares/s1/respond"},
        {"attachment_list", {}, "/v1/attachments"},
        {"attachment_upload",
         {{"fileName", "a.txt"}, {"mime", "text/plain"}, {"dataBase64", "aGk="}},
         "/v1/attachments"},
        {"attachment_download", {{"id", "a1"}}, "/v1/attachments/a1"},
        {"attachment_delete", {{"id", "a1"}}, "/v1/attachments/a1"},
        {"automation_run", {{"id", "auto-1"}}, "/v1/automations/auto-1/run"},
    };
}

// Runs each command against each refusal. The text must be the same whatever the command, which
// holds only while they all report a failed status in the same way.
TEST_F(SocialTest, EveryCommandGivesTheStatusErrorTexts)
{
    struct Refusal {
        unsigned status;
        std::string body;
        std::string text;
    };
    // The text is the status with its reason phrase, then a colon and the raw body. JSON bodies
    // are quoted whole, without picking out the message, and a body of nothing but whitespace
    // counts as empty, so the 500 case ends after the phrase.
    const std::vector<Refusal> refusals = {
        {403, R"({"error":{"message":"no right"}})",
         R"(Backend request failed with status 403 Forbidden: {"error":{"message":"no right"}})"},
        {404, "", "Backend request failed with status 404 Not Found"},
        {500, " \n\t", "Backend request failed with status 500 Internal Server Error"},
        {503, "down for maintenance",
         "Backend request failed with status 503 Service Unavailable: down for maintenance"},
    };
    for (const auto& command : every_command()) {
        for (const auto& refusal : refusals) {
            // Cleared on each round, so the count below covers this one call.
            server.clear_requests();
            // The fault is spent after one request. A command that tried again would show up as a
            // second recorded request.
            server.fail_next(command.path_prefix, refusal.status, 1, refusal.body);
            EXPECT_EQ(error_of(command.name, command.args), refusal.text) << command.name << " " << refusal.status;
            // One request, sent once: a refusal is never tried again.
            auto requests = server.requests();
            // An ASSERT, because requests[0] is read right after it.
            ASSERT_EQ(requests.size(), 1u) << command.name;
            EXPECT_TRUE(requests[0].path.starts_with(command.path_prefix)) << command.name << " " << requests[0].path;
        }
    }
}

// The arguments are the valid ones from the table, so the missing session is what stops each
// command, and it does so before a request goes out.
TEST_F(SocialTest, EveryCommandStopsWithoutASessionAndSendsNothing)
{
    // Built from the commands alone, without a server or an account id, unlike the fixture's own
    // two devices.
    devices::CommandDevice signed_out{social_commands()};
    for (const auto& command : every_command()) {
        auto reply = signed_out.invoke(command.name, command.args);
        ASSERT_FALSE(reply) << command.name;
        EXPECT_EQ(reply.error(), "Sign in to cloud sync first") << command.name;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SocialTest, ARefusedTokenIsRenewedOnceAndTheRequestSentAgain)
{
    // The first POST is refused for its old token, one refresh follows, and the POST is sent
    // again: two POSTs and one refresh in the counts below.
    server.expire_access_tokens();
    auto company = ada.ok("company_create", {{"name", "Acme"}});
    EXPECT_EQ(company["name"], "Acme");
    EXPECT_EQ(server.count("POST", "/v1/companies"), 2u);
    EXPECT_EQ(server.count("POST", "/v1/auth/refresh"), 1u);

    // Refused again after the renewal: signed out locally.
    server.clear_requests();
    // Two 401s are queued: one for the first send and one for the resend after the renewal. A
    // single one would be hidden by a successful resend.
    server.fail_next("/v1/companies", 401, 2);
    EXPECT_EQ(error_of("company_list", {}), "Backend request failed with status 401 Unauthorized");
    EXPECT_EQ(server.count("GET", "/v1/companies"), 2u);
    // The text has changed from a status to a missing session: the second 401 ended the session,
    // so this call fails without asking the server.
    EXPECT_EQ(error_of("company_list", {}), "Sign in to cloud sync first");
}

// Argument kinds are checked strictly and before sending; nothing is converted, so "20" is not a
// number and "yes" is not a flag.
TEST_F(SocialTest, ArgumentsOfTheWrongKindSendNothing)
{
    // A limit must be an integer in the JSON itself: 20.0 is refused like 2.5, although its value
    // is whole. 9223372036854775808 is 2^63, one more than a signed 64-bit integer can hold.
    const std::vector<std::pair<const char*, json::Value>> rejected = {
        {"company_get", json::Value::object()},  // required text missing
        {"company_get", {{"companyId", nullptr}}},  // required text null
        {"company_create", {{"name", "Acme"}, {"timezone", 3}}},  // optional text as a number
        {"company_member_update", {{"companyId", "c"}, {"memberId", "m"}, {"clearTeam", "yes"}}},
        {"checkins_list", {{"companyId", "c"}, {"limit", 2.5}}},
        {"checkins_list", {{"companyId", "c"}, {"limit", 20.0}}},
        {"checkins_list", {{"companyId", "c"}, {"limit", "20"}}},
        {"checkins_me", {{"companyId", "c"}, {"limit", 9223372036854775808ULL}}},
        {"checkin_amend", {{"companyId", "c"}, {"entryId", "e"}, {"checkInAt", 1.5}}},
        {"integrations_submit_credentials", {{"provider", "email"}, {"fields", {{"user", 5}}}}},
        {"integrations_submit_credentials", {{"provider", "email"}, {"fields", nullptr}}},
        {"attachment_upload", {{"fileName", "a"}, {"mime", "b"}}},
        {"attachment_upload", {{"fileName", "a"}, {"mime", "b"}, {"dataBase64", json::Value::array()}}},
        {"share_create", {{"collection", "notes"}, {"objectId", 7}, {"recipientEmail", "bob@example.com"}}},
    };
    for (const auto& [name, args] : rejected) {
        auto reply = ada.invoke(name, args);
        ASSERT_FALSE(reply) << name << " " << args.dump();
        // The exact wording is left open; the error only has to name the command.
        EXPECT_NE(reply.error().find(name), std::string::npos) << reply.error();
    }
    // Nothing was cleared in this test, so the list covers everything since the fixture was built.
    EXPECT_TRUE(server.requests().empty());
}

// The same encoding as in the RequestPathTest cases, now seen from the server's side. The calls
// are expected to fail there, so error_of is used and its text ignored.
TEST_F(SocialTest, IdsStayInsideTheirOwnSegment)
{
    server.clear_requests();
    error_of("company_team_update", {{"companyId", "a/../b"}, {"teamId", "t?x=1"}, {"name", "Ops"}});
    // The slashes and the question mark are escaped, but the dots in "a/../b" stay, because they
    // are only part of a longer segment.
    EXPECT_EQ(only_request().target, "/v1/companies/a%2F..%2Fb/teams/t%3Fx%3D1");
    server.clear_requests();
    error_of("integrations_disconnect", {{"connectionId", ".."}});
    // Here the dots are the whole segment, so they are escaped as well.
    EXPECT_EQ(only_request().target, "/v1/integrations/connections/%2E%2E");
    server.clear_requests();
    error_of("attachment_download", {{"id", "x y/\xc3\xa9"}});
    EXPECT_EQ(only_request().target, "/v1/attachments/x%20y%2F%C3%A9");
}

// A 2xx status alone is not enough for commands that hand on the server's reply: the body must
// parse as JSON. Deletes ignore the body and answer null.
TEST_F(SocialTest, PassthroughRepliesMustBeJsonAndDeletesAnswerNull)
{
    // The last path segments "empty", "with-body" and "quiet" are used below as the ids, so each
    // command lands on its prepared answer.
    server.route("PATCH", "/v1/shares/empty", [](const auto&, const auto&) {
        return fake_backend::Reply{204, "", "application/json"};
    });
    server.route("DELETE", "/v1/shares/with-body", [](const auto&, const auto&) {
        return fake_backend::Reply{200, R"({"gone":true})", "application/json"};
    });
    server.route("POST", "/v1/automations/quiet/run", [](const auto&, const auto&) {
        return fake_backend::Reply{204, "", "application/json"};
    });
    EXPECT_EQ(error_of("share_role_set", {{"shareId", "empty"}, {"role", "viewer"}}), "error decoding response body");
    EXPECT_EQ(error_of("automation_run", {{"id", "quiet"}}), "error decoding response body");
    // The server sent {"gone":true}, yet the caller gets null.
    EXPECT_EQ(ada.ok("share_remove", {{"shareId", "with-body"}}), json::Value(nullptr));
}

}  // namespace
}  // namespace social_test
