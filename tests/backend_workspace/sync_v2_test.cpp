/*
 * Checks the sync v2 request helper and the paged changes fetch against the fake server, with a
 * signed-in session for each test. The helper hands back whatever status the server finally gives,
 * while the fetch decodes a page or returns an error that tells an expired cursor from other
 * failures. Both renew the session once on a 401 and then repeat the request, so tests that want a
 * lasting 401 queue two of them.
 */
#include "backend_auth/backend_fixture.hpp"
#include "backend_auth/session.hpp"
#include "backend_auth/tokens.hpp"
#include "backend_workspace/sync_v2.hpp"

namespace {

using namespace local_store;
using backend_test::BackendFixture;
using backend_workspace::ChangesFetchError;

// A stand-in for the sync engine's page record.
struct Page {
    std::vector<json::Value> changes;
    std::int64_t nextCursor = 0;
    bool more = false;

    // All three keys are required: a reply without "more" fails to decode, which the failure table
    // below relies on.
    static constexpr auto json_form =
        json::record<Page>("ChangesPage", json::required("changes", &Page::changes),
                           json::required("nextCursor", &Page::nextCursor), json::required("more", &Page::more));
};

class SyncV2Test : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        session = signed_in();
    }

    std::expected<Page, ChangesFetchError> fetch(std::int64_t since, std::int64_t limit = 200)
    {
        return backend_workspace::fetch_workspace_changes<Page>(run_session(), "tasks", since, limit);
    }

    fake_backend::Session session;
};

TEST_F(SyncV2Test, PushExchangeIsMarkedAndReturnsAnyStatus)
{
    auto put = backend_workspace::send_sync_v2_request(run_session(), http::Method::Put, "/v1/workspace/tasks/t1",
                                                       json::Value{{"id", "t1"}, {"a", 1}});
    ASSERT_TRUE(put) << put.error();
    EXPECT_EQ(put->status, 200u);
    auto sent = server.requests().back();
    // The three skipped headers are left out so that the comparison covers just the remaining
    // ones, in the order sent.
    std::vector<std::string> names;
    for (const auto& header : sent.headers)
        if (header.name != "Host" && header.name != "Accept" && header.name != "Content-Length")
            names.push_back(header.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Authorization", "x-zintra-client", "x-zintra-sync", "Content-Type"}));
    EXPECT_EQ(sent.header("x-zintra-sync"), "v2");
    // The body lists keys in sorted order, so "a" precedes "id" although it was given second.
    EXPECT_EQ(sent.body, R"({"a":1,"id":"t1"})");

    // The final answer comes back whatever its status, after the one renewal.
    server.fail_next("/v1/workspace/tasks/t1", 401, 2);
    // The first 401 brings the renewal and the second answers the repeated request, so the result
    // is a value holding 401, not an error.
    auto refused = backend_workspace::send_sync_v2_request(run_session(), http::Method::Delete,
                                                           "/v1/workspace/tasks/t1", std::nullopt);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401u);
    EXPECT_FALSE(server.requests().back().header("content-type"));
    EXPECT_EQ(server.count("POST", "/v1/auth/refresh"), 1u);
}

TEST_F(SyncV2Test, PagesFollowTheCursor)
{
    for (int i = 0; i < 3; ++i)
        server.put_object(session.user_id, "tasks", "t" + std::to_string(i), {{"id", i}});
    // Three objects with a limit of 2 give a page of two with more set; starting from its
    // nextCursor leaves one.
    auto first = fetch(0, 2);
    ASSERT_TRUE(first) << first.error().text();
    EXPECT_EQ(first->changes.size(), 2u);
    EXPECT_TRUE(first->more);
    auto sent = server.requests().back();
    EXPECT_EQ(sent.target, "/v1/workspace/tasks/changes?since=0&limit=2");
    EXPECT_FALSE(sent.header("x-zintra-sync"));

    auto rest = fetch(first->nextCursor, 2);
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->changes.size(), 1u);
    EXPECT_FALSE(rest->more);

    (void)fetch(-1, 20);
    EXPECT_EQ(server.requests().back().target, "/v1/workspace/tasks/changes?since=-1&limit=20");
}

TEST_F(SyncV2Test, ExpiredCursorIsToldApart)
{
    // Cursor 5 lies below 100, so the server refuses it. That refusal must not be taken for a
    // lapsed session, hence no refresh.
    server.expire_cursors_before(100);
    auto expired = fetch(5);
    ASSERT_FALSE(expired);
    EXPECT_TRUE(expired.error().is_cursor_expired());
    EXPECT_EQ(expired.error().text(), "sync cursor expired; re-sync from 0");
    EXPECT_EQ(server.count("POST", "/v1/auth/refresh"), 0u);

    // Here the 401 comes first, and the request repeated after the renewal meets the expired
    // cursor, which must still be recognised.
    server.fail_next("/v1/workspace/tasks/changes", 401);
    auto after_renewal = fetch(5);
    ASSERT_FALSE(after_renewal);
    EXPECT_TRUE(after_renewal.error().is_cursor_expired());
}

TEST_F(SyncV2Test, FailuresCarryTheirText)
{
    struct Case {
        unsigned status;
        std::string body;
        std::string text;
    };
    // The 200 rows fail on an empty body, on an array in place of an object, and on the missing
    // "more". The 409 row shows that this status with an unrelated body is an ordinary failure.
    for (const auto& [status, body, text] : std::vector<Case>{
             {200, "", "error decoding response body"},
             {200, "[]", "error decoding response body"},
             {200, R"({"changes":[],"nextCursor":0})", "error decoding response body"},
             {409, R"({"x":1})", R"(Backend request failed with status 409 Conflict: {"x":1})"},
             {500, "  ", "Backend request failed with status 500 Internal Server Error"},
         }) {
        server.fail_next("/v1/workspace/tasks/changes", status, 1, body);
        auto result = fetch(0);
        ASSERT_FALSE(result) << body;
        EXPECT_FALSE(result.error().is_cursor_expired());
        EXPECT_EQ(result.error().text(), text);
    }

    // A 401 that outlasts the renewal drops the stored session, so the next fetch fails for want
    // of a sign-in.
    server.fail_next("/v1/workspace/tasks/changes", 401, 2);
    EXPECT_EQ(fetch(0).error().text(), "Backend request failed with status 401 Unauthorized");
    EXPECT_TRUE(session_entries_gone());
    EXPECT_EQ(fetch(0).error().text(), "Sign in to cloud sync first");
}

}  // namespace
