/*
 * Plays scripted chat replies from a fake backend and checks the events that reach the page. A
 * script lists pieces of the reply with a pause before each; chat_stream returns an id, and a
 * background reader turns the frames into events under that id. The tests wait for an event or for
 * the stream's end before they compare, since events arrive from another thread. Stopping a stream
 * and posting a tool result go through a shared table that ties the page's id to the service's
 * own. The last test calls the reader directly to shorten its read time-out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "ai_chat/chat_streams.hpp"
#include "ai_chat/commands.hpp"
#include "ai_chat/stream_reader.hpp"
#include "ai_chat/tool_results.hpp"
#include "backend_workspace/services.hpp"
#include "devices/collection_device.hpp"
#include "event_stream/frame_cutter.hpp"
#include "local_store/secrets.hpp"
#include "platform/credentials/memory_credential_store.hpp"

namespace {

using namespace std::chrono_literals;
using fake_backend::chat_frame;
using fake_backend::ChatStreamScript;
using fake_backend::ChatStreamStep;

const std::string chat_event = "zintra://chat-stream";

// Frames carry the service's id, svc. Events for the page must carry the id that chat_stream
// returned instead, which several tests compare.
json::Value delta(const std::string& text) { return {{"kind", "delta"}, {"id", "svc"}, {"text", text}}; }
json::Value done() { return {{"kind", "done"}, {"id", "svc"}}; }

class ChatStreamTest : public ::testing::Test {
protected:
    ChatStreamTest()
    {
        // The commands and the tests share these two objects through the device's state, so they
        // are put there before any command runs.
        device.state().manage(streams);
        device.state().manage(stream_ids);
        server.clear_requests();
    }
    // No reader outlives the device it emits into.
    ~ChatStreamTest() override { streams->stop(30s); }

    // A valid set of arguments for one turn. Keys in extra are added, or replace those of the same
    // name, which is how a test brings in a wrong value.
    json::Value turn_args(json::Value extra = json::Value::object())
    {
        json::Value args = {{"dynamicContext", "today"},
                            {"history", json::Value::array({{{"role", "user"}, {"content", "hi"}}})}};
        args.update(extra);
        return args;
    }

    // Returns once the stream has its id, not when the reply is over. A refusal by the service
    // therefore shows up later as an event, not here.
    std::string start(json::Value args)
    {
        auto id = device.ok("chat_stream", args);
        EXPECT_TRUE(id.is_string());
        return id.is_string() ? id.get<std::string>() : "";
    }

    // With cut set, the server breaks the connection off after the last step instead of ending the
    // reply properly.
    void script(std::vector<ChatStreamStep> steps, bool cut = false)
    {
        server.script_chat_stream(ChatStreamScript{std::move(steps), cut, "svc"});
    }

    std::vector<json::Value> events() { return device.events().payloads(chat_event); }

    // The events as the page reads them: deltas that arrived together may come as one,
    // so runs of deltas are compared by their joined text.
    std::vector<std::string> joined_texts()
    {
        // For the events "Hel", "lo", tool, done this gives "Hello" and then the two other events
        // as JSON text. How many delta events there were is deliberately lost, so tests that care
        // count the events themselves.
        std::vector<std::string> texts;
        std::string run;
        auto end_run = [&] {
            if (!run.empty())
                texts.push_back(run);
            run.clear();
        };
        for (const auto& event : events()) {
            if (event["kind"] == "delta") {
                run += event["text"].get<std::string>();
                continue;
            }
            end_run();
            texts.push_back(event.dump());
        }
        // A reply may end with a delta, with no other event after it to close the run.
        end_run();
        return texts;
    }

    // Gives false at the limit and leaves the failing to the caller, which knows what it was
    // waiting for.
    bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Once no stream is running, no more events come, so the list can be compared as a whole.
    void wait_for_end() { ASSERT_TRUE(streams->wait_idle(10s)); }

    // The one error event that ended the stream.
    std::string error_message()
    {
        // Takes one copy of the events, so the checks below look at the same list even if a reader
        // is still adding to it.
        auto seen = events();
        EXPECT_FALSE(seen.empty());
        if (seen.empty())
            return "";
        EXPECT_EQ(seen.back()["kind"], "error");
        EXPECT_EQ(seen.back()["errorKind"], "other");
        return seen.back().value("message", "");
    }

    fake_backend::FakeBackend server;
    std::string user = server.add_account("ada@example.com", "secret-password");
    devices::CommandDevice device{ai_chat::commands(), server, user};
    std::shared_ptr<ai_chat::ChatStreams> streams = std::make_shared<ai_chat::ChatStreams>();
    std::shared_ptr<backend_workspace::BackendStreamIds> stream_ids =
        std::make_shared<backend_workspace::BackendStreamIds>();
};

TEST_F(ChatStreamTest, RelaysTheReplyAndPostsToolResultsUnderTheServiceId)
{
    json::Value tool = {{"kind", "tool_use"}, {"id", "svc"}, {"tool_name", "run_terminal"}, {"args", {{"cmd", "ls"}}}};
    // The pause of 1500 ms keeps the stream open while the test posts a tool result. The done
    // frame has a foreign id, which must not reach the page, and a delta follows it: reading goes
    // on after done until the reply itself ends.
    script({{0ms, chat_frame(delta("Hel")) + chat_frame(delta("lo"))},
            {0ms, chat_frame(tool)},
            {1500ms, chat_frame({{"kind", "done"}, {"id", "other-id"}}) + "data: [DONE]\n\n"},
            {0ms, chat_frame(delta(" again"))}});
    // The blank model is left out of the request and the locale is sent with its spaces. The mode
    // does not appear in the body at all.
    const auto id = start(turn_args({{"model", "  "}, {"locale", " de "}, {"mode", "chat"}}));
    EXPECT_EQ(id.size(), 36u);

    // The result can be posted only while the stream is known, so the test waits for the tool
    // event rather than for the end.
    ASSERT_TRUE(wait_until([&] {
        auto seen = events();
        return std::ranges::any_of(seen, [](const json::Value& event) { return event["kind"] == "tool"; });
    }));
    // The page's id leads to svc here, and the posted result below carries svc as its streamId.
    EXPECT_EQ(stream_ids->find(id)->backend_id, "svc");
    ASSERT_TRUE(ai_chat::post_tool_result(device.state(), id, "a.txt\n", 0));
    EXPECT_EQ(server.requests().back().path, "/v1/ai/chat/tool-result");
    EXPECT_EQ(server.requests().back().body, R"({"streamId":"svc","kind":"result","output":"a.txt\n","exitCode":0})");
    wait_for_end();

    std::vector<std::string> expected = {
        "Hello",
        json::Value{{"args", {{"cmd", "ls"}}}, {"id", id}, {"kind", "tool"}, {"toolName", "run_terminal"}}.dump(),
        json::Value{{"id", id}, {"kind", "done"}}.dump(),
        " again",
    };
    EXPECT_EQ(joined_texts(), expected);
    // Looks at the raw text because the parsed events do not show the order of the keys: the
    // expected tool event dumps with args first, while the text sent to the page starts with kind.
    for (const auto& text : device.events().texts(chat_event))
        EXPECT_TRUE(text.starts_with(R"({"kind":)")) << text;
    // The entry goes away when the stream ends. That is why the late result below sends nothing,
    // yet still counts as a success.
    EXPECT_FALSE(stream_ids->find(id));

    auto sent = server.requests().front();
    EXPECT_EQ(sent.path, "/v1/ai/chat/stream");
    EXPECT_EQ(sent.body,
              R"({"history":[{"role":"user","content":"hi"}],"dynamicContext":"today","focusContext":null,)"
              R"("toolActivityEvents":true,"recentTaskIds":[],"recentNoteIds":[],"agentTerminalArmed":false,)"
              R"("locale":" de "})");
    EXPECT_FALSE(sent.header("x-zintra-client"));

    // After the end the stream takes no more results.
    server.clear_requests();
    EXPECT_TRUE(ai_chat::post_tool_result(device.state(), id, "late"));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ChatStreamTest, DeltasThatArriveTogetherReachThePageAsFewEventsWithTheWholeText)
{
    std::string burst, text;
    // The pieces are numbered, so a lost, doubled or swapped delta would change the joined text.
    // All thousand frames go out in a single write.
    for (int i = 0; i < 1000; ++i) {
        std::string piece = "w" + std::to_string(i) + " ";
        burst += chat_frame(delta(piece));
        text += piece;
    }
    script({{0ms, burst}, {0ms, chat_frame(done())}});
    start(turn_args());
    wait_for_end();

    EXPECT_EQ(joined_texts(),
              (std::vector<std::string>{text, json::Value{{"id", events().back()["id"]}, {"kind", "done"}}.dump()}));
    // A thousand deltas must shrink to fewer than a hundred events; the joined text alone would
    // also pass with one event per delta.
    EXPECT_LT(events().size(), 100u);
}

TEST_F(ChatStreamTest, DeltasThatArriveOneByOneWithinAFrameReachThePageAsOneEvent)
{
    // Each delta its own write, as a provider streams them: they arrive in pieces of
    // their own, faster than the page draws.
    std::vector<ChatStreamStep> steps;
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        std::string piece = "w" + std::to_string(i) + " ";
        // No pause between the steps, so merging has to work across separate reads here, not just
        // within one piece.
        steps.push_back({0ms, chat_frame(delta(piece))});
        text += piece;
    }
    steps.push_back({0ms, chat_frame(done())});
    script(std::move(steps));
    start(turn_args());
    wait_for_end();

    EXPECT_EQ(joined_texts(),
              (std::vector<std::string>{text, json::Value{{"id", events().back()["id"]}, {"kind", "done"}}.dump()}));
    EXPECT_LT(events().size(), 100u);
}

TEST_F(ChatStreamTest, StopEndsARunningStream)
{
    // The second delta is 30 seconds away, but waiting for the end gives up after 10. The test
    // passes only if stopping ends the reader early.
    script({{0ms, chat_frame(delta("thinking"))}, {30s, chat_frame(delta("never sent"))}});
    // An unknown id is no error: the page may ask to stop something that is not running.
    EXPECT_EQ(device.ok("chat_stop", {{"streamId", "not-started"}}), nullptr);
    const auto id = start(turn_args());
    ASSERT_TRUE(wait_until([&] { return !events().empty(); }));

    EXPECT_EQ(device.ok("chat_stop", {{"streamId", id}}), nullptr);
    // The stop request has gone out by the time chat_stop returns, and it names the service's id,
    // not the page's.
    EXPECT_EQ(server.requests().back().body, R"({"streamId":"svc"})");
    wait_for_end();
    auto seen = events();
    // The delta that had arrived and one canceled event; a stop by the user is not reported as an
    // error.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.back(), (json::Value{{"kind", "canceled"}, {"id", id}}));

    server.clear_requests();
    // Stopping again after the end gives the same null, but sends nothing.
    EXPECT_EQ(device.ok("chat_stop", {{"streamId", id}}), nullptr);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ChatStreamTest, ACutStreamEndsWithOneErrorAfterWhatArrived)
{
    // The last piece breaks off inside a frame. That half frame gives no event, while the two
    // whole deltas before it are kept.
    script({{0ms, chat_frame(delta("partial ")) + chat_frame(delta("answer"))}, {0ms, "data: {\"kind\":\"del"}}, true);
    const auto id = start(turn_args());
    wait_for_end();
    auto seen = joined_texts();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "partial answer");
    EXPECT_EQ(events().back()["id"], id);
    EXPECT_FALSE(error_message().empty());
    EXPECT_FALSE(stream_ids->find(id));
}

TEST_F(ChatStreamTest, RefusalsEndTheStreamWithTheirText)
{
    // One script serves the whole test. A stream that is refused does not read it, so it is there
    // for the stream that gets through.
    script({{0ms, chat_frame(delta("hi")) + chat_frame(done())}});

    server.fail_next("/v1/ai/chat/stream", 500, 1, "model overloaded");
    start(turn_args());
    wait_for_end();
    // A refusal gives one error event and nothing before it.
    EXPECT_EQ(events().size(), 1u);
    EXPECT_EQ(error_message(), "Backend request failed with status 500 Internal Server Error: model overloaded");

    // One renewal, and the resent request is read as usual.
    server.fail_next("/v1/ai/chat/stream", 401, 1);
    start(turn_args());
    wait_for_end();
    EXPECT_EQ(events().back()["kind"], "done");

    // The first 401 is answered by a renewal, the second ends the stream. Its text says chat where
    // the 500 above says request.
    server.fail_next("/v1/ai/chat/stream", 401, 2);
    start(turn_args());
    wait_for_end();
    EXPECT_EQ(error_message(), "Backend chat failed with status 401 Unauthorized");
    // Events of the earlier streams are still in the list, so the total says nothing here. The
    // count of this very event shows that the error came once.
    EXPECT_EQ(device.events().count(chat_event, events().back()), 1u);

    // Signed out now: the token step's own text, and nothing sent.
    server.clear_requests();
    // The stream still starts and gets an id; being signed out is told through the error event,
    // not by the command.
    start(turn_args());
    wait_for_end();
    EXPECT_EQ(error_message(), "Sign in to cloud sync first");
    EXPECT_EQ(server.count("POST", "/v1/ai/chat/stream"), 0u);
}

TEST_F(ChatStreamTest, BrokenRepliesEndWithOneError)
{
    // Bytes that are not UTF-8 end the stream; nothing after them is read.
    script({{0ms, chat_frame(delta("ok")) + "data: \xff\n\n" + chat_frame(delta("after"))}});
    start(turn_args());
    wait_for_end();
    // The good delta and the error. The delta after the bad bytes was in the same piece, so it had
    // arrived and was still not delivered.
    EXPECT_EQ(events().size(), 2u);
    EXPECT_EQ(error_message(), "the chat reply is not valid UTF-8");

    // A reply that never ends an event stops growing at the cap.
    const std::string mebibyte(1024 * 1024, 'x');
    // Six bytes and nine pieces of 1 MiB, with no line end among them. The eighth piece already
    // takes the unfinished event past 8 MiB.
    std::vector<ChatStreamStep> endless = {{0ms, "data: "}};
    for (int i = 0; i < 9; ++i)
        endless.push_back({0ms, mebibyte});
    script(endless);
    start(turn_args());
    wait_for_end();
    // Two events are left from the stream before, so this one added the error alone.
    EXPECT_EQ(events().size(), 3u);
    EXPECT_EQ(error_message(), "the chat reply sent more than 8 MiB without ending an event");

    // An event whose frame ends at the cap, the next one sent in the same piece.
    std::string big_text(event_stream::pending_frame_limit - chat_frame(delta("")).size(), 'y');
    std::string big_frame = chat_frame(delta(big_text));
    ASSERT_EQ(big_frame.size(), event_stream::pending_frame_limit);
    // The first piece leaves the limit less 100 bytes waiting. The second brings the missing 100
    // and two more frames, so the bytes at hand exceed the limit though no single event does. A
    // check that adds up bytes before cutting frames would refuse this valid reply.
    script({{0ms, big_frame.substr(0, big_frame.size() - 100)},
            {0ms, big_frame.substr(big_frame.size() - 100) + chat_frame(delta("next")) + chat_frame(done())}});
    // Earlier streams of this test left events behind; this marks where the next one begins.
    const auto before = events().size();
    start(turn_args());
    wait_for_end();
    auto seen = events();
    ASSERT_GE(seen.size(), before + 2);
    std::string text;
    // Walks from the first new event up to the last one, which is left for the check of done. The
    // text may come in one delta or in several, so it is joined.
    for (auto event = seen.begin() + static_cast<std::ptrdiff_t>(before); event + 1 != seen.end(); ++event) {
        ASSERT_EQ((*event)["kind"], "delta");
        text += (*event)["text"].get<std::string>();
    }
    EXPECT_EQ(text, big_text + "next");
    EXPECT_EQ(seen.back()["kind"], "done");
}

TEST_F(ChatStreamTest, BadArgumentsStartNoStream)
{
    // Bad arguments fail the command itself, with the field's name in the error. No id is given
    // out, so an event would have no stream to belong to.
    auto missing = device.invoke("chat_stream", {{"dynamicContext", "x"}});
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("history"), std::string::npos) << missing.error();
    auto wrong = device.invoke("chat_stream", turn_args({{"agentTerminalArmed", "yes"}}));
    ASSERT_FALSE(wrong);
    EXPECT_NE(wrong.error().find("agentTerminalArmed"), std::string::npos) << wrong.error();
    EXPECT_EQ(streams->running(), 0u);
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ChatStreamTest, NoEventPassesOnceTheProgramEnds)
{
    // The second delta is due after 300 ms, which leaves time to stop between the two.
    script({{0ms, chat_frame(delta("one"))}, {300ms, chat_frame(delta("two"))}});
    start(turn_args());
    ASSERT_TRUE(wait_until([&] { return !events().empty(); }));
    // After this call no reader is left, and the delta still to come is not delivered. Stopping is
    // final: the new chat_stream below is refused.
    streams->stop(10s);
    EXPECT_EQ(streams->running(), 0u);
    EXPECT_EQ(events().size(), 1u);
    EXPECT_FALSE(device.invoke("chat_stream", turn_args()));
}

// Needs no device: the reader runs in the test's own thread and returns when the stream is over,
// so its events can be checked straight away.
TEST(ChatStreamReader, AStreamSilentPastTheReadTimeOutEndsWithOneError)
{
    fake_backend::FakeBackend server;
    auto session = server.issue_session(server.add_account("ada@example.com", "secret-password"));
    auto credentials = std::make_shared<platform::credentials::MemoryCredentialStore>();
    // The session is begun from these stored values and used without a check below, so they have
    // to be written first.
    ASSERT_TRUE(local_store::write_secret(*credentials, local_store::backend_access_token_entry, session.access_token));
    ASSERT_TRUE(local_store::write_secret(*credentials, local_store::backend_user_id_entry, session.user_id));
    auto config = backend_auth::default_backend_config();
    config.default_base_url = server.base_url();
    // Lies between the pauses of the two scripts, 100 ms and 3 s, so the first is read through and
    // the second runs into it.
    config.streaming_client.read_timeout = 600ms;
    backend_auth::Backend backend(credentials, {}, config);
    backend_workspace::BackendStreamIds stream_ids;
    std::vector<std::string> delivered;
    ai_chat::StreamEnvironment environment{*backend_auth::Session::begin(backend), stream_ids, [&](std::string event) {
                                               delivered.push_back(std::move(event));
                                               return true;
                                           }};

    // Slow but within the limit between two reads: read to its end.
    server.script_chat_stream({{{0ms, chat_frame(delta("a"))}, {100ms, chat_frame(delta("b"))}}, false, "svc"});
    ai_chat::run_chat_stream(environment, "chat-1", {});
    EXPECT_EQ(delivered.size(), 2u);

    delivered.clear();
    // The first delta is delivered before the silence begins. The time-out then adds one error
    // under the page's id, and the second delta is not waited for.
    server.script_chat_stream({{{0ms, chat_frame(delta("a"))}, {3s, chat_frame(delta("late"))}}, false, "svc"});
    ai_chat::run_chat_stream(environment, "chat-2", {});
    ASSERT_EQ(delivered.size(), 2u);
    auto error = json::Value::parse(delivered.back());
    EXPECT_EQ(error["kind"], "error");
    EXPECT_EQ(error["id"], "chat-2");
    EXPECT_EQ(error["message"], "operation timed out");
    // The id is forgotten after a failure too, not just after a proper end.
    EXPECT_FALSE(stream_ids.find("chat-2"));
}

}  // namespace
