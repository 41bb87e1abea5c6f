/*
 * Drives the account routes over HTTP, from registration and login through token refresh to
 * deletion, and checks status codes together with the error codes and sentences clients see. Each
 * test makes its own account with a unique address and keeps its credentials in an `Account`.
 * Copying that value and letting `adopt` take in a later reply gives a second session, so old and
 * new tokens can be tried side by side. Two tests instead stop the server while a request is under
 * way. The suite is repeated for each store.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "server_fixture.hpp"

namespace server_tests {
namespace {

using http::Method;

// Adds nothing to the fixture; it gives these tests a suite name of their own to instantiate.
class Accounts : public ServerTest { };

std::string error_message(const Reply& reply) { return reply.json()["error"]["message"].get<std::string>(); }

TEST_P(Accounts, RegistrationRefusesWhatTheGateNamesWithItsOwnSentences)
{
    // Needed for the last case below, where an address already in use must be refused.
    Account first = registered();
    struct Case {
        std::string email;
        std::string password;
        unsigned status;
        std::string message;
    };
    // The lengths sit just outside the limits: 11 characters against a minimum of 12, and 129
    // against a maximum of 128. The last address is padded with spaces, so it conflicts only if it
    // is trimmed before the lookup.
    const std::vector<Case> cases = {
        {"short@example.org", "elevenchars", 400, "Password must be at least 12 characters"},
        {"long@example.org", std::string(129, 'x'), 400, "Password must be at most 128 characters"},
        {"no-at-sign.example.org", "a long enough password", 400, "Email is invalid"},
        {"  " + first.email + "  ", "another long password", 409, "Email already registered"},
    };
    for (const Case& c : cases) {
        Reply reply = call(Method::Post, "/v1/auth/register", sign_in_body(c.email, c.password));
        EXPECT_EQ(reply.status, c.status) << c.email;
        EXPECT_EQ(error_message(reply), c.message) << c.email;
    }
    // Code points count, not bytes: twelve two-byte letters are enough.
    Reply twelve = call(Method::Post, "/v1/auth/register", sign_in_body(unique_email(), "éééééééééééé"));
    EXPECT_EQ(twelve.status, 201u) << twelve.body;
}

TEST_P(Accounts, LoginComparesTheAddressCaseFoldedAndAnswersTheSessionsDevice)
{
    Account account = registered();
    std::string shouted = account.email;
    // The cast to `unsigned char` matters: `std::toupper` is undefined for negative values, which
    // a plain `char` may hold.
    for (char& c : shouted)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Reply login = call(Method::Post, "/v1/auth/login", sign_in_body(shouted, account.password));
    ASSERT_EQ(login.status, 200u) << login.body;
    // The copy keeps the first session's tokens in `account`, so the two can be compared after
    // `adopt`.
    Account second = account;
    adopt(second, login);
    EXPECT_NE(second.access, account.access);
    Reply me = call_as(second, Method::Get, "/v1/me");
    ASSERT_EQ(me.status, 200u);
    // The address comes back as it was registered, not in the capitals used to sign in.
    EXPECT_EQ(me.json()["user"]["email"], account.email);
    EXPECT_EQ(me.json()["device"]["name"], "Test desk");
    EXPECT_EQ(me.json()["device"]["platform"], "windows");
    // A missing token and an unknown one are both answered 401.
    EXPECT_EQ(call(Method::Get, "/v1/me").status, 401u);
    EXPECT_EQ(call(Method::Get, "/v1/me", std::nullopt, {{"Authorization", "Bearer zat_forged"}}).status, 401u);
    // A caller that names no device is signed in all the same.
    Reply bare = call(Method::Post, "/v1/auth/login",
                      json::Value{{"email", account.email}, {"password", account.password}}.dump());
    EXPECT_EQ(bare.status, 200u) << bare.body;
}

TEST_P(Accounts, RepeatedWrongPasswordsAreAnswered429WithRetryAfter)
{
    Account account = registered();
    // Five failures are allowed and each is answered 401; the sixth attempt meets the limit.
    for (int attempt = 0; attempt < 5; ++attempt) {
        Reply wrong = call(Method::Post, "/v1/auth/login", sign_in_body(account.email, "not the password at all"));
        ASSERT_EQ(wrong.status, 401u) << wrong.body;
        EXPECT_EQ(wrong.json()["error"]["code"], "invalid_credentials");
    }
    // This attempt has the right password and is still refused, so guessing correctly after the
    // limit does not help.
    Reply limited = call(Method::Post, "/v1/auth/login", sign_in_body(account.email, account.password));
    ASSERT_EQ(limited.status, 429u);
    EXPECT_EQ(limited.json()["error"]["code"], "too_many_requests");
    // The wait is at least 1, so a client never reads it as permission to retry at once.
    EXPECT_GE(limited.json()["error"]["retryAfter"].get<int>(), 1);
    // An unknown address is refused the same way as a wrong password.
    Reply unknown = call(Method::Post, "/v1/auth/login", sign_in_body(unique_email(), account.password));
    // The 401 also shows that the limit reached above does not spill over to another address.
    EXPECT_EQ(unknown.status, 401u);
}

TEST_P(Accounts, RefreshRotatesAndALostAnswerGetsTheSameSuccessorAgain)
{
    Account account = registered();
    // Built once, because both requests must carry exactly the same token.
    const std::string body = json::Value{{"refreshToken", account.refresh}}.dump();
    Reply first = call(Method::Post, "/v1/auth/refresh", body);
    ASSERT_EQ(first.status, 200u) << first.body;
    EXPECT_NE(first.json()["refreshToken"], account.refresh);
    // The answer was lost; the client sends the same token again.
    Reply resent = call(Method::Post, "/v1/auth/refresh", body);
    ASSERT_EQ(resent.status, 200u) << resent.body;
    // Both tokens must match the first answer. A fresh pair for each resend would let one old
    // token branch into several valid successors.
    EXPECT_EQ(resent.json()["refreshToken"], first.json()["refreshToken"]);
    EXPECT_EQ(resent.json()["accessToken"], first.json()["accessToken"]);
    Account rotated = account;
    adopt(rotated, first);
    // The resend must not have invalidated the pair handed out the first time.
    EXPECT_EQ(call_as(rotated, Method::Get, "/v1/me").status, 200u);
}

TEST_P(Accounts, ReuseAfterTheSuccessorWasUsedRevokesTheWholeSession)
{
    Account account = registered();
    Reply first = call(Method::Post, "/v1/auth/refresh", json::Value{{"refreshToken", account.refresh}}.dump());
    Account rotated = account;
    adopt(rotated, first);
    // Spending the successor is what closes the resend window. Before this step, the first token
    // would still be answered with the same pair, as in the test above.
    Reply second = call(Method::Post, "/v1/auth/refresh", json::Value{{"refreshToken", rotated.refresh}}.dump());
    ASSERT_EQ(second.status, 200u);
    Account latest = rotated;
    adopt(latest, second);
    // The first token again, once its successor has been used: a copy is in other hands.
    Reply stolen = call(Method::Post, "/v1/auth/refresh", json::Value{{"refreshToken", account.refresh}}.dump());
    EXPECT_EQ(stolen.status, 401u);
    // The newest access token was never misused itself, yet it ends as well: the server cannot
    // tell which holder is the rightful one, so the session goes as a whole.
    EXPECT_EQ(call_as(latest, Method::Get, "/v1/me").status, 401u);
    // The unused newest refresh token is checked separately, since it could otherwise bring the
    // session back.
    Reply after = call(Method::Post, "/v1/auth/refresh", json::Value{{"refreshToken", latest.refresh}}.dump());
    EXPECT_EQ(after.status, 401u);
}

TEST_P(Accounts, ChangingThePasswordSignsOutEveryOtherSession)
{
    Account account = registered();
    Account other = account;
    // A second login gives the same account another session, whose fate is compared with the
    // caller's.
    adopt(other, call(Method::Post, "/v1/auth/login", sign_in_body(account.email, account.password)));
    auto change = [&](const std::string& current) {
        return call_as(account, Method::Post, "/v1/auth/change-password",
                       json::Value{{"currentPassword", current}, {"newPassword", "a brand new password"}}.dump());
    };
    // A wrong current password is 403 and not 401: the session itself is valid, and the next call
    // goes on using it.
    Reply wrong = change("not the current one");
    EXPECT_EQ(wrong.status, 403u);
    EXPECT_EQ(wrong.json()["error"]["code"], "invalid_password");
    EXPECT_EQ(change(account.password).status, 200u);
    // The session that made the change stays signed in; `other`, with the same account but another
    // token, does not.
    EXPECT_EQ(call_as(account, Method::Get, "/v1/me").status, 200u);
    EXPECT_EQ(call_as(other, Method::Get, "/v1/me").status, 401u);
    EXPECT_EQ(call(Method::Post, "/v1/auth/login", sign_in_body(account.email, "a brand new password")).status, 200u);
}

TEST_P(Accounts, EmailAndProfileChangesAnswerTheUser)
{
    Account account = registered();
    // Exists so that its address is occupied when the first account asks for it.
    Account taken = registered();
    Reply clash = call_as(account, Method::Post, "/v1/auth/change-email",
                          json::Value{{"password", account.password}, {"newEmail", taken.email}}.dump());
    EXPECT_EQ(clash.status, 409u);
    const std::string fresh = unique_email();
    Reply moved = call_as(account, Method::Post, "/v1/auth/change-email",
                          json::Value{{"password", account.password}, {"newEmail", fresh}}.dump());
    ASSERT_EQ(moved.status, 200u) << moved.body;
    // The reply holds the user's fields at the top level, unlike `/v1/me`, which nests them under
    // `user`.
    EXPECT_EQ(moved.json()["email"], fresh);
    Reply named =
        call_as(account, Method::Post, "/v1/auth/change-profile", json::Value{{"displayName", "  Ada  "}}.dump());
    ASSERT_EQ(named.status, 200u);
    // Surrounding spaces are trimmed before the name is stored and answered.
    EXPECT_EQ(named.json()["displayName"], "Ada");
    // An explicit null clears the name, so it has to be told apart from an ordinary string value.
    Reply cleared = call_as(account, Method::Post, "/v1/auth/change-profile", R"({"displayName":null})");
    EXPECT_TRUE(cleared.json()["displayName"].is_null());
}

TEST_P(Accounts, DeletionRemovesTheDataAndTheAddressMayRegisterAgain)
{
    Account account = registered();
    // Gives the account some data, which must show in the export and be gone after the deletion.
    ASSERT_EQ(call_as(account, Method::Put, "/v1/workspace/categories/c1",
                      R"({"id":"c1","name":"Work","color":"#ffffff","icon":"briefcase","createdAt":1,"updatedAt":2})")
                  .status,
              200u);
    Reply exported = call_as(account, Method::Get, "/v1/auth/account/export");
    ASSERT_EQ(exported.status, 200u);
    EXPECT_EQ(exported.json()["format"], "zintra-account-export");
    EXPECT_EQ(exported.json()["workspace"]["categories"][0]["name"], "Work");
    // A wrong password must leave the account in place, or the deletion that follows could not
    // succeed.
    EXPECT_EQ(call_as(account, Method::Post, "/v1/auth/delete-account", R"({"password":"wrong password!!"})").status,
              403u);
    EXPECT_EQ(
        call_as(account, Method::Post, "/v1/auth/delete-account", json::Value{{"password", account.password}}.dump())
            .status,
        200u);
    EXPECT_EQ(call_as(account, Method::Get, "/v1/me").status, 401u);
    Reply again = call(Method::Post, "/v1/auth/register", sign_in_body(account.email, account.password));
    ASSERT_EQ(again.status, 201u);
    Account reborn = account;
    adopt(reborn, again);
    // The same address now belongs to a new, empty account; a category left over from the old one
    // would show here.
    EXPECT_EQ(call_as(reborn, Method::Get, "/v1/workspace/categories").body, "[]");
}

TEST_P(Accounts, AStoppingServerStillAnswersTheRequestsItIsHandling)
{
    // Declared before the thread that writes it, and read only after the join, so the two threads
    // never touch it together.
    Reply reply;
    std::thread registering([&] {
        reply = call(Method::Post, "/v1/auth/register", sign_in_body(unique_email(), "a long enough password"));
    });
    // The password's hashing holds the request a while.
    for (int i = 0; i < 30'000 && server_->requests_in_flight() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Not an assertion that returns: leaving the test with the thread unjoined would end the whole
    // process.
    EXPECT_EQ(server_->requests_in_flight(), 1u);
    // Stopping comes first and draining second, so the drain waits for the request already in
    // flight to finish.
    server_->stop();
    EXPECT_TRUE(server_->drain(std::chrono::seconds(60)));
    registering.join();
    EXPECT_EQ(reply.status, 201u) << reply.body;
}

TEST_P(Accounts, AServerStoppedWhileAPasswordIsHashedEndsCleanly)
{
    // The reply is ignored, because a request cut off by the stop has no particular answer to
    // expect.
    std::thread registering(
        [&] { call(Method::Post, "/v1/auth/register", sign_in_body(unique_email(), "a long enough password")); });
    // Polls once a millisecond, for about 30 seconds at the least before giving up, since the
    // request starts on another thread.
    for (int i = 0; i < 30'000 && server_->requests_in_flight() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(server_->requests_in_flight(), 1u);
    // No drain: the runtime goes while the hash is still being worked out.
    stop_server();
    // The client call must return even though its server is gone; a hang here would be the
    // failure.
    registering.join();
}

TEST_P(Accounts, EveryErrorIsAJsonBodyWithACodeAndASentence)
{
    // Three different ways to fail: an unknown path, a method the path does not take, and a body
    // that is not complete JSON.
    for (const auto& [method, path] : std::vector<std::pair<Method, std::string>>{
             {Method::Get, "/v1/nowhere"}, {Method::Delete, "/v1/me"}, {Method::Post, "/v1/auth/login"}}) {
        Reply reply = call(method, path, method == Method::Post ? std::optional<std::string>("{") : std::nullopt);
        EXPECT_GE(reply.status, 400u) << path;
        auto body = reply.json();
        EXPECT_TRUE(body["error"]["code"].is_string()) << reply.body;
        EXPECT_TRUE(body["error"]["message"].is_string()) << reply.body;
    }
}

TEST_P(Accounts, TheAssistantSaysItIsNotConfigured)
{
    Account account = registered();
    Reply stream = call_as(account, Method::Post, "/v1/ai/chat/stream", "{}");
    // A stream reports the problem as an event inside a 200 answer, while the plain route below
    // uses the status code.
    ASSERT_EQ(stream.status, 200u);
    EXPECT_NE(stream.body.find(R"("kind":"error")"), std::string::npos);
    EXPECT_NE(stream.body.find("isn't set up on this Zintra server yet"), std::string::npos);
    Reply energy = call_as(account, Method::Post, "/v1/ai/tasks/energy", R"({"title":"x"})");
    EXPECT_EQ(energy.status, 503u);
    EXPECT_EQ(energy.json()["error"]["code"], "ai_not_configured");
    EXPECT_EQ(call_as(account, Method::Get, "/v1/ai/models").json()["configured"], false);
    EXPECT_EQ(call(Method::Get, "/healthz").status, 200u);
}

// Each test above runs once for every value `stores()` returns.
INSTANTIATE_TEST_SUITE_P(Stores, Accounts, ::testing::ValuesIn(stores()));

}  // namespace
}  // namespace server_tests
