/*
 * Runs the account commands against a fake backend: profile, sign-out, password, email and name
 * changes, deletion and export. Each test signs in by storing session entries, scripts the
 * server's next answers, and then checks the returned text together with what is left of the
 * session. A first 401 leads to a token renewal and one resend, and a second 401 signs the user
 * out. Other failures leave the session in place.
 */
#include "backend_auth/account_commands.hpp"
#include "backend_auth/backend_fixture.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

using namespace local_store;
using backend_test::BackendFixture;
using namespace std::chrono_literals;

// A file that cannot be opened also reads as an empty string, so an empty result alone does not
// prove that the file exists.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AccountCommandsTest : public BackendFixture { };

TEST_F(AccountCommandsTest, ProfileOfTheSignedInSession)
{
    // With no session the command fails before it contacts the server.
    EXPECT_EQ(backend_auth::backend_me(*backend).error(), "Sign in to cloud sync first");
    EXPECT_TRUE(server.requests().empty());

    signed_in();
    auto profile = backend_auth::backend_me(*backend);
    ASSERT_TRUE(profile) << profile.error();
    EXPECT_EQ((*profile)["user"]["email"], "ada@example.com");
    EXPECT_EQ((*profile)["user"]["avatarUrl"], nullptr);
    EXPECT_EQ((*profile)["device"]["platform"], "linux");
    EXPECT_FALSE(server.requests().back().header("x-zintra-client"));
}

TEST_F(AccountCommandsTest, ExpiredTokenIsRenewedOnceAndTheRequestResent)
{
    auto session = signed_in();
    server.set_access_token_lifetime(1000ms);
    server.advance_clock(1h);  // the stored token is past its lifetime now
    auto profile = backend_auth::backend_me(*backend);
    ASSERT_TRUE(profile) << profile.error();
    // The first request is refused for its expired token, one refresh follows, and the second
    // request carries the new token.
    EXPECT_EQ(server.count("GET", "/v1/me"), 2u);
    EXPECT_EQ(server.count("POST", "/v1/auth/refresh"), 1u);
    EXPECT_NE(secret(backend_access_token_entry), session.access_token);
}

TEST_F(AccountCommandsTest, ProfileRefusedTwiceSignsOut)
{
    signed_in();
    // One 401 would only cause a renewal; it takes the second to end the session and clear the
    // user caches.
    server.fail_next("/v1/me", 401, 2);
    EXPECT_EQ(backend_auth::backend_me(*backend).error(), "Backend profile failed with status 401 Unauthorized");
    EXPECT_TRUE(session_entries_gone());
    EXPECT_EQ(cache_clears, 1);

    // The refusals above removed the session, so a new one is needed to show that the next two
    // failures keep it.
    signed_in("grace@example.com");
    server.fail_next("/v1/me", 404, 1, R"({"error":{"message":"gone"}})");
    EXPECT_EQ(backend_auth::backend_me(*backend).error(), "Backend profile failed with status 404 Not Found");
    // The status is fine but the profile is incomplete, which is reported as a decoding error and
    // not passed on in part.
    server.fail_next("/v1/me", 200, 1, R"({"user":{"id":"u","email":"e"}})");
    EXPECT_EQ(backend_auth::backend_me(*backend).error(), "error decoding response body");
    EXPECT_TRUE(secret(backend_refresh_token_entry));
}

TEST_F(AccountCommandsTest, SignOutStopsTheMcpServerFirst)
{
    signed_in();
    auto status = backend_auth::backend_auth_clear(*backend);
    ASSERT_TRUE(status) << status.error();
    // The status after signing out still names the server; only the user is gone.
    EXPECT_EQ(*status, (json::Value{{"baseUrl", server.base_url()}, {"signedIn", false}, {"userId", nullptr}}));
    EXPECT_EQ(mcp_stops, 1);
    EXPECT_EQ(cache_clears, 1);
    EXPECT_TRUE(session_entries_gone());
    EXPECT_TRUE(backend_auth::backend_auth_clear(*backend));  // signed out already: still fine
}

