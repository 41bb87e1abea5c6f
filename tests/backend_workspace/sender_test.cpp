/*
 * Drives the request sender against a fake server over real connections and checks three things:
 * what goes out, what the caller gets back, and what is left in the credential store. A send
 * attaches the stored token; a 401 leads to one renewal and one resend, and a second 401 ends the
 * session. Other statuses and transport errors are reported and leave the session in place. The
 * fixture signs in before each test and keeps that first session, so later checks can tell whether
 * the stored tokens were changed.
 */
#include "backend_auth/backend_fixture.hpp"
#include "backend_workspace/collections.hpp"
#include "backend_workspace/sender.hpp"

#include <thread>

namespace {

using namespace local_store;
using namespace std::chrono_literals;
using backend_test::BackendFixture;
using backend_workspace::backend_send;
using backend_workspace::backend_send_json;
using backend_workspace::backend_send_no_content;

class SenderTest : public BackendFixture {
protected:
    // The base set-up comes first; the sign-in after it gives each test tokens of its own.
    void SetUp() override
    {
        BackendFixture::SetUp();
        session = signed_in();
    }

    // Answers every request on `path` with the given status and body.
    void answer(const std::string& method, const std::string& path, unsigned status, std::string body)
    {
        server.route(method, path, [status, body](const auto&, const auto&) {
            return fake_backend::Reply{status, body};
        });
    }

