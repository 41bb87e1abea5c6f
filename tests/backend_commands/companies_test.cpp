// Companies, teams, members and invitations against the fake backend.
#include <gtest/gtest.h>

#include "backend_commands/social_device.hpp"

namespace social_test {
namespace {

// Follows companies through their commands with two devices, ada as the owner and bob as the
// person invited. Some tests parse the last recorded request body and compare it as JSON, so the
// order of keys in the text does not matter. The long test is a chain in which each step uses ids
// from earlier answers: team, invitation, acceptance, removal from the team, deletion. Refusals
// are checked by the error text, which carries the backend's status.
json::Value body_of(const fake_backend::RecordedRequest& request) { return json::Value::parse(request.body); }

TEST_F(SocialTest, BodiesCarryEveryKeyWithNullForAbsentArguments)
{
    // Only the name is given, yet the body must still hold timezone and settings as null rather
    // than leave them out.
    auto company = ada.ok("company_create", {{"name", "Acme"}});
    auto id = company["id"].get<std::string>();
    EXPECT_EQ(body_of(server.requests().back()),
              (json::Value{{"name", "Acme"}, {"timezone", nullptr}, {"settings", nullptr}}));

    // The company id is missing from the expected body, and even the name may be null in an
    // update.
    ada.ok("company_update", {{"companyId", id}});
    EXPECT_EQ(body_of(server.requests().back()),
              (json::Value{{"name", nullptr}, {"timezone", nullptr}, {"settings", nullptr}}));

    // The nested settings must come back equal as a whole, with the number still a number and the
    // keys unchanged.
    json::Value settings = {{"workdayStart", "09:00"}, {"workLogPolicy", "required"}, {"lateGraceMinutes", 10}};
    auto updated = ada.ok("company_update", {{"companyId", id}, {"timezone", "Europe/Rome"}, {"settings", settings}});
    EXPECT_EQ(updated["settings"], settings);
    EXPECT_EQ(updated["timezone"], "Europe/Rome");

    ada.ok("company_member_invite", {{"companyId", id}, {"email", "bob@example.com"}});
    EXPECT_EQ(body_of(server.requests().back()), (json::Value{{"email", "bob@example.com"},
                                                              {"role", nullptr},
                                                              {"displayName", nullptr},
                                                              {"jobTitle", nullptr},
                                                              {"teamId", nullptr}}));
}

TEST_F(SocialTest, ACompanyGrowsTeamsAndTakesInAnInvitedMember)
{
    auto company_id =
        ada.ok("company_create", {{"name", "Acme"}, {"timezone", "Europe/Rome"}})["id"].get<std::string>();
    auto team = ada.ok("company_team_create", {{"companyId", company_id}, {"name", "Ops"}});
    auto team_id = team["id"].get<std::string>();
    EXPECT_EQ(
        ada.ok("company_team_update", {{"companyId", company_id}, {"teamId", team_id}, {"name", "Field"}})["name"],
        "Field");

    // The team id comes from the team made above, so bob belongs to a team from the start and the
    // later clearTeam has something to undo.
    auto invited = ada.ok("company_member_invite", {{"companyId", company_id},
                                                    {"email", "bob@example.com"},
                                                    {"role", "member"},
                                                    {"jobTitle", "Driver"},
                                                    {"teamId", team_id}});
    EXPECT_EQ(invited["status"], "invited");

    // Bob learns of the invitation from his own list, which holds the member id he must answer
    // with.
    auto invites = bob.ok("company_invites_list");
    ASSERT_EQ(invites.size(), 1u);
    EXPECT_EQ(invites[0]["companyName"], "Acme");
    auto member_id = invites[0]["memberId"].get<std::string>();
    // Until he accepts, bob has no company in his list. The steps below count on him being a
    // member, above all the refused update.
    bob.ok("company_invite_respond", {{"memberId", member_id}, {"action", "accept"}});
    auto bobs = bob.ok("company_list");
    ASSERT_EQ(bobs.size(), 1u);
    EXPECT_EQ(bobs[0]["role"], "member");

    // Out of the team: a request of its own, with clearTeam and no team.
    auto moved =
        ada.ok("company_member_update", {{"companyId", company_id}, {"memberId", member_id}, {"clearTeam", true}});
    // The answer leaves teamId out altogether, while the request below carries it as null. In a
    // request null is also how an absent argument looks, so leaving a team needs the separate
    // clearTeam flag.
    EXPECT_FALSE(moved.contains("teamId"));
    EXPECT_EQ(body_of(server.requests().back()), (json::Value{{"role", nullptr},
                                                              {"status", nullptr},
                                                              {"displayName", nullptr},
                                                              {"jobTitle", nullptr},
                                                              {"teamId", nullptr},
                                                              {"clearTeam", true}}));
    auto members = ada.ok("company_members_list", {{"companyId", company_id}});
    // Ada and bob make two members of the company, although the team itself now counts none.
    EXPECT_EQ(members.size(), 2u);
    EXPECT_EQ(ada.ok("company_teams_list", {{"companyId", company_id}})[0]["memberCount"], 0);

    // A plain member may not change the company; the text tells the front end so.
    auto refused = bob.invoke("company_update", {{"companyId", company_id}, {"name", "Mine"}});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("status 403"), std::string::npos) << refused.error();

    // The team goes first, while its company still exists. Both deletions answer null, and the
    // lookup after them must fail with the status line and the backend's body quoted in full.
    EXPECT_EQ(ada.ok("company_team_delete", {{"companyId", company_id}, {"teamId", team_id}}), json::Value(nullptr));
    EXPECT_EQ(ada.ok("company_delete", {{"companyId", company_id}}), json::Value(nullptr));
    auto gone = ada.invoke("company_get", {{"companyId", company_id}});
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), R"(Backend request failed with status 404 Not Found: {"error":{"message":"Not found"}})");
}

TEST_F(SocialTest, AnAnswerOtherThanAcceptOrDeclineIsStillSent)
{
    auto company_id = ada.ok("company_create", {{"name", "Acme"}})["id"].get<std::string>();
    // The id in ada's invitation answer is the same member id that bob would find in his list, so
    // he can respond without listing first.
    auto member_id = ada.ok("company_member_invite", {{"companyId", company_id}, {"email", "bob@example.com"}})["id"]
                         .get<std::string>();
    // The command does not check the word itself: "maybe" reaches the backend, and its 400 answer
    // becomes the error text.
    auto reply = bob.invoke("company_invite_respond", {{"memberId", member_id}, {"action", "maybe"}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(
        reply.error(),
        R"(Backend request failed with status 400 Bad Request: {"error":{"message":"action must be accept or decline"}})");
}

}  // namespace
}  // namespace social_test