TEST_F(AccountCommandsTest, PasswordEmailAndNameChanges)
{
    signed_in();
    auto changed =
        backend_auth::backend_auth_change_password(*backend, {"correct horse battery", "a much longer secret"});
    ASSERT_TRUE(changed) << changed.error();
    EXPECT_TRUE(changed->is_null());
    EXPECT_EQ(server.account_by_email("ada@example.com")->password, "a much longer secret");

    // The email address is trimmed but the password is sent as typed, because a space can be part
    // of it. The leading space here makes it the wrong password.
    auto email = backend_auth::backend_auth_change_email(*backend, {" a much longer secret", "  ada@new.example "});
    EXPECT_EQ(email.error(), "Password is incorrect");  // the backend's own message, untrimmed password sent
    EXPECT_EQ(server.requests().back().body, R"({"password":" a much longer secret","newEmail":"ada@new.example"})");

    email = backend_auth::backend_auth_change_email(*backend, {"a much longer secret", "not-an-address"});
    EXPECT_EQ(email.error(), "Email address is not valid");

    email = backend_auth::backend_auth_change_email(*backend, {"a much longer secret", " ada@new.example "});
    ASSERT_TRUE(email) << email.error();
    EXPECT_EQ((*email)["email"], "ada@new.example");

    auto renamed = backend_auth::backend_auth_change_profile(*backend, {"  Countess  "});
    ASSERT_TRUE(renamed) << renamed.error();
    EXPECT_EQ((*renamed)["displayName"], "Countess");
    // No name at all is sent as an explicit null, which clears the stored name; the request still
    // carries the key.
    auto cleared = backend_auth::backend_auth_change_profile(*backend, {std::nullopt});
    ASSERT_TRUE(cleared) << cleared.error();
    EXPECT_EQ(server.requests().back().body, R"({"displayName":null})");
    EXPECT_TRUE((*cleared)["displayName"].is_null());
}

// Shows how a failed reply becomes the text the user sees. A non-blank error.message is trimmed
// and used alone. Otherwise a non-blank body is quoted after the status, and a blank body leaves a
// general sentence with the status.
TEST_F(AccountCommandsTest, AccountErrorTexts)
{
    signed_in();
    struct Case {
        unsigned status;
        std::string body;
        std::string error;
    };
    // In the second case error is a plain string and in the third the message is only spaces, so
    // both fall back to quoting the whole body. The last body is just white space and is treated
    // like an empty one.
    for (const auto& [status, body, error] : std::vector<Case>{
             {400, R"({"error":{"message":"  Too weak  "}})", "Too weak"},
             {400, R"({"error":"plain"})", R"(400 Bad Request: {"error":"plain"})"},
             {400, R"({"error":{"message":"  "}})", R"(400 Bad Request: {"error":{"message":"  "}})"},
             {500, "", "Request failed with status 500 Internal Server Error"},
             {503, " \n", "Request failed with status 503 Service Unavailable"},
         }) {
        server.fail_next("/v1/auth/change-password", status, 1, body);
        EXPECT_EQ(backend_auth::backend_auth_change_password(*backend, {"a", "b"}).error(), error) << body;
    }
    // None of the five failures above may cost the user the session; only the repeated 401 below
    // does.
    EXPECT_TRUE(secret(backend_refresh_token_entry));

    server.fail_next("/v1/auth/change-password", 401, 2);
    EXPECT_EQ(backend_auth::backend_auth_change_password(*backend, {"a", "b"}).error(),
              "Request failed with status 401 Unauthorized");
    EXPECT_TRUE(session_entries_gone());
}

TEST_F(AccountCommandsTest, PasswordChangeWhoseAnswerIsLostIsNotSentAgain)
{
    signed_in();
    ASSERT_TRUE(backend_auth::backend_me(*backend));  // leaves an open connection behind
    // The server carries out the change and only its answer is lost. Sending it again would
    // present the old password, which is no longer valid.
    server.lose_answer_next("/v1/auth/change-password");
    EXPECT_EQ(
        backend_auth::backend_auth_change_password(*backend, {"correct horse battery", "a much longer secret"}).error(),
        "error sending request for url (" + server.base_url() + "/v1/auth/change-password)");
    EXPECT_EQ(server.count("POST", "/v1/auth/change-password"), 1u);
    // The new password is in force although the caller was given an error, so this error does not
    // mean that nothing changed.
    EXPECT_EQ(server.account_by_email("ada@example.com")->password, "a much longer secret");
}

TEST_F(AccountCommandsTest, FailuresLeaveTheStoredSessionIntact)
{
    auto session = signed_in();
    // A body that is not JSON is quoted as it is after the status.
    server.fail_next("/v1/auth/change-profile", 502, 1, "upstream down");
    EXPECT_EQ(backend_auth::backend_auth_change_profile(*backend, {"X"}).error(), "502 Bad Gateway: upstream down");
    // A dropped connection and an answer that comes too late give the same text, so callers cannot
    // tell them apart.
    server.drop_next("/v1/auth/change-profile");
    EXPECT_EQ(backend_auth::backend_auth_change_profile(*backend, {"X"}).error(),
              "error sending request for url (" + server.base_url() + "/v1/auth/change-profile)");
    server.delay_next("/v1/auth/change-profile", 3s);
    EXPECT_EQ(backend_auth::backend_auth_change_profile(*backend, {"X"}).error(),
              "error sending request for url (" + server.base_url() + "/v1/auth/change-profile)");
    // All three entries are compared by value, which would also catch a token renewed without
    // need.
    EXPECT_EQ(secret(backend_access_token_entry), session.access_token);
    EXPECT_EQ(secret(backend_refresh_token_entry), session.refresh_token);
    EXPECT_EQ(secret(backend_user_id_entry), session.user_id);
}