    fake_backend::Session session;
};

TEST_F(SenderTest, RequestCarriesBearerClientIdAndJsonBodyInOrder)
{
    auto result = backend_send_json(run_session(), http::Method::Post, "/v1/workspace/tasks/import",
                                    std::string(R"({"objects":[]})"));
    ASSERT_TRUE(result) << result.error();
    auto sent = server.requests().back();
    std::vector<std::string> names;
    // Other headers are skipped, so the check covers the relative order of these three alone.
    for (const auto& header : sent.headers)
        if (header.name == "Authorization" || header.name == "x-zintra-client" || header.name == "Content-Type")
            names.push_back(header.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Authorization", "x-zintra-client", "Content-Type"}));
    EXPECT_EQ(sent.header("authorization"), "Bearer " + session.access_token);
    EXPECT_EQ(sent.header("x-zintra-client"), backend->client_id());
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_EQ(sent.body, R"({"objects":[]})");

    // Without a body there is no content type.
    ASSERT_TRUE(backend_send(run_session(), http::Method::Get, "/v1/workspace/tasks"));
    EXPECT_FALSE(server.requests().back().header("content-type"));
}

// The request must be repeated as it was: same body and client id, with only the token changed.
TEST_F(SenderTest, RejectedTokenIsRenewedOnceAndTheSameRequestResent)
{
    server.expire_access_tokens();
    auto result = backend_send_no_content(run_session(), http::Method::Put, "/v1/workspace/tasks/t1",
                                          std::string(R"({"id":"t1"})"));
    ASSERT_TRUE(result) << result.error();
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);  // PUT, refresh, PUT
    EXPECT_EQ(requests[1].path, "/v1/auth/refresh");
    EXPECT_EQ(requests[2].body, requests[0].body);
    // The resend carries the token now in the store, which the renewal put there, and not the one
    // the session began with.
    EXPECT_EQ(requests[2].header("authorization"), "Bearer " + *secret(backend_access_token_entry));
    EXPECT_EQ(requests[2].header("x-zintra-client"), requests[0].header("x-zintra-client"));
}

TEST_F(SenderTest, RefusedTwiceSignsOut)
{
    // One 401 for the first send and one for the resend. The refresh between them is not told to
    // fail.
    server.fail_next("/v1/workspace/tasks", 401, 2);
    EXPECT_EQ(backend_send(run_session(), http::Method::Get, "/v1/workspace/tasks").error(),
              "Backend request failed with status 401 Unauthorized");
    // Signing out removes the stored entries and clears the caches, once and not per refusal.
    EXPECT_TRUE(session_entries_gone());
    EXPECT_EQ(cache_clears, 1);
    // The third call finds no session and stops with a different text.
    EXPECT_EQ(backend_send(run_session(), http::Method::Get, "/v1/workspace/tasks").error(),
              "Sign in to cloud sync first");
}

// When the sign-out itself fails, its error is returned in place of the 401, because a token is
// still stored.
TEST_F(SenderTest, RefusedTwiceWithALockedStoreReportsTheDeletion)
{
    // Only the refresh token's deletion is refused; the access token and the user id must still
    // go.
    store->refused_deletions = {std::string(backend_refresh_token_entry)};
    server.fail_next("/v1/workspace/tasks", 401, 2);
    EXPECT_EQ(backend_send(run_session(), http::Method::Get, "/v1/workspace/tasks").error(),
              "credential store is locked");
    EXPECT_FALSE(secret(backend_access_token_entry));
    EXPECT_FALSE(secret(backend_user_id_entry)) << "the tokens left behind are nobody's";
}

TEST_F(SenderTest, OnlyA401IsRetried)
{
    // The resend after the renewal meets the 500, which is reported at once; being on a second try
    // brings no further one.
    server.fail_next("/v1/workspace/tasks", 401);
    server.fail_next("/v1/workspace/tasks", 500, 1, "boom");
    EXPECT_EQ(backend_send(run_session(), http::Method::Get, "/v1/workspace/tasks").error(),
              "Backend request failed with status 500 Internal Server Error: boom");
    server.clear_requests();
    server.fail_next("/v1/workspace/tasks", 403);
    EXPECT_EQ(backend_send(run_session(), http::Method::Get, "/v1/workspace/tasks").error(),
              "Backend request failed with status 403 Forbidden");
    // A 403 causes neither a renewal nor a resend, and the refresh token stays.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(secret(backend_refresh_token_entry));
}

TEST_F(SenderTest, StatusErrorTexts)
{
    struct Case {
        unsigned status;
        std::string body;
        std::string error;
    };
    // A body with any visible text is quoted untrimmed, spaces and line break included, while one
    // of whitespace alone is dropped. A status without a known phrase gets a placeholder, a 302 is
    // reported and not followed, and the invalid byte FF becomes the replacement character U+FFFD,
    // so the error text stays valid UTF-8.
    for (const auto& [status, body, error] : std::vector<Case>{
             {404, " not here\n", "Backend request failed with status 404 Not Found:  not here\n"},
             {400, " \t\r\n", "Backend request failed with status 400 Bad Request"},
             {599, "", "Backend request failed with status 599 <unknown status code>"},
             {302, "", "Backend request failed with status 302 Found"},
             {409, "bad \xFF byte", "Backend request failed with status 409 Conflict: bad \xEF\xBF\xBD byte"},
         }) {
        server.fail_next("/v1/ai/models", status, 1, body);
        EXPECT_EQ(backend_send(run_session(), http::Method::Get, "/v1/ai/models").error(), error) << status;
    }
}

// The JSON form needs exactly one JSON value, with whitespace around it allowed; the no-content
// form looks at the status and accepts an empty body.
TEST_F(SenderTest, JsonAndNoContentForms)
{
    for (std::string body : {"", "{} x", "\xEF\xBB\xBF{}", "nope"}) {
        answer("GET", "/v1/thing", 200, body);
        EXPECT_EQ(backend_send_json(run_session(), http::Method::Get, "/v1/thing").error(),
                  "error decoding response body")
            << body;
    }
    answer("GET", "/v1/value", 200, " [1, 2] \n");
    EXPECT_EQ(backend_send_json(run_session(), http::Method::Get, "/v1/value"), json::Value::parse("[1,2]"));
    answer("DELETE", "/v1/thing", 204, "");
    EXPECT_TRUE(backend_send_no_content(run_session(), http::Method::Delete, "/v1/thing"));
    // The same 204 that was a success one line earlier is an error here, so an endpoint that may
    // answer with nothing needs the no-content form.
    EXPECT_EQ(backend_send_json(run_session(), http::Method::Delete, "/v1/thing").error(),
              "error decoding response body");
}

// A failed connection says nothing about the tokens, so none of these cases may sign the user out.
TEST_F(SenderTest, TransportFailuresKeepTheSession)
{
    auto url = server.base_url() + "/v1/workspace/tasks";
    server.drop_next("/v1/workspace/tasks", 2);  // a GET may be sent again on a fresh connection
    EXPECT_EQ(backend_send(run_session(), http::Method::Get, "/v1/workspace/tasks").error(),
              "error sending request for url (" + url + ")");
    // Removes any drop that was not used up, which would otherwise hit the next request.
    server.clear_faults();
    // This counts as a failure only while the client's time limit in these tests is shorter than
    // three seconds.
    server.delay_next("/v1/workspace/tasks", 3s);
    EXPECT_EQ(backend_send(run_session(), http::Method::Get, "/v1/workspace/tasks").error(),
              "error sending request for url (" + url + ")");
    server.fail_next("/v1/workspace/tasks", 503);
    EXPECT_EQ(backend_send(run_session(), http::Method::Get, "/v1/workspace/tasks").error(),
              "Backend request failed with status 503 Service Unavailable");
    // Compared with the values from sign-in, so a renewal would be noticed as well as a deletion.
    EXPECT_EQ(secret(backend_access_token_entry), session.access_token);
    EXPECT_EQ(secret(backend_refresh_token_entry), session.refresh_token);
    EXPECT_EQ(secret(backend_user_id_entry), session.user_id);
}

TEST_F(SenderTest, FailedRenewalAfterA401IsReportedAndNothingIsDeleted)
{
    // The request gets its 401, then the connection is cut during the refresh. The error names the
    // refresh address, not the one the caller asked for.
    server.fail_next("/v1/workspace/tasks", 401);
    server.drop_next("/v1/auth/refresh");
    EXPECT_EQ(backend_send(run_session(), http::Method::Get, "/v1/workspace/tasks").error(),
              "error sending request for url (" + server.base_url() + "/v1/auth/refresh)");
    // The refresh is sent once, even though a dropped GET may be repeated.
    EXPECT_EQ(server.count("POST", "/v1/auth/refresh"), 1u);
    // The refresh token is kept, so a later request can still try to renew.
    EXPECT_EQ(secret(backend_refresh_token_entry), session.refresh_token);
}

// Ten threads start with the same expired token. They must wait for one renewal and use its
// result, not each start their own.
TEST_F(SenderTest, ConcurrentRequestsWithAnExpiredTokenShareOneRenewal)
{
    server.expire_access_tokens();
    // Holds the renewal open for a while, so that the other threads' refusals are likely to arrive
    // while it is still running.
    server.delay_next("/v1/auth/refresh", 100ms);
    std::vector<std::thread> threads;
    std::atomic<int> succeeded{0};
    // Each session is begun here on the main thread and moved into its own thread, so no session
    // object is shared; only the backend behind them is.
    for (int i = 0; i < 10; ++i)
        threads.emplace_back([&, session = *backend_auth::Session::begin(*backend)]() mutable {
            if (backend_send(session, http::Method::Get, "/v1/workspace/notes"))
                ++succeeded;
        });
    // All threads must be done before the counter is read and before the locals they refer to go
    // away.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(succeeded.load(), 10);
    EXPECT_EQ(server.count("POST", "/v1/auth/refresh"), 1u);
}

// Ids are encoded to stay in one segment, and those that encoding could not keep there are refused
// before anything is sent.
TEST_F(SenderTest, IdsCannotLeaveTheirPathSegment)
{
    using backend_workspace::object_path;
    // With the slashes escaped, the dots are just characters within a longer segment.
    EXPECT_EQ(object_path("tasks", "../../account"), "/v1/workspace/tasks/..%2F..%2Faccount");
    // Colons and the at sign are allowed within a path segment and stay readable.
    EXPECT_EQ(object_path("note_folders", "fi:f1:task:t-1_x.y~z@"), "/v1/workspace/note_folders/fi:f1:task:t-1_x.y~z@");
    EXPECT_EQ(object_path("tasks", "a b?c#d"), "/v1/workspace/tasks/a%20b%3Fc%23d");
    // An empty or dots-only id gives no path at all. This is stricter than fill_path in the
    // backend commands, which encodes the dots and lets an empty id through.
    for (const char* id : {"", ".", ".."})
        EXPECT_FALSE(object_path("tasks", id)) << id;
    // The collection name is held to the same rule as the id.
    EXPECT_FALSE(object_path("..", "x"));

    ASSERT_TRUE(
        backend_workspace::put_workspace_object(run_session(), "tasks", "../../account", std::string(R"({"id":"x"})")));
    auto sent = server.requests().back();
    EXPECT_EQ(sent.path, "/v1/workspace/tasks/..%2F..%2Faccount");
    // The server decodes the segment back to the original id, so the encoding loses nothing.
    EXPECT_TRUE(server.object(session.user_id, "tasks", "../../account"));

    server.clear_requests();
    // The refusal happens before sending, as the empty request list confirms.
    EXPECT_FALSE(backend_workspace::delete_workspace_object(run_session(), "tasks", ".."));
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
