// Integrations against the fake backend: the typed catalogue, the connect step
// with its https authorisation page, credentials that never reach an error
// text, and disconnecting.
#include <gtest/gtest.h>

#include "backend_commands/social_device.hpp"
#include "integrations/redaction.hpp"

namespace social_test {
namespace {

// Covers the integration commands from catalogue to disconnect, together with the redaction that
// their error texts go through. The fixture's opener records the addresses it is asked to open, so
// the tests can tell whether a page was opened as well as what the command answered. Connecting
// reads the backend's answer, checks the address and only then opens it; a failure at any of these
// steps fails the command. The last two tests call the redaction directly, with texts chosen for
// overlapping, short and escaped values.
TEST_F(SocialTest, TheCatalogueIsWrittenAgainWithoutUnknownOrEmptyMembers)
{
    auto catalogue = ada.ok("integrations_list");
    ASSERT_EQ(catalogue.size(), 2u);
    // The whole entry is compared, so an extra member, such as an empty connections list or a null
    // label, would fail the test.
    EXPECT_EQ(catalogue[0], (json::Value{{"id", "github"},
                                         {"name", "GitHub"},
                                         {"description", "Issues and pull requests"},
                                         {"tags", {"code"}},
                                         {"authKind", "oauth"},
                                         {"available", true},
                                         {"allowsMultiple", false},
                                         {"connected", false}}));
    EXPECT_FALSE(catalogue[1].contains("accountLabel"));
    EXPECT_EQ(catalogue[1]["credentialFields"].size(), 2u);
}

TEST_F(SocialTest, ConnectingOpensTheHttpsAuthorisationPageOnce)
{
    auto outcome = ada.ok("integrations_connect", {{"provider", "github"}});
    EXPECT_EQ(outcome["status"], "pending");
    ASSERT_EQ(opener.opened.size(), 1u);
    // The page opened must be the very address the answer reports.
    EXPECT_EQ(opener.opened[0], outcome["authorizeUrl"]);
    EXPECT_TRUE(opener.opened[0].starts_with("https://auth.example.com/github"));
    EXPECT_EQ(server.requests().back().body, "{}");

    auto listed = ada.ok("integrations_list");
    // The pending connect already shows up as a connection, and its own id, not the provider's, is
    // what disconnecting takes. Once it is gone the connections member disappears instead of
    // staying as an empty array.
    ASSERT_EQ(listed[0]["connections"].size(), 1u);
    auto connection = listed[0]["connections"][0]["id"].get<std::string>();
    EXPECT_EQ(ada.ok("integrations_disconnect", {{"connectionId", connection}}), json::Value(nullptr));
    EXPECT_FALSE(ada.ok("integrations_list")[0].contains("connections"));

    // Connected at once: nothing to open, and no address in the answer.
    EXPECT_EQ(ada.ok("integrations_connect", {{"provider", "weather"}}), (json::Value{{"status", "connected"}}));
    // Still one, from the github connect above.
    EXPECT_EQ(opener.opened.size(), 1u);
}

TEST_F(SocialTest, OnlyAnHttpsAddressIsOpened)
{
    // Beside other schemes, the list has https addresses without a host, one with a space and one
    // without the two slashes. The backend answers 200 to each, so the refusal comes from the
    // device.
    for (std::string address : {"http://auth.example.com/x", "file:///etc/passwd", "javascript:alert(1)", "https://",
                                "https:///path", "https://auth.example.com/a b", "HTTPS:evil"}) {
        server.route("POST", "/v1/integrations/odd/connect", [address](const auto&, const auto&) {
            return fake_backend::Reply{200, json::Value{{"status", "pending"}, {"authorizeUrl", address}}.dump()};
        });
        auto reply = ada.invoke("integrations_connect", {{"provider", "odd"}});
        ASSERT_FALSE(reply) << address;
        EXPECT_EQ(reply.error(), "refused to open an authorisation address that is not https");
    }
    EXPECT_TRUE(opener.opened.empty());
    // The scheme is compared without regard to case, so "HTTPS:evil" was refused above for its
    // missing slashes and not for its capitals.
    EXPECT_TRUE(integrations::is_authorisation_address("HTTPS://Auth.Example.com/?q=1"));
}

TEST_F(SocialTest, AnOpenerFailureFailsTheConnect)
{
    // The backend has accepted the connect by then, but the command still fails, with the opener's
    // own text.
    opener.refuse = true;
    auto reply = ada.invoke("integrations_connect", {{"provider", "github"}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "no browser installed");
}

TEST_F(SocialTest, AConnectAnswerWithoutStatusDoesNotRead)
{
    server.route("POST", "/v1/integrations/odd/connect", [](const auto&, const auto&) {
        // The address alone would pass the check. Because status is missing the answer does not
        // read, and nothing may be opened from it.
        return fake_backend::Reply{200, R"({"authorizeUrl":"https://a.example.com"})"};
    });
    auto reply = ada.invoke("integrations_connect", {{"provider", "odd"}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "error decoding response body");
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(SocialTest, SubmittedCredentialsGoOnlyIntoTheRequestBody)
{
    // The quotes inside the password matter: in a JSON error body they appear as \", so a search
    // for the plain value alone would miss it.
    json::Value fields = {{"user", "ada"}, {"password", "hunter2 \"quoted\""}};
    auto reply = ada.invoke("integrations_submit_credentials", {{"provider", "email"}, {"fields", fields}});
    ASSERT_FALSE(reply);
    // The backend quoted both values in its refusal; the text keeps its words but not the values.
    EXPECT_EQ(reply.error().find("hunter2"), std::string::npos) << reply.error();
    EXPECT_NE(reply.error().find("status 400 Bad Request"), std::string::npos) << reply.error();
    // A name of three characters is too short to hide without shredding the text.
    EXPECT_NE(reply.error().find("could not sign in as ada with password [redacted]"), std::string::npos)
        << reply.error();
    EXPECT_EQ(json::Value::parse(server.requests().back().body), (json::Value{{"fields", fields}}));

    EXPECT_EQ(ada.ok("integrations_submit_credentials",
                     {{"provider", "email"}, {"fields", {{"user", "ada"}, {"password", "right horse battery"}}}}),
              json::Value(nullptr));
    // An empty set of fields is still sent as an object. The command's result is left unread, as
    // only the body counts here.
    ada.invoke("integrations_submit_credentials", {{"provider", "github"}, {"fields", json::Value::object()}});
    EXPECT_EQ(server.requests().back().body, R"({"fields":{}})");
}

TEST(RedactionTest, ValuesAreReplacedAsTheyStandAndAsJsonWritesThem)
{
    // The first value reads p"w\1 as it stands and p\"w\\1 inside JSON, and both forms must go.
    // The empty value has to be skipped, since it would match at every position.
    std::map<std::string, std::string> fields = {{"a", "p\"w\\1"}, {"b", ""}, {"c", "caf\xc3\xa9"}};
    EXPECT_EQ(integrations::redact_values(R"(bad p"w\1 and "p\"w\\1" and café)", fields),
              R"(bad [redacted] and "[redacted]" and [redacted])");
    EXPECT_EQ(integrations::redact_values("nothing to hide", fields), "nothing to hide");
}

// A refusal that quotes the password beside short values and values that
// spell part of a key or of the mark itself.
TEST(RedactionTest, OnlyStringValuesAreSearchedAndMarksAreNotSearchedAgain)
{
    // "e" and "me" are too short to be replaced, "error" is also a key in the texts, and "dacted"
    // is a piece of the mark that replaces the others.
    std::map<std::string, std::string> fields = {
        {"pin", "e"}, {"code", "me"}, {"user", "error"}, {"password", "hunter2"}, {"extra", "dacted"}};
    struct Case {
        std::string text;
        std::string redacted;
    };
    // In the first text the key "error" stays and the same word in the message goes. In the
    // second, "redacted" becomes "re[redacted]", but the marks just put in are left alone;
    // searching them again would nest one mark in another. The last two are not complete JSON, and
    // the password must still be found in them.
    const std::vector<Case> cases = {
        {R"({"error":{"message":"password hunter2 refused for error"}})",
         R"({"error":{"message":"password [redacted] refused for [redacted]"}})"},
        {R"({"error":{"message":"hunter2hunter2, redacted"}})",
         R"({"error":{"message":"[redacted][redacted], re[redacted]"}})"},
        {"plain: hunter2 then e and me", "plain: [redacted] then e and me"},
        {"cut short {\"message\":\"hunter2", "cut short {\"message\":\"[redacted]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(integrations::redact_values(c.text, fields), c.redacted) << c.text;
}

}  // namespace
}  // namespace social_test
