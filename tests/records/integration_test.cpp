/*
 * Checks the catalogue entries for integrations together with their connections and credential
 * fields, and the records used to connect one. Catalogue entries have several required keys
 * matched by exact case, while lists and flags added around them fall back to defaults.
 */
#include "records/integration.hpp"

#include "record_test_support.hpp"

namespace records {
namespace {

using namespace records::testing;

// Holds the required keys and leaves out allowsMultiple, connections and the credential fields.
// The unknown key extra must be skipped.
constexpr std::string_view kMinimalEntry =
    R"({"id": "gh", "name": "GitHub", "description": "d", "tags": [], "authKind": "oauth", "available": false, "connected": false, "accountLabel": null, "extra": {"a": [1]}})";

TEST(IntegrationRecordTest, CatalogueEntriesReadWithTheirDefaultsAndRefuseMisnamedKeys)
{
    const auto entry = read_ok<Integration>(kMinimalEntry);
    EXPECT_EQ(entry, (Integration{.id = "gh", .name = "GitHub", .description = "d", .authKind = "oauth"}));
    // The text gains allowsMultiple with its default, while the null label and the two empty lists
    // at the end are left out.
    EXPECT_EQ(json::write_text(entry),
              R"({"id":"gh","name":"GitHub","description":"d","tags":[],"authKind":"oauth","available":false,)"
              R"("allowsMultiple":false,"connected":false})");
    // AuthKind differs in case, so it counts as an unknown key and the required one is reported as
    // missing.
    expect_errors<Integration>({
        {R"({"id": "gh", "name": "n", "description": "d", "tags": [], "AuthKind": "x", "available": true, "connected": true})",
         "missing field `authKind`"},
        {R"({"id": "gh", "name": "n", "description": "d", "tags": [], "authKind": "x", "available": true, "connected": true, "connections": null})",
         "invalid type: null, expected a sequence"},
    });
    EXPECT_EQ(read_ok<ConnectionSummary>(R"(["c1"])"), ConnectionSummary{"c1"});
    EXPECT_EQ(read_error<ConnectionSummary>(R"(["c1", null, 3])"),
              "invalid length 3, expected fewer elements in array");
    // All five elements are needed in array form, so four are refused.
    EXPECT_EQ(read_error<CredentialField>(R"(["k", "l", "p", true])"),
              "invalid length 4, expected struct CredentialField with 5 elements");
    expect_round_trip(Integration{"gh",
                                  "GitHub",
                                  "d",
                                  {"code"},
                                  "oauth",
                                  true,
                                  true,
                                  true,
                                  "me",
                                  {{"c1", "work"}, {"c2"}},
                                  {{"token", "Token", "", true, true}}});
}

TEST(IntegrationRecordTest, ConnectAndCredentials)
{
    EXPECT_EQ(json::write_text(ConnectOutcome{"pending"}), R"({"status":"pending"})");
    expect_round_trip(ConnectOutcome{"redirect", "https://example.com/authorize"});
    // The fields object is written even when empty, unlike the unset second member of
    // ConnectOutcome.
    EXPECT_EQ(json::write_text(CredentialsSubmission{}), R"({"fields":{}})");
    EXPECT_EQ(json::write_text(CredentialsSubmission{{{"token", "t"}}}), R"({"fields":{"token":"t"}})");
}

}  // namespace
}  // namespace records
