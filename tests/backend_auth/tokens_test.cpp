#include "backend_auth/account_commands.hpp"
#include "backend_auth/backend_fixture.hpp"
#include "backend_auth/tokens.hpp"
#include "local_store/user_store.hpp"

#include <thread>

namespace {

using namespace local_store;
using backend_test::BackendFixture;
using namespace std::chrono_literals;

class TokensTest : public BackendFixture {
protected:
    // The user a run that starts now is for.
    UserId stored_user() { return secret(backend_user_id_entry); }
};

TEST_F(TokensTest, NoSessionMeansNoRequest)
{
    EXPECT_EQ(backend_auth::ensure_access_token(*backend, stored_user()),
              std::unexpected(std::string("Sign in to cloud sync first")));
    EXPECT_EQ(backend_auth::refresh_rejected_access_token(*backend, stored_user(), "t"),
              std::unexpected(std::string("Sign in to cloud sync first")));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(TokensTest, StoredTokenIsUsedAsIs)
{
    auto session = signed_in();
    EXPECT_EQ(backend_auth::ensure_access_token(*backend, stored_user()), session.access_token);
    EXPECT_EQ(backend_auth::refresh_rejected_access_token(*backend, stored_user(), "an older token"),
              session.access_token);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(TokensTest, MissingAccessTokenIsRenewedFromTheRefreshToken)
{
    auto session = signed_in();
    ASSERT_TRUE(delete_secret(*store, backend_access_token_entry));
    auto token = backend_auth::ensure_access_token(*backend, stored_user());
    ASSERT_TRUE(token) << token.error();
    EXPECT_NE(*token, session.access_token);
    EXPECT_EQ(secret(backend_access_token_entry), *token);
    EXPECT_NE(secret(backend_refresh_token_entry), session.refresh_token);
    auto sent = server.requests().back();
    EXPECT_EQ(sent.body, R"({"refreshToken":")" + session.refresh_token + R"("})");
    EXPECT_FALSE(sent.header("authorization"));
}

TEST_F(TokensTest, ConcurrentRejectionsOfOneTokenRenewOnce)
{
    auto session = signed_in();
    const UserId user = session.user_id;
    server.delay_next("/v1/auth/refresh", 200ms);  // keeps the others waiting on the lock
    std::vector<std::thread> threads;
    std::vector<std::expected<std::string, std::string>> results(10);
    for (int i = 0; i < 10; ++i)
        threads.emplace_back(
            [&, i] { results[i] = backend_auth::refresh_rejected_access_token(*backend, user, session.access_token); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(server.count("POST", "/v1/auth/refresh"), 1u);
    for (const auto& result : results) {
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(*result, secret(backend_access_token_entry));
    }
}

TEST_F(TokensTest, RefusedRenewalEndsTheSession)
{
    auto session = signed_in();
    server.revoke_refresh_tokens();
    EXPECT_EQ(backend_auth::refresh_rejected_access_token(*backend, stored_user(), session.access_token),
              std::unexpected(std::string("Session refresh failed with status 401 Unauthorized")));
    EXPECT_TRUE(session_entries_gone());
    EXPECT_EQ(cache_clears, 1);
    auto status = *backend_auth::backend_status(*backend);
    EXPECT_EQ(status["signedIn"], false);
    EXPECT_TRUE(status["userId"].is_null());
    EXPECT_EQ(backend_auth::ensure_access_token(*backend, stored_user()),
              std::unexpected(std::string("Sign in to cloud sync first")));

    signed_in("grace@example.com");
    server.fail_next("/v1/auth/refresh", 500);
    EXPECT_EQ(backend_auth::refresh_rejected_access_token(*backend, stored_user(), *secret(backend_access_token_entry))
                  .error(),
              "Session refresh failed with status 500 Internal Server Error");
}

TEST_F(TokensTest, UnreachableOrUnreadableRenewalKeepsTheSession)
{
    auto session = signed_in();
    server.drop_next("/v1/auth/refresh");
    EXPECT_EQ(backend_auth::refresh_rejected_access_token(*backend, stored_user(), session.access_token).error(),
              "error sending request for url (" + server.base_url() + "/v1/auth/refresh)");
    server.fail_next("/v1/auth/refresh", 200, 1, "not json");
    EXPECT_EQ(backend_auth::refresh_rejected_access_token(*backend, stored_user(), session.access_token).error(),
              "error decoding response body");
    EXPECT_EQ(secret(backend_refresh_token_entry), session.refresh_token);
    EXPECT_EQ(secret(backend_access_token_entry), session.access_token);
}

TEST_F(TokensTest, RenewalWhoseAnswerIsLostIsNotSentAgain)
{
    auto session = signed_in();
    ASSERT_TRUE(backend_auth::backend_me(*backend));  // leaves an open connection behind
    server.lose_answer_next("/v1/auth/refresh");
    EXPECT_EQ(backend_auth::refresh_rejected_access_token(*backend, stored_user(), session.access_token).error(),
              "error sending request for url (" + server.base_url() + "/v1/auth/refresh)");
    // A second use of a rotated refresh token reads as theft to the backend.
    EXPECT_EQ(server.count("POST", "/v1/auth/refresh"), 1u);
}

TEST_F(TokensTest, MainThreadSignOutNeverWaitsForARenewalOnTheNetwork)
{
    auto session = signed_in();
    server.delay_next("/v1/auth/refresh", 3s);
    std::thread renewal([&, user = stored_user()] {
        (void)backend_auth::refresh_rejected_access_token(*backend, user, session.access_token);
    });
    for (int i = 0; i < 500 && server.count("POST", "/v1/auth/refresh") == 0; ++i)
        std::this_thread::sleep_for(2ms);
    // Another address stored: the synchronous status command signs out at once.
    ASSERT_TRUE(local_store::write_secret(*store, backend_base_url_entry, "https://elsewhere.example.com"));
    auto started = std::chrono::steady_clock::now();
    auto status = backend_auth::backend_status(*backend);
    auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ((*status)["signedIn"], false);
    EXPECT_LT(waited, 1s);
    renewal.join();
    EXPECT_TRUE(session_entries_gone());
}

TEST_F(TokensTest, RefusedRenewalOfAnEarlierSessionLeavesANewerOneSignedIn)
{
    auto earlier = signed_in();
    server.revoke_refresh_tokens();
    server.delay_next("/v1/auth/refresh", 300ms);
    std::expected<std::string, std::string> renewed;
    std::thread renewal([&, user = stored_user()] {
        renewed = backend_auth::refresh_rejected_access_token(*backend, user, earlier.access_token);
    });
    for (int i = 0; i < 500 && server.count("POST", "/v1/auth/refresh") == 0; ++i)
        std::this_thread::sleep_for(2ms);
    // Signed in again while the refused renewal is on its way back.
    auto newer = server.issue_session(earlier.user_id);
    set_secret(backend_access_token_entry, newer.access_token);
    set_secret(backend_refresh_token_entry, newer.refresh_token);
    renewal.join();
    EXPECT_EQ(renewed.error(), "Session refresh failed with status 401 Unauthorized");
    EXPECT_EQ(secret(backend_refresh_token_entry), newer.refresh_token);
    EXPECT_EQ(secret(backend_access_token_entry), newer.access_token);
    EXPECT_EQ(secret(backend_user_id_entry), earlier.user_id);
}

TEST_F(TokensTest, SignOutDuringARenewalIsNotUndone)
{
    auto session = signed_in();
    server.delay_next("/v1/auth/refresh", 300ms);
    std::thread renewal([&, user = stored_user()] {
        (void)backend_auth::refresh_rejected_access_token(*backend, user, session.access_token);
    });
    // Wait until the renewal is on the wire, then sign out while it is.
    for (int i = 0; i < 500 && server.count("POST", "/v1/auth/refresh") == 0; ++i)
        std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(backend_auth::backend_auth_clear(*backend));
    renewal.join();
    EXPECT_TRUE(session_entries_gone());
}

TEST_F(TokensTest, ATokenStoredSinceIsTakenOnlyForItsOwnUser)
{
    auto ada = signed_in();
    auto grace = signed_in("grace@example.com");
    // Ada's run was refused after Grace signed in over her session: Grace's
    // stored token differs from the refused one but is no renewal of Ada's.
    EXPECT_EQ(backend_auth::refresh_rejected_access_token(*backend, ada.user_id, ada.access_token),
              std::unexpected(std::string(user_changed_text)));
    EXPECT_EQ(backend_auth::ensure_access_token(*backend, ada.user_id),
              std::unexpected(std::string(user_changed_text)));
    EXPECT_EQ(server.count("POST", "/v1/auth/refresh"), 0u);
    EXPECT_EQ(secret(backend_access_token_entry), grace.access_token);
    EXPECT_EQ(backend_auth::refresh_rejected_access_token(*backend, grace.user_id, "an older token"),
              grace.access_token);
}

TEST_F(TokensTest, ARenewalThatReturnsAfterAnotherUserSignedInStoresNothing)
{
    auto ada = signed_in();
    auto grace = server.issue_session(server.add_account("grace@example.com", "correct horse battery"));
    // Grace signs in while the server renews Ada's token.
    server.while_answering([&](std::size_t, const fake_backend::RecordedRequest& request) {
        if (request.path != "/v1/auth/refresh")
            return;
        set_secret(backend_user_id_entry, grace.user_id);
        set_secret(backend_access_token_entry, grace.access_token);
        set_secret(backend_refresh_token_entry, grace.refresh_token);
    });
    auto renewed = backend_auth::refresh_rejected_access_token(*backend, ada.user_id, ada.access_token);
    EXPECT_EQ(renewed, std::unexpected(std::string(user_changed_text)));
    EXPECT_EQ(secret(backend_user_id_entry), grace.user_id);
    EXPECT_EQ(secret(backend_access_token_entry), grace.access_token);
    EXPECT_EQ(secret(backend_refresh_token_entry), grace.refresh_token);
}

}  // namespace
