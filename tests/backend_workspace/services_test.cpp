/*
 * Runs the backend request helpers against the fixture's fake server. The fixture signs in before
 * each test; a test then installs canned replies by method and path, makes the call, and checks
 * both the result and what the server recorded. The record is shared by all calls in a test, so a
 * check on its last entry must come straight after the call it is about.
 */
#include "backend_auth/backend_fixture.hpp"
#include "backend_auth/session.hpp"
#include "backend_workspace/services.hpp"

namespace {

using backend_test::BackendFixture;
using namespace backend_workspace;

class ServicesTest : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        session = signed_in();
    }

    void answer(std::string method, std::string path, unsigned status, std::string body)
    {
        // The handler runs when a request arrives, after answer() has returned, so it holds its
        // own copies of status and body.
        server.route(std::move(method), std::move(path), [status, body](const auto&, const auto&) {
            return fake_backend::Reply{status, body, "text/plain; charset=latin1"};
        });
    }

    fake_backend::Session session;
};

TEST_F(ServicesTest, VerbsReadTheirReplies)
{
    // A lone 0xFF is not valid UTF-8, so it comes back as U+FFFD, the three bytes EF BF BD; the
    // text around it is kept.
    answer("GET", "/v1/ai/memory", 200, "remember \xFF this");
    EXPECT_EQ(backend_get_text(run_session(), "/v1/ai/memory"), "remember \xEF\xBF\xBD this");
    answer("GET", "/v1/ai/user-profile", 200, "");
    EXPECT_EQ(backend_get_text(run_session(), "/v1/ai/user-profile"), "");
    // An empty body is a valid text but not a JSON value, so even a success status ends in a
    // decoding error here.
    answer("GET", "/v1/companies", 204, "");
    EXPECT_EQ(backend_get_json(run_session(), "/v1/companies").error(), "error decoding response body");
    answer("DELETE", "/v1/companies/c1", 200, R"({"deleted":true})");
    EXPECT_TRUE(backend_delete(run_session(), "/v1/companies/c1"));

    answer("POST", "/v1/automations/a1/run", 200, R"({"ok":1})");
    EXPECT_EQ(backend_post_json(run_session(), "/v1/automations/a1/run", "{}"), (json::Value{{"ok", 1}}));
    EXPECT_EQ(server.requests().back().body, "{}");
    answer("PATCH", "/v1/shares/s1", 200, R"({"role":"editor"})");
    EXPECT_TRUE(backend_patch_json(run_session(), "/v1/shares/s1", json::Value{{"role", "editor"}}));
    EXPECT_EQ(server.requests().back().method, "PATCH");
}

TEST_F(ServicesTest, ToolResultsGoOutUnderTheBackendStreamId)
{
    // With no entry for "front-1", posting succeeds without sending a request.
    BackendStreamIds ids;
    answer("POST", "/v1/ai/chat/tool-result", 204, "");
    EXPECT_TRUE(post_chat_tool_result(ids, {"front-1", "result", "out", std::nullopt}));
    EXPECT_TRUE(server.requests().empty());

    ids.insert("front-1", "backend-9", run_session());
    // An empty output and an exit code of 0 are values and are sent; in the next two calls the
    // absent optionals leave their keys out.
    EXPECT_TRUE(post_chat_tool_result(ids, {"front-1", "result", "", 0}));
    EXPECT_EQ(server.requests().back().body, R"({"streamId":"backend-9","kind":"result","output":"","exitCode":0})");
    EXPECT_TRUE(post_chat_tool_result(ids, {"front-1", "deferred", std::nullopt, std::nullopt}));
    EXPECT_EQ(server.requests().back().body, R"({"streamId":"backend-9","kind":"deferred"})");
    EXPECT_TRUE(post_chat_tool_result(ids, {"front-1", "result", std::nullopt, -3}));
    EXPECT_EQ(server.requests().back().body, R"({"streamId":"backend-9","kind":"result","exitCode":-3})");

    // A body of blanks counts as none, so the message ends after the reason, with no colon.
    server.fail_next("/v1/ai/chat/tool-result", 500, 1, "   ");
    EXPECT_EQ(post_chat_tool_result(ids, {"front-1", "result", "x", std::nullopt}).error(),
              "Backend request failed with status 500 Internal Server Error");

    // A result that comes after its stream was removed is dropped as a success. The record is
    // cleared first so that it can only show this call.
    ids.remove("front-1");
    server.clear_requests();
    EXPECT_TRUE(post_chat_tool_result(ids, {"front-1", "result", "late", std::nullopt}));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ServicesTest, ChatStreamRequestIsStreamedAndNotJudged)
{
    server.route("POST", "/v1/ai/chat/stream", [](const auto&, const auto&) {
        return fake_backend::Reply{409, "event: error\ndata: busy\n\n", "text/event-stream"};
    });
    std::string streamed;
    // The 409 is not turned into an error: the response carries the status and the body reaches
    // the second callback.
    auto response = backend->streaming_client().stream(
        chat_stream_request(server.base_url(), session.access_token, R"({"history":[]})"),
        [](unsigned, const auto&) { return true; },
        [&](std::string_view piece) {
            streamed += piece;
            return true;
        });
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->status, 409u);
    EXPECT_EQ(streamed, "event: error\ndata: busy\n\n");
    auto sent = server.requests().back();
    EXPECT_FALSE(sent.header("x-zintra-client"));
    EXPECT_EQ(sent.header("authorization"), "Bearer " + session.access_token);
}

}  // namespace