TEST_F(AccountCommandsTest, DeletionSignsOutOnlyWhenConfirmed)
{
    signed_in();
    // A wrong password is an ordinary refusal: the account, the session and the caches all stay.
    EXPECT_EQ(backend_auth::backend_auth_delete_account(*backend, {"wrong password"}).error(), "Password is incorrect");
    EXPECT_TRUE(secret(backend_refresh_token_entry));
    EXPECT_EQ(cache_clears, 0);

    auto deleted = backend_auth::backend_auth_delete_account(*backend, {"correct horse battery"});
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_TRUE(deleted->is_null());
    EXPECT_TRUE(session_entries_gone());
    EXPECT_EQ(cache_clears, 1);
    EXPECT_FALSE(server.account_by_email("ada@example.com"));
}

TEST_F(AccountCommandsTest, ADeletionEndsOnlyTheDeletedAccountsSession)
{
    signed_in();
    // Grace's session is issued beforehand, so the hook below only has to write her three entries.
    auto grace = server.issue_session(server.add_account("grace@example.com", "correct horse battery"));
    // Grace signs in while the server deletes Ada's account.
    server.while_answering([&](std::size_t, const fake_backend::RecordedRequest& request) {
        // The hook is called for other requests too, and the switch of users must happen during
        // the deletion itself.
        if (request.path != "/v1/auth/delete-account")
            return;
        set_secret(backend_user_id_entry, grace.user_id);
        set_secret(backend_access_token_entry, grace.access_token);
        set_secret(backend_refresh_token_entry, grace.refresh_token);
    });
    auto deleted = backend_auth::backend_auth_delete_account(*backend, {"correct horse battery"});
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_FALSE(server.account_by_email("ada@example.com"));
    // The deletion succeeds for Ada, but by then the stored entries are Grace's. Clearing them
    // without comparing the user would sign out the wrong person.
    EXPECT_EQ(secret(backend_user_id_entry), grace.user_id);
    EXPECT_EQ(secret(backend_access_token_entry), grace.access_token);
    EXPECT_EQ(secret(backend_refresh_token_entry), grace.refresh_token);
}

TEST_F(AccountCommandsTest, ExportIsSavedUnderAFreeDatedName)
{
    auto session = signed_in();
    // Gives the export a recognisable record to look for in the saved file.
    server.put_object(session.user_id, "tasks", "t1", {{"id", "t1"}});
    auto first = backend_auth::backend_auth_export_account(*backend);
    ASSERT_TRUE(first) << first.error();
    auto first_path = std::filesystem::path(first->get<std::string>());
    EXPECT_EQ(first_path, folder / "Downloads" / "zintra-export-2026-12-17.json");
    EXPECT_NE(read_file(first_path).find("\"t1\""), std::string::npos);
    struct stat info { };
    ASSERT_EQ(::stat(first_path.c_str(), &info), 0);
    // The mask keeps the permission bits. The export holds personal data, so only its owner may
    // read or write it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A link planted under the next name is neither followed nor replaced.
    std::filesystem::create_symlink(folder / "target", folder / "Downloads" / "zintra-export-2026-12-17-2.json");
    // The plain name is taken by the first export and the name ending in -2 by a link whose target
    // does not exist, so the search has to go on to -3.
    auto second = backend_auth::backend_auth_export_account(*backend);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->get<std::string>(), (folder / "Downloads" / "zintra-export-2026-12-17-3.json").string());
    // Had the export been written through the link, this file would now exist.
    EXPECT_FALSE(std::filesystem::exists(folder / "target"));
    EXPECT_NE(read_file(first_path), "");
}

TEST_F(AccountCommandsTest, ExportFallsBackToDocumentsAndReportsWriteFailures)
{
    signed_in();
    downloads_available = false;
    // An empty export is still a success and is saved as an empty file.
    server.fail_next("/v1/auth/account/export", 200, 1, "");
    auto saved = backend_auth::backend_auth_export_account(*backend);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->get<std::string>(), (folder / "Documents" / "zintra-export-2026-12-17.json").string());
    EXPECT_EQ(read_file(saved->get<std::string>()), "");

    // With no downloads folder and the documents folder removed, there is nowhere left to write.
    std::filesystem::remove_all(folder / "Documents");
    auto failed = backend_auth::backend_auth_export_account(*backend);
    ASSERT_FALSE(failed);
    // Only the beginning is compared, because the rest describes the particular write error.
    EXPECT_TRUE(failed.error().starts_with("could not write the export: ")) << failed.error();

    // The documents folder is still missing here, yet the server's failure is what gets reported:
    // the export is fetched before a file is written.
    server.fail_next("/v1/auth/account/export", 500);
    EXPECT_EQ(backend_auth::backend_auth_export_account(*backend).error(),
              "Request failed with status 500 Internal Server Error");
}

}  // namespace
