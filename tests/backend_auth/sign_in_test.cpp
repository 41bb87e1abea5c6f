#include "backend_auth/account_commands.hpp"
#include "backend_auth/backend_fixture.hpp"
#include "backend_auth/sign_in.hpp"

namespace {

using namespace local_store;
using backend_test::BackendFixture;
using records::BackendCredentialsRequest;

class SignInTest : public BackendFixture {
protected:
    BackendCredentialsRequest credentials(std::string email = "ada@example.com",
                                          std::string password = "correct horse battery")
    {
        return BackendCredentialsRequest{std::nullopt, std::move(email), std::move(password), std::nullopt,
                                         std::nullopt};
    }
};

TEST_F(SignInTest, RegisterThenSignInStoresTheSession)
{
    auto request = credentials("  ada@example.com ");
    request.displayName = "  Ada  ";
    request.deviceName = " Laptop ";
    auto registered = backend_auth::backend_auth_register(*backend, request);
    ASSERT_TRUE(registered) << registered.error();
    EXPECT_EQ((*registered)["user"]["displayName"], "Ada");
    EXPECT_EQ((*registered)["device"]["name"], "Laptop");
    EXPECT_TRUE((*registered)["accessTokenExpiresAt"].is_string());

    auto sent = server.requests().back();
    EXPECT_EQ(sent.path, "/v1/auth/register");
    EXPECT_EQ(sent.body, R"({"email":"ada@example.com","password":"correct horse battery","displayName":"Ada",)"
                         R"("deviceName":"Laptop","devicePlatform":"windows"})");
    EXPECT_FALSE(sent.header("authorization"));
    EXPECT_FALSE(sent.header("x-zintra-client"));
    EXPECT_EQ(secret(backend_access_token_entry), (*registered)["accessToken"]);
    EXPECT_EQ(secret(backend_user_id_entry), (*registered)["user"]["id"]);

    auto signed_in = backend_auth::backend_auth_login(*backend, credentials());
    ASSERT_TRUE(signed_in) << signed_in.error();
    EXPECT_EQ(server.requests().back().body,
              R"({"email":"ada@example.com","password":"correct horse battery","deviceName":"Zintra desktop",)"
              R"("devicePlatform":"windows"})");
    EXPECT_EQ(secret(backend_refresh_token_entry), (*signed_in)["refreshToken"]);
    EXPECT_EQ((*backend_auth::backend_status(*backend))["signedIn"], true);
}

TEST_F(SignInTest, LocalChecksComeInOrderAndSendNothing)
{
    struct Case {
        std::optional<std::string> base_url;
        std::string email;
        std::string password;
        std::string error;
    };
    for (const auto& [base_url, email, password, error] : std::vector<Case>{
             {"ftp://x", "", "", "Backend URL must start with http:// or https://"},
             {"//", "", "", "Backend URL is required"},
             {"   ", "   ", "correct horse battery", "Email is required"},
             {std::nullopt, "a@b.c", "elevenchars", "Password must be at least 12 characters"},
             {std::nullopt, "a@b.c",
              "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
              "Password must be at least 12 characters"},
         }) {
        auto result =
            backend_auth::backend_auth_login(*backend, {base_url, email, password, std::nullopt, std::nullopt});
        ASSERT_FALSE(result) << error;
        EXPECT_EQ(result.error(), error);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SignInTest, AnotherBaseUrlIsCheckedButNotUsed)
{
    server.add_account("ada@example.com", "correct horse battery");
    auto request = credentials();
    request.baseUrl = "https://elsewhere.example.com";
    auto result = backend_auth::backend_auth_login(*backend, request);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(server.count("POST", "/v1/auth/login"), 1u);
    EXPECT_EQ(secret(backend_base_url_entry), server.base_url());
}

TEST_F(SignInTest, RefusalsCarryTheStatusAndBody)
{
    auto wrong = backend_auth::backend_auth_login(*backend, credentials());
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(),
              R"(Backend auth failed with status 401 Unauthorized: {"error":{"message":"Invalid email or password"}})");

    server.fail_next("/v1/auth/login", 503, 1, " \n ");
    EXPECT_EQ(backend_auth::backend_auth_login(*backend, credentials()).error(),
              "Backend auth failed with status 503 Service Unavailable");
    EXPECT_TRUE(session_entries_gone());
}

TEST_F(SignInTest, ReplyWithABlankTokenStoresNothing)
{
    auto previous = signed_in("old@example.com");
    server.route("POST", "/v1/auth/login", [](const auto&, const auto&) {
        return fake_backend::Reply{200, R"({"accessToken":"new-a","refreshToken":"","accessTokenExpiresAt":"x",)"
                                        R"("refreshTokenExpiresAt":"y","user":{"id":"u9","email":"e"},)"
                                        R"("device":{"id":"d","name":"n"}})"};
    });
    EXPECT_EQ(backend_auth::backend_auth_login(*backend, credentials()).error(), "Secret value is empty");
    EXPECT_EQ(secret(backend_access_token_entry), previous.access_token);
    EXPECT_EQ(secret(backend_refresh_token_entry), previous.refresh_token);
    EXPECT_EQ(secret(backend_user_id_entry), previous.user_id);
}

TEST_F(SignInTest, SigningInAsAnotherUserEmptiesEveryPerUserCache)
{
    int other_cache_clears = 0;
    backend->user_caches().add([&] { ++other_cache_clears; });
    server.add_account("ada@example.com", "correct horse battery");
    server.add_account("grace@example.com", "correct horse battery");
    for (auto [email, clears] : {std::pair{"ada@example.com", 1}, {"ada@example.com", 1}, {"grace@example.com", 2}}) {
        auto signed_in = backend_auth::backend_auth_login(*backend, credentials(email));
        ASSERT_TRUE(signed_in) << signed_in.error();
        EXPECT_EQ(cache_clears, clears) << email;
        EXPECT_EQ(other_cache_clears, clears) << email;
    }
}

TEST_F(SignInTest, AFailedCredentialWriteSignsOutBeforeAnswering)
{
    signed_in("old@example.com");
    server.add_account("new@example.com", "correct horse battery");
    store->refused_writes = {std::string(backend_access_token_entry)};
    EXPECT_EQ(backend_auth::backend_auth_login(*backend, credentials("new@example.com")).error(),
              "credential store is locked");
    EXPECT_TRUE(session_entries_gone()) << "the new user's id must not stay beside the old user's tokens";
    EXPECT_EQ(cache_clears, 1);
}

// A locked store may refuse any write of the new session and any deletion of
// the sign-out that follows it: whatever is left, the stored user id is never
// beside another user's token, so no run takes one user's records for another's.
TEST_F(SignInTest, AFailedSignInNeverLeavesOneUsersIdBesideAnothersTokens)
{
    auto old_session = signed_in("old@example.com");
    server.add_account("new@example.com", "correct horse battery");
    const std::vector<std::string> entries = {std::string(backend_user_id_entry),
                                              std::string(backend_access_token_entry),
                                              std::string(backend_refresh_token_entry)};
    for (const auto& refused_write : entries) {
        for (const auto& refused_deletion : std::vector<std::string>{"", entries[0], entries[1], entries[2]}) {
            store->refused_writes.clear();
            store->refused_deletions.clear();
            set_secret(backend_user_id_entry, old_session.user_id);
            set_secret(backend_access_token_entry, old_session.access_token);
            set_secret(backend_refresh_token_entry, old_session.refresh_token);
            store->refused_writes = {refused_write};
            store->refused_deletions = {refused_deletion};
            EXPECT_FALSE(backend_auth::backend_auth_login(*backend, credentials("new@example.com")));
            auto user = secret(backend_user_id_entry);
            auto status = *backend_auth::backend_status(*backend);
            const std::string context = "write " + refused_write + ", deletion " + refused_deletion;
            if (refused_deletion == entries[0] && user == old_session.user_id) {
                // The old id could not go: the old user's tokens or none stay beside it.
                for (auto entry : {backend_access_token_entry, backend_refresh_token_entry}) {
                    auto token = secret(entry);
                    EXPECT_TRUE(!token || *token == old_session.access_token || *token == old_session.refresh_token)
                        << context;
                }
                continue;
            }
            EXPECT_FALSE(user) << context;
            EXPECT_TRUE(status["userId"].is_null()) << context;
        }
    }
}

TEST_F(SignInTest, UnreadableReplyAndTransportFailures)
{
    server.fail_next("/v1/auth/login", 200, 1, R"({"accessToken":"a"})");
    EXPECT_EQ(backend_auth::backend_auth_login(*backend, credentials()).error(), "error decoding response body");
    server.drop_next("/v1/auth/login");
    EXPECT_EQ(backend_auth::backend_auth_login(*backend, credentials()).error(),
              "error sending request for url (" + server.base_url() + "/v1/auth/login)");
    EXPECT_EQ(server.count("POST", "/v1/auth/login"), 2u);  // the undecodable one and the dropped one
    EXPECT_TRUE(session_entries_gone());
}

}  // namespace
