// Check-ins and their amendment, and the on-demand automation run, against the fake backend.
#include <gtest/gtest.h>

#include "backend_commands/social_device.hpp"

namespace social_test {
namespace {

// Checks how check-in commands become HTTP requests and how their answers come back, with one
// company made for each test by the fixture. A helper clears the recorded requests, runs a command
// for that company and returns the target it asked for, which the query tests compare as exact
// text. The other tests follow a shift from check-in to amendment, reading the last recorded body
// after a command, or replace a route to control the answer. The automation run needs no company
// and uses the plain fixture.
class CheckinsTest : public SocialTest {
protected:
    // The base fixture is constructed first, so ada can already send requests here. This creation
    // is itself recorded by the server.
    CheckinsTest() { company_id = ada.ok("company_create", {{"name", "Acme"}})["id"].get<std::string>(); }

    // The target of the request the command made.
    std::string target_of(std::string_view name, json::Value args)
    {
        // Without the clearing, the company creation and earlier commands would still be on
        // record, and only_request could not single out this one. The command's own result is
        // ignored, since only the target matters here.
        server.clear_requests();
        args["companyId"] = company_id;
        ada.invoke(name, args);
        auto request = only_request();
        return request.target;
    }

    std::string company_id;
};

TEST_F(CheckinsTest, QueriesKeepTheirOrderAndLeaveOutAbsentValues)
{
    auto base = "/v1/companies/" + company_id + "/checkins";
    EXPECT_EQ(target_of("checkins_list", json::Value::object()), base);
    // A null argument counts as an absent one: no name is written, and no lone "?" is left behind.
    EXPECT_EQ(target_of("checkins_list", {{"from", nullptr},
                                          {"to", nullptr},
                                          {"teamId", nullptr},
                                          {"memberId", nullptr},
                                          {"status", nullptr},
                                          {"cursor", nullptr},
                                          {"limit", nullptr}}),
              base);
    // The caller names limit first, yet from comes first in the query: the command sets the order.
    // Colons in the time are escaped as %3A.
    EXPECT_EQ(target_of("checkins_list", {{"limit", 20}, {"from", "2024-05-01T00:00:00.000Z"}}),
              base + "?from=2024-05-01T00%3A00%3A00.000Z&limit=20");
    // An empty string is a value and stays as "teamId=", unlike null. The "&" and "=" inside
    // status are escaped so that they cannot begin another parameter, and a negative limit is
    // passed on for the backend to judge.
    EXPECT_EQ(target_of("checkins_list", {{"teamId", ""}, {"status", "late&x=1"}, {"limit", -5}}),
              base + "?teamId=&status=late%26x%3D1&limit=-5");
    EXPECT_EQ(target_of("checkins_me", {{"limit", 0}}), base + "/me?limit=0");
    EXPECT_EQ(target_of("checkins_recap", {{"range", "week"}}), base + "/recap?range=week");
    // The format is written even when no argument is given, and it stands ahead of the filters.
    EXPECT_EQ(target_of("checkins_export", json::Value::object()), base + "/export?format=csv");
    EXPECT_EQ(target_of("checkins_export", {{"memberId", "m 1"}, {"from", "a"}}),
              base + "/export?format=csv&from=a&memberId=m%201");
}

TEST_F(CheckinsTest, AShiftIsCheckedInOutListedExportedAndAmended)
{
    auto entry = ada.ok("checkin_in", {{"companyId", company_id}});
    // A check-in without options sends an empty object, whereas the check-out below writes its
    // absent summary as null.
    EXPECT_EQ(server.requests().back().body, "{}");
    ada.ok("checkin_out", {{"companyId", company_id}});
    EXPECT_EQ(server.requests().back().body, R"({"workSummary":null})");
    auto mine = ada.ok("checkins_me", {{"companyId", company_id}});
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["status"], "checked_out");

    auto entry_id = entry["id"].get<std::string>();
    auto csv = ada.ok("checkins_export", {{"companyId", company_id}});
    ASSERT_TRUE(csv.is_string());
    EXPECT_NE(csv.get<std::string>().find(entry_id + ","), std::string::npos);

    // The spaces around the summary must survive. A null clearCheckOut is sent as false, while the
    // absent times are sent as null.
    auto amended = ada.ok("checkin_amend", {{"companyId", company_id},
                                            {"entryId", entry_id},
                                            {"workSummary", "  fixed the boiler "},
                                            {"clearCheckOut", nullptr}});
    EXPECT_EQ(json::Value::parse(server.requests().back().body), (json::Value{{"checkInAt", nullptr},
                                                                              {"checkOutAt", nullptr},
                                                                              {"clearCheckOut", false},
                                                                              {"workSummary", "  fixed the boiler "}}));
    EXPECT_EQ(amended["workSummary"], "  fixed the boiler ");
    // The shift was checked out above, so clearing has something to remove; the list read
    // afterwards must show a null checkOutAt.
    ada.ok("checkin_amend",
           {{"companyId", company_id}, {"entryId", entry_id}, {"checkInAt", -1}, {"clearCheckOut", true}});
    EXPECT_EQ(
        json::Value::parse(server.requests().back().body),
        (json::Value{{"checkInAt", -1}, {"checkOutAt", nullptr}, {"clearCheckOut", true}, {"workSummary", nullptr}}));
    auto listed = ada.ok("checkins_list", {{"companyId", company_id}});
    EXPECT_TRUE(listed["entries"][0]["checkOutAt"].is_null());
    EXPECT_EQ(ada.ok("checkins_recap", {{"companyId", company_id}})["totalMembers"], 1);
}

TEST_F(CheckinsTest, AnExportThatIsJsonStillAnswersItsText)
{
    // The answer must be a JSON string with the body's exact text, including the space after the
    // colon. Parsing it because of its content type would give an object instead.
    server.route("GET", "/v1/companies/" + company_id + "/checkins/export", [](const auto&, const auto&) {
        return fake_backend::Reply{200, R"({"a": 1})", "application/json"};
    });
    EXPECT_EQ(ada.ok("checkins_export", {{"companyId", company_id}}), json::Value(R"({"a": 1})"));
}

TEST_F(SocialTest, AnAutomationRunIsAskedForOnceWithAnEmptyObject)
{
    // The slash in the id is escaped as %2F in the target, which keeps the id a single path
    // segment, and the backend's answer carries it whole again.
    auto run = ada.ok("automation_run", {{"id", "auto/1"}});
    EXPECT_EQ(run["automationId"], "auto/1");
    EXPECT_TRUE(run.contains("runId"));
    auto request = only_request();
    EXPECT_EQ(request.target, "/v1/automations/auto%2F1/run");
    EXPECT_EQ(request.body, "{}");
    EXPECT_EQ(request.header("content-type"), "application/json");
}

}  // namespace
}  // namespace social_test
