/*
 * Posts tool results and deferrals for a chat stream to a fake backend and checks the exact JSON
 * that goes out. The caller knows only the front-end stream id; a shared BackendStreamIds table in
 * the managed state translates it to the service's id and ties it to the session it was inserted
 * under. With no table or no entry for the stream, the calls succeed and send nothing.
 */
#include "ai_chat/tool_results.hpp"
#include "backend_auth/backend_fixture.hpp"
#include "backend_workspace/services.hpp"
#include "local_store/user_store.hpp"

namespace {

using backend_workspace::BackendStreamIds;

class ToolResultsTest : public backend_test::BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        signed_in();
        // The empty deleter leaves ownership with the fixture's backend, so dropping the managed
        // state does not delete it a second time.
        state.manage(std::shared_ptr<backend_auth::Backend>(backend.get(), [](auto*) {}));
        server.route("POST", "/v1/ai/chat/tool-result", [](const auto&, const auto&) {
            return fake_backend::Reply{204, "", "text/plain"};
        });
    }

    std::string last_body() { return server.requests().back().body; }

    command::ManagedState state;
};

TEST_F(ToolResultsTest, BeforeAnyChatNothingIsSent)
{
    EXPECT_TRUE(ai_chat::post_tool_result(state, "front-1", "done", 0));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ToolResultsTest, ResultAndDeferralNameTheServiceStream)
{
    auto ids = std::make_shared<BackendStreamIds>();
    state.manage(ids);
    // The table exists now but has no entry for front-1, which is still a success with no request.
    EXPECT_TRUE(ai_chat::post_tool_deferred(state, "front-1"));
    EXPECT_TRUE(server.requests().empty());

    ids->insert("front-1", "svc-7", run_session());
    EXPECT_TRUE(ai_chat::post_tool_result(state, "front-1", "listing\n", 2));
    EXPECT_EQ(last_body(), R"({"streamId":"svc-7","kind":"result","output":"listing\n","exitCode":2})");
    // Without an exit code the exitCode key is left out, while empty output is still sent as an
    // empty string.
    EXPECT_TRUE(ai_chat::post_tool_result(state, "front-1", ""));
    EXPECT_EQ(last_body(), R"({"streamId":"svc-7","kind":"result","output":""})");
    EXPECT_TRUE(ai_chat::post_tool_deferred(state, "front-1"));
    EXPECT_EQ(last_body(), R"({"streamId":"svc-7","kind":"deferred"})");
    EXPECT_EQ(server.count("POST", "/v1/ai/chat/tool-result"), 3u);
}

TEST_F(ToolResultsTest, TwoRefusalsSignOutAndAreReportedOnce)
{
    auto ids = std::make_shared<BackendStreamIds>();
    ids->insert("front-1", "svc-7", run_session());
    state.manage(ids);
    // Two refusals are needed: after the first the request is sent once more, and the second ends
    // the session.
    server.fail_next("/v1/ai/chat/tool-result", 401, 2);
    EXPECT_EQ(ai_chat::post_tool_result(state, "front-1", "x").error(),
              "Backend request failed with status 401 Unauthorized");
    EXPECT_TRUE(session_entries_gone());
    EXPECT_EQ(server.count("POST", "/v1/ai/chat/tool-result"), 2u);

    // The stream was Ada's: once Grace is signed in, nothing more of it is sent.
    server.clear_requests();
    signed_in("grace@example.com");
    EXPECT_EQ(ai_chat::post_tool_result(state, "front-1", "x").error(), local_store::user_changed_text);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(secret(local_store::backend_refresh_token_entry)) << "Grace stays signed in";
}

}  // namespace
