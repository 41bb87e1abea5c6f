// The assistant over real HTTP with the scripted fake provider behind the real
// server: the chat stream's events as the program reads them, the workspace tools
// run on the user's own records, the desktop tools waiting for the program's
// tool result, a stream bound to its user, stops, refusals and budgets, and the
// one-shot calls in the program's reply forms.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include "base64/base64.hpp"
#include "chat_request.hpp"
#include "event_stream/frame_cutter.hpp"
#include "fake_provider/fake_provider.hpp"
#include "refusing_port/refusing_port.hpp"
#include "server/ai/provider.hpp"
#include "server/store/database.hpp"
#include "server_fixture.hpp"

namespace server_tests {
namespace {

using Clock = std::chrono::steady_clock;
using fake_provider::ScriptedReply;
using fake_provider::text_reply;
using fake_provider::tool_reply;
using http::Method;

// Test fixture run once per store, with a scripted fake provider in place of a real one. A test
// usually queues replies with provider_.script(), drives the server through chat() or post_as(),
// then reads provider_.completions() to see what the server asked. The provider takes one scripted
// reply for each round, so the number and order of replies must match the rounds a test causes.
class Assistant : public ServerTest {
protected:
    // The provider's address, the model list and strict_client are set before ServerTest::SetUp()
    // runs, so the server under test starts with them. A test that needs other settings has to
    // stop the server, change config_ and start it again, as restart_with() does.
    void SetUp() override
    {
        config_.ai.base_url = provider_.base_url();
        config_.ai.transcription_base_url = provider_.base_url();
        // The model has two names: "meta-llama/llama-3.1-8b" is the id clients see and send,
        // "llama3.1:8b" is what goes out to the provider. The tests check both sides, so swapping
        // them fails both the first test and the models listing.
        config_.ai.models = {server_ai::ModelSetting{"meta-llama/llama-3.1-8b", "llama3.1:8b", "Llama 3.1 8B", 131072}};
        config_.ai.default_model = "meta-llama/llama-3.1-8b";
        // What the program sends is what these tests send: a request that breaks its side of the protocol fails.
        config_.strict_client = true;
        ServerTest::SetUp();
        auto streaming = http::Client::build(http::streaming_client_settings());
        // A fatal failure here makes GoogleTest skip the test body, so chat() never dereferences
        // an empty client.
        ASSERT_TRUE(streaming);
        streaming_ = *streaming;
    }

    // Sends a chat and reads its events as they arrive; `on_event` may act on
    // each (post a tool result, a stop), `on_comment` on each keep-alive comment.
    // The events end with the body.
    std::vector<json::Value> chat(const Account& account, const json::Value& request,
                                  const std::function<void(const json::Value&)>& on_event = {},
                                  const std::function<void()>& on_comment = {})
    {
        std::vector<json::Value> events;
        // A piece of the body may hold half a frame or several. The cutter keeps the unfinished
        // rest across calls, and the inner loop drains every whole frame before more of the body
        // is taken.
        event_stream::FrameCutter cutter;
        http::Request sent{Method::Post,
                           base_url() + "/v1/ai/chat/stream",
                           {{"Authorization", "Bearer " + account.access}, {"Content-Type", "application/json"}},
                           request.dump()};
        // The first callback accepts whatever status and headers arrive, so a refused chat still
        // reads its body to the end and is reported by the status check below. Returning true from
        // the second keeps the stream open.
        auto response = streaming_->stream(
            sent, [](unsigned, const auto&) { return true; },
            [&](std::string_view piece) {
                cutter.append(piece);
                while (auto frame = cutter.next_frame()) {
                    // A frame starting with a colon is a comment in the event stream format. It
                    // still passes through the loop below but adds no event, which is why tests
                    // can compare exact event lists while keep-alives flow.
                    if (frame->starts_with(':') && on_comment)
                        on_comment();
                    for (auto text : event_stream::frame_event_texts(*frame)) {
                        events.push_back(json::Value::parse(text));
                        // The callback runs before the next frame is cut, so a request it posts is
                        // made while the stream is still open. It gets a reference into `events`,
                        // which a later push_back may move, so a callback must copy what it wants
                        // to keep, such as the stream id.
                        if (on_event)
                            on_event(events.back());
                    }
                }
                return true;
            });
        EXPECT_TRUE(response) << (response ? "" : response.error());
        if (response)
            EXPECT_EQ(response->status, 200u);
        return events;
    }

    // Keeps the order and the duplicates. Comparing the result with a full list therefore catches
    // an extra, missing or misplaced event, not just the presence of one.
    static std::vector<std::string> kinds(const std::vector<json::Value>& events)
    {
        std::vector<std::string> seen;
        for (const auto& event : events)
            seen.push_back(event["kind"]);
        return seen;
    }

    // As the program sends them: every request but an account one and the chat stream's carries its client id.
    Reply send_as(const Account& account, Method method, const std::string& path,
                  std::optional<std::string> body = std::nullopt)
    {
        std::vector<http::Header> headers;
        // Account paths are matched by prefix but the chat stream by its exact path, so
        // /v1/ai/chat/stop and /v1/ai/chat/tool-result do carry the id. With strict_client on,
        // this split must follow what the server expects of the program.
        if (!path.starts_with("/v1/auth/") && path != "/v1/ai/chat/stream")
            headers.push_back({"x-zintra-client", "7b0c9b6e-2f5d-4c1a-9e3f-assistant-test"});
        return call_as(account, method, path, std::move(body), std::move(headers));
    }
    Reply post_as(const Account& account, const std::string& path, const json::Value& body)
    {
        return send_as(account, Method::Post, path, body.dump());
    }

    // The id of a file the user attached.
    std::string attached(const Account& who, const std::string& name, const std::string& mime, const std::string& bytes)
    {
        // The bytes travel as base64 inside JSON, so binary content such as a PNG signature
        // survives. A reply without an id gives an empty string here, and the failure then shows
        // in the status check and in the later use of that id.
        Reply made = post_as(
            who, "/v1/attachments",
            {{"fileName", name}, {"mime", mime}, {"dataBase64", base64::encode(bytes, base64::standard_padded)}});
        EXPECT_EQ(made.status, 201u) << made.body;
        return made.json().value("id", "");
    }

    // The server again on the same data, with `change` made to its assistant's settings.
    void restart_with(const std::function<void(server_ai::AiSettings&)>& change)
    {
        // The settings change while no server is running, and they stay in config_ for any later
        // start. Accounts, their access tokens and their attachments outlive the restart, so a
        // test may go on using an Account it registered before.
        stop_server();
        change(config_.ai);
        start();
    }

    fake_provider::FakeProvider provider_;
    std::shared_ptr<http::Client> streaming_;
};

TEST_P(Assistant, StreamsTheAnswerAsDeltasUnderOneStreamIdAndEndsWithDone)
{
    Account account = registered();
    // The reply is scripted as two pieces and must come out as two deltas: the server passes
    // pieces on as they come instead of gathering them into one.
    provider_.script({text_reply({"Hello", " there."})});
    auto events = chat(account, chat_request());
    EXPECT_EQ(kinds(events), (std::vector<std::string>{"delta", "delta", "done"}));
    EXPECT_EQ(events[0]["text"], "Hello");
    const std::string id = events[0]["id"];
    EXPECT_TRUE(id.starts_with("chat_"));
    // The closing "done" carries the same id as the deltas. The id on the first event is what a
    // client later sends to stop the stream or answer a tool.
    for (const auto& event : events)
        EXPECT_EQ(event["id"], id);

    const json::Value sent = provider_.completions().at(0);
    EXPECT_EQ(sent["model"], "llama3.1:8b");
    const std::string system = sent["messages"][0]["content"];
    EXPECT_NE(system.find("Current local date: 2026-12-19."), std::string::npos);
    EXPECT_NE(system.find("The user is currently in the Today section."), std::string::npos);
    EXPECT_NE(system.find("<task id=\"ID\"/>"), std::string::npos);  // the cards the program draws
    EXPECT_NE(system.find("# MEMORY.md"), std::string::npos);
    EXPECT_EQ(sent["messages"][1], (json::Value{{"role", "user"}, {"content", "Hi"}}));
    // The exact number of tools offered to the model. Adding or removing a tool in the server
    // means changing this number too.
    EXPECT_EQ(sent["tools"].size(), 12u);
}

TEST_P(Assistant, WorkspaceToolsRunOnTheUsersOwnRecordsAndNameThem)
{
    Account account = registered();
    Account other = registered();
    // Each of the two chats takes two provider rounds, one for the tool call and one for the
    // closing text, so four replies are queued in the order the rounds will take them.
    provider_.script({tool_reply("tasks_create", {{"title", "Buy oat milk"}}), text_reply({"Added it."}),
                      tool_reply("memory_save", {{"text", "Drinks oat milk"}}), text_reply({"Noted."})});
    auto events = chat(account, chat_request("Remind me to buy oat milk"));
    ASSERT_EQ(kinds(events), (std::vector<std::string>{"step", "ids", "delta", "done"}));
    EXPECT_EQ(events[0]["tool"], "tasks_create");
    // The step event carries the arguments as a string of JSON inside the JSON event. Parsing it
    // before comparing keeps the check free of key order and spacing.
    EXPECT_EQ(json::Value::parse(events[0]["args"].get<std::string>()), (json::Value{{"title", "Buy oat milk"}}));
    EXPECT_EQ(events[1]["tasks"][0]["title"], "Buy oat milk");
    const std::string task_id = events[1]["tasks"][0]["id"];

    // The task is read back through the ordinary workspace route, which shows that the tool wrote
    // a real record, with the id the "ids" event gave, and not just an event for the chat.
    auto tasks = send_as(account, Method::Get, "/v1/workspace/tasks").json();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]["id"], task_id);
    EXPECT_EQ(tasks[0]["title"], "Buy oat milk");
    EXPECT_TRUE(send_as(other, Method::Get, "/v1/workspace/tasks").json().empty());
    // The model reads the tool's outcome in the next round.
    const json::Value second = provider_.completions().at(1);
    const json::Value& told = second["messages"].back();
    EXPECT_EQ(told["role"], "tool");
    EXPECT_EQ(told["tool_call_id"], "call_a");
    EXPECT_NE(told["content"].get<std::string>().find(task_id), std::string::npos);
    // The message just before the tool's result must be the assistant's own call. The chat
    // completions format pairs the two through tool_call_id, so a result without its call in front
    // of it would make no sense to the model.
    EXPECT_EQ(second["messages"][second["messages"].size() - 2]["tool_calls"][0]["function"]["name"], "tasks_create");

    // Saving to memory gives a step but no "ids" event, since there is no workspace record to
    // name.
    EXPECT_EQ(kinds(chat(account, chat_request("I drink oat milk"))),
              (std::vector<std::string>{"step", "delta", "done"}));
    EXPECT_EQ(send_as(account, Method::Get, "/v1/ai/memory").body, "# MEMORY.md\n- Drinks oat milk\n");
    EXPECT_EQ(send_as(other, Method::Get, "/v1/ai/memory").body, "# MEMORY.md\n");
    EXPECT_EQ(send_as(account, Method::Delete, "/v1/ai/memory").status, 200u);
    // Deleting the memory brings it back to its bare heading, the same text a user who never saved
    // anything gets.
    EXPECT_EQ(send_as(account, Method::Get, "/v1/ai/memory").body, "# MEMORY.md\n");
}

TEST_P(Assistant, ADesktopToolWaitsForItsResultWhichOnlyTheStreamsOwnUserMayGive)
{
    Account account = registered();
    Account other = registered();
    provider_.script({tool_reply("run_terminal", {{"folder", "site"}, {"command", "ls"}}), text_reply({"Two files."})});
    std::vector<unsigned> foreign;
    // All the posts below happen inside the event callback, while the stream is open and waiting
    // for its tool result. The stranger goes first: had the server taken "not yours", the model
    // would have read it and the check on the last message would fail.
    auto events = chat(account, chat_request("What is in my site folder?"), [&](const json::Value& event) {
        if (event["kind"] != "step")
            return;
        const json::Value id = event["id"];
        // Another user knows the id: the stream is not theirs to answer or stop.
        foreign.push_back(
            post_as(other, "/v1/ai/chat/tool-result", {{"streamId", id}, {"kind", "result"}, {"output", "not yours"}})
                .status);
        foreign.push_back(post_as(other, "/v1/ai/chat/stop", {{"streamId", id}}).status);
        EXPECT_EQ(post_as(account, "/v1/ai/chat/tool-result",
                          {{"streamId", id}, {"kind", "result"}, {"output", "a.txt\nb.txt\n"}, {"exitCode", 0}})
                      .status,
                  200u);
    });
    EXPECT_EQ(kinds(events), (std::vector<std::string>{"step", "delta", "done"}));
    // A stranger gets 404 for a stream that exists, the same status as for the made-up id below,
    // so the reply does not reveal that the id is real.
    EXPECT_EQ(foreign, (std::vector<unsigned>{404, 404}));
    const json::Value told = provider_.completions().at(1)["messages"].back();
    EXPECT_EQ(told["content"], "a.txt\nb.txt\n");
    // Once ended, the owner's late stop is answered and changes nothing; a stranger's is still unknown.
    const json::Value id = events[0]["id"];
    EXPECT_EQ(post_as(account, "/v1/ai/chat/stop", {{"streamId", id}}).status, 200u);
    EXPECT_EQ(post_as(other, "/v1/ai/chat/stop", {{"streamId", id}}).status, 404u);
    EXPECT_EQ(post_as(account, "/v1/ai/chat/stop", {{"streamId", "chat_made-up"}}).status, 404u);
}

TEST_P(Assistant, ADeferredToolResultOrAProposalEndsTheTurn)
{
    Account account = registered();
    // One tool reply per chat and no closing text for either. If a turn went on to another round,
    // the first chat would use up the second one's reply, and the count of two completions at the
    // end would no longer hold.
    provider_.script({tool_reply("run_terminal", {{"folder", "site"}, {"command", "rm -r build"}}),
                      tool_reply("shell_propose", {{"folder", "site"}, {"commands", {"npm test"}}})});
    auto deferred = chat(account, chat_request(), [&](const json::Value& event) {
        if (event["kind"] == "step")
            post_as(account, "/v1/ai/chat/tool-result", {{"streamId", event["id"]}, {"kind", "deferred"}});
    });
    EXPECT_EQ(kinds(deferred), (std::vector<std::string>{"step", "done"}));
    // No tool result is posted for the proposal. The turn must end by itself, where run_terminal
    // would have gone on waiting.
    EXPECT_EQ(kinds(chat(account, chat_request())), (std::vector<std::string>{"step", "done"}));
    EXPECT_EQ(provider_.completions().size(), 2u);
}

TEST_P(Assistant, AStopEndsTheStreamAtOnceWithCanceledWhileTheProviderIsSlow)
{
    Account account = registered();
    // The first piece comes at once, the next only after a long pause: the stop must not wait for it.
    ScriptedReply slow = text_reply({"One ", "two ", "three"});
    // The pause is three times the limit checked below, so a server that noticed the stop only at
    // the provider's next piece would take about 30 seconds and fail the 10 second bound.
    slow.pause = std::chrono::seconds(30);
    provider_.script({slow});
    Clock::time_point stopped_at;
    Clock::duration took{};
    auto events = chat(account, chat_request(), [&](const json::Value& event) {
        if (event["kind"] == "delta") {
            // Taken before the stop is posted, so the measured time includes the round trip of the
            // stop itself.
            stopped_at = Clock::now();
            EXPECT_EQ(post_as(account, "/v1/ai/chat/stop", {{"streamId", event["id"]}}).status, 200u);
        }
        if (event["kind"] == "canceled")
            took = Clock::now() - stopped_at;
    });
    EXPECT_EQ(kinds(events), (std::vector<std::string>{"delta", "canceled"}));
    // `took` starts at zero and would pass this check if "canceled" never came. The comparison of
    // kinds just above is what rules that out.
    EXPECT_LT(took, std::chrono::seconds(10));
    std::cout << "canceled came " << std::chrono::duration_cast<std::chrono::microseconds>(took).count()
              << " us after the stop was posted\n";
    // The next turn starts at once: nothing of the stopped one holds the provider's slots.
    provider_.script({text_reply({"Short."})});
    EXPECT_EQ(kinds(chat(account, chat_request())), (std::vector<std::string>{"delta", "done"}));
}

TEST_P(Assistant, ASecondStreamOfTheUserIsRefusedWhileTheFirstIsWrittenButAStoppedOrEndedOneHoldsNothing)
{
    Account account = registered();
    Account other = registered();
    ScriptedReply slow = text_reply({"One ", "two"});
    slow.pause = std::chrono::seconds(30);
    provider_.script({slow});
    Reply second;
    Reply others;
    Reply after_stop;
    auto events = chat(account, chat_request(), [&](const json::Value& event) {
        if (event["kind"] != "delta")
            return;
        // The order of calls in this callback is the test. The second request comes while the
        // first stream is still being written, the other user's runs beside it, then the stop,
        // then the same user's new question. Replies are queued just before the request meant to
        // use them, because the requests share one provider script.
        second = post_as(account, "/v1/ai/chat/stream", chat_request("Again"));
        provider_.script({text_reply({"Yours."})});
        others = post_as(other, "/v1/ai/chat/stream", chat_request());
        EXPECT_EQ(post_as(account, "/v1/ai/chat/stop", {{"streamId", event["id"]}}).status, 200u);
        provider_.script({text_reply({"Asked again."})});
        // This request goes out before chat() has read the "canceled" event of the first stream,
        // since its callback has not returned yet. The user's place must therefore be free as soon
        // as the stop is answered, not when the old stream's reader reaches the end.
        after_stop = post_as(account, "/v1/ai/chat/stream", chat_request("Again"));
    });
    EXPECT_EQ(kinds(events), (std::vector<std::string>{"delta", "canceled"}));
    EXPECT_EQ(second.status, 429u);
    EXPECT_EQ(second.json()["error"]["code"], "chat_stream_running");
    EXPECT_EQ(second.json()["error"]["message"],
              "Another answer is still being written for this account. Wait for it to finish or stop it, then send "
              "again.");
    // Another user's stream runs beside it.
    EXPECT_EQ(others.status, 200u);
    // post_as() returns the whole body once the stream has ended, without cutting it into frames,
    // so the events are looked for as raw text.
    EXPECT_NE(others.body.find(R"("text":"Yours.")"), std::string::npos) << others.body;
    EXPECT_NE(others.body.find(R"("kind":"done")"), std::string::npos) << others.body;
    // Asked again the moment the first was stopped, and again once that one ended.
    EXPECT_EQ(after_stop.status, 200u);
    EXPECT_NE(after_stop.body.find(R"("text":"Asked again.")"), std::string::npos) << after_stop.body;
    provider_.script({text_reply({"Third."})});
    EXPECT_EQ(kinds(chat(account, chat_request())), (std::vector<std::string>{"delta", "done"}));
}

TEST_P(Assistant, AStreamWaitingForAToolResultSendsKeepAlivesAtTheSetInterval)
{
    // With 40 milliseconds between keep-alives the two this test waits for come quickly. If none
    // were sent, the tool result would never be posted, because the comment callback is what posts
    // it.
    restart_with([](server_ai::AiSettings& ai) { ai.keep_alive = std::chrono::milliseconds(40); });
    Account account = registered();
    provider_.script({tool_reply("run_terminal", {{"folder", "site"}, {"command", "ls"}}), text_reply({"Done."})});
    std::string stream_id;
    int comments = 0;
    int comments_before_step = 0;
    auto events = chat(
        account, chat_request(),
        [&](const json::Value& event) {
            if (event["kind"] == "step") {
                stream_id = event["id"];
                // Remembers how many comments came before the step. With three before it, for
                // example, the result is posted at the fifth comment, the second one of the wait.
                comments_before_step = comments;
            }
        },
        [&] {
            // Keep-alives can come before the step too, while the provider is slow to begin; only those
            // after it show the stream waiting for the tool's result.
            ++comments;
            // Comparing for equality posts the result once, though more comments may follow. The
            // empty id guards the time before the step, when the difference can also be 2 but
            // there is no stream to answer yet.
            if (!stream_id.empty() && comments - comments_before_step == 2)
                EXPECT_EQ(post_as(account, "/v1/ai/chat/tool-result",
                                  {{"streamId", stream_id}, {"kind", "result"}, {"output", "a.txt"}})
                              .status,
                          200u);
        });
    EXPECT_EQ(kinds(events), (std::vector<std::string>{"step", "delta", "done"}));
    EXPECT_GE(comments - comments_before_step, 2);
}

TEST_P(Assistant, OneShotsPastThePerMinuteCapAreRefusedWithTheWaitWhileOtherUsersAndTheChatGoOn)
{
    restart_with([](server_ai::AiSettings& ai) { ai.one_shots_per_minute = 2; });
    Account account = registered();
    Account other = registered();
    const json::Value energy = {{"title", "Write the thesis"}};
    const json::Value audio = {{"inputAudio",
                                {{"data", base64::encode(std::span(reinterpret_cast<const std::uint8_t*>("OggS"), 4),
                                                         base64::standard_padded)},
                                 {"format", "ogg"}}},
                               {"language", "auto"}};
    const json::Value turns = {{"recentTurns", json::Value::array({{{"role", "user"}, {"content", "Hi"}}})}};
    // Two replies for two energy calls that get through: this user's first one and the other
    // user's at the end. The transcription takes none of them, since its text is set apart from
    // the script.
    provider_.script({text_reply({R"({"energyLevel":"low"})"}), text_reply({R"({"energyLevel":"low"})"})});
    EXPECT_EQ(post_as(account, "/v1/ai/tasks/energy", energy).status, 200u);
    // The energy call and this one together reach the cap of 2, so the next one-shot of any kind
    // is the third and is refused.
    EXPECT_EQ(post_as(account, "/v1/ai/audio/transcriptions", audio).status, 200u);
    // Every one-shot counts toward the one cap, and each past it is refused before the provider is asked.
    const std::size_t asked = provider_.requests().size();
    for (const auto& [path, body] : std::vector<std::pair<std::string, json::Value>>{
             {"/v1/ai/tasks/energy", energy},
             {"/v1/ai/audio/transcriptions", audio},
             {"/v1/ai/user-profile/revise", turns},
             {"/v1/ai/flashcards/generate", {{"source", "Spanish verbs"}, {"includeDeck", false}}}}) {
        Reply refused = post_as(account, path, body);
        EXPECT_EQ(refused.status, 429u) << path;
        const json::Value error = refused.json()["error"];
        EXPECT_EQ(error["code"], "too_many_requests") << path;
        ASSERT_TRUE(error["retryAfter"].is_number_integer()) << refused.body;
        const std::int64_t wait = error["retryAfter"];
        // The window is a minute, so the wait lies between 1 and 60 seconds. Zero would tell the
        // program to retry at once. The message must name the same number as the field.
        EXPECT_GE(wait, 1);
        EXPECT_LE(wait, 60);
        EXPECT_EQ(error["message"], fmt::format("Too many requests. Try again in {} seconds.", wait));
    }
    EXPECT_EQ(provider_.requests().size(), asked);
    EXPECT_EQ(post_as(other, "/v1/ai/tasks/energy", energy).status, 200u);
    provider_.script({text_reply({"Still here."})});
    EXPECT_EQ(kinds(chat(account, chat_request())), (std::vector<std::string>{"delta", "done"}));
}

TEST_P(Assistant, RefusalsAndFailuresOfTheProviderEndTheStreamWithTheirOwnSentence)
{
    Account account = registered();
    ScriptedReply refused;
    refused.status = 401;
    // The provider's error text repeats part of a key. The loop below looks for "sk-" in each
    // event, so passing the provider's own words on to the user would fail the test.
    refused.error_body = R"({"error":{"message":"Incorrect API key provided: sk-secret"}})";
    ScriptedReply busy;
    busy.status = 429;
    ScriptedReply cut = text_reply({"Half"});
    // The connection breaks after "Half" was sent, so a delta may come before the error. That is
    // why the loop looks at the last event instead of a fixed position.
    cut.cut = true;
    provider_.script({refused, busy, cut});
    struct Expected {
        std::string kind;
        std::string message;
    };
    const std::vector<Expected> expected = {
        {"other", std::string(server_ai::refused_key_text)},
        {"rate_limit", std::string(server_ai::rate_limit_text)},
        {"other", "The AI provider's reply broke off."},
    };
    for (const Expected& want : expected) {
        auto events = chat(account, chat_request());
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back()["kind"], "error");
        EXPECT_EQ(events.back()["errorKind"], want.kind);
        EXPECT_EQ(events.back()["message"], want.message);
        for (const auto& event : events)
            EXPECT_EQ(event.dump().find("sk-"), std::string::npos);
    }
    stop_server();
    // The port object must outlive the server's use of its address, so it is created before the
    // start and kept for the rest of the test. Nothing answers there, which makes the failure one
    // of the network and not of a reply.
    refusing_port::RefusingPort nowhere;
    config_.ai.base_url = nowhere.base_url();
    start();
    auto events = chat(account, chat_request());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["errorKind"], "network");
    EXPECT_EQ(events[0]["message"], server_ai::unreachable_text);
    // The same failure takes two forms. The chat has a stream to report it in, so it answers 200
    // with an error event, while a one-shot has just its status to say it with.
    EXPECT_EQ(post_as(account, "/v1/ai/tasks/energy", {{"title", "x"}}).status, 502u);
}

TEST_P(Assistant, TheMonthlyBudgetRefusesOnceSpent)
{
    stop_server();
    // The check is on what is already spent: the first chat starts at 0 of 15 and runs, ending at
    // exactly 15, and the next is refused because nothing is left.
    config_.ai.monthly_token_budget = 15;  // one scripted reply spends 10 + 5
    start();
    Account account = registered();
    EXPECT_EQ(kinds(chat(account, chat_request())), (std::vector<std::string>{"delta", "done"}));
    auto events = chat(account, chat_request());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["errorKind"], "rate_limit");
    EXPECT_EQ(post_as(account, "/v1/ai/tasks/energy", {{"title", "x"}}).status, 429u);
    // Of the three calls by this user just the first reached the provider. The refused chat and
    // the refused one-shot cost nothing.
    EXPECT_EQ(provider_.completions().size(), 1u);
    // The budget is counted per user, so a new account on the same server still has its full 15.
    Account fresh = registered();
    EXPECT_EQ(kinds(chat(fresh, chat_request())), (std::vector<std::string>{"delta", "done"}));
}

TEST_P(Assistant, DeletingTheAccountRemovesItsMemoryAndUsageButNoOtherUsers)
{
    Account leaving = registered();
    Account staying = registered();
    // Both users save the same text, so a deletion that matched on content, or on nothing at all,
    // would also take the row of the one who stays.
    for (const Account* account : {&leaving, &staying}) {
        provider_.script({tool_reply("memory_save", {{"text", "Drinks oat milk"}}), text_reply({"Noted."})});
        EXPECT_EQ(kinds(chat(*account, chat_request("I drink oat milk"))),
                  (std::vector<std::string>{"step", "delta", "done"}));
    }
    ASSERT_EQ(post_as(leaving, "/v1/auth/delete-account", {{"password", leaving.password}}).status, 200u);
    // The server is stopped before the tables are read directly, so the counts show what it left
    // in the store with nothing still writing.
    stop_server();

    auto connection = server_store::open_connection(config_.database_location());
    ASSERT_TRUE(connection) << connection.error();
    auto rows_of = [&](std::string_view table, const std::string& user_id) {
        // A table name cannot be bound as a parameter, so it is formatted in from the fixed list
        // below, while the user id is bound as ?1. A failed query gives -1, which matches neither
        // expected count.
        auto rows = (*connection)->query(fmt::format("SELECT COUNT(*) FROM {} WHERE user_id = ?1", table), {user_id});
        EXPECT_TRUE(rows) << (rows ? "" : rows.error());
        return rows ? rows->front().integer(0) : -1;
    };
    for (std::string_view table : {"ai_documents", "ai_usage"}) {
        EXPECT_EQ(rows_of(table, leaving.user_id), 0) << table;
        // One usage row is expected although the chat took two provider rounds, so the usage of
        // both rounds is added up in a single row.
        EXPECT_EQ(rows_of(table, staying.user_id), 1) << table;
    }
}

TEST_P(Assistant, OneShotsAnswerInTheProgramsReplyFormsAndAskOnceMoreForAnUnusableAnswer)
{
    Account account = registered();
    // The first answer holds no JSON and makes the server ask again. The second is JSON inside a
    // Markdown code fence, which must be taken off before parsing. Two completions in all show
    // that it asked just once more.
    provider_.script(
        {text_reply({"I think ", "it is hard."}), text_reply({"```json\n{\"energyLevel\": \"high\"}\n```"})});
    auto energy = post_as(account, "/v1/ai/tasks/energy", {{"title", "Write the thesis"}});
    EXPECT_EQ(energy.status, 200u);
    EXPECT_EQ(energy.json(), (json::Value{{"energyLevel", "high"}}));
    EXPECT_EQ(provider_.completions().size(), 2u);
    // Both answers are unusable in different ways: "no" is not JSON, and "extreme" parses but is
    // not an accepted level. After the second the server gives up with 502 instead of passing the
    // value on.
    provider_.script({text_reply({"no"}), text_reply({"{\"energyLevel\":\"extreme\"}"})});
    EXPECT_EQ(post_as(account, "/v1/ai/tasks/energy", {{"title", "x"}}).status, 502u);

    // The JSON is split across three pieces and can be parsed only once they are joined. Of its
    // three cards the last has an empty front and is dropped, leaving two.
    provider_.script({text_reply({R"({"deck":{"name":"Spanish verbs","description":"Common ones"},"cards":[)",
                                  R"({"front":"ser","back":"to be"},{"front":"tener","back":"to have","hint":"t"},)",
                                  R"({"front":"","back":"dropped"}]})"})});
    auto cards = post_as(account, "/v1/ai/flashcards/generate",
                         {{"source", "Spanish verbs"}, {"count", 5}, {"includeDeck", false}});
    ASSERT_EQ(cards.status, 200u) << cards.body;
    // The model named a deck anyway, but includeDeck was false, so the reply holds null for it.
    EXPECT_TRUE(cards.json()["deck"].is_null());
    ASSERT_EQ(cards.json()["cards"].size(), 2u);
    // A field the model left out comes back as an explicit null, here "example", so the program
    // finds the same fields whatever the model wrote.
    EXPECT_EQ(cards.json()["cards"][1],
              (json::Value{{"front", "tener"}, {"back", "to have"}, {"hint", "t"}, {"example", nullptr}}));
    EXPECT_EQ(post_as(account, "/v1/ai/flashcards/generate",
                      {{"source", {{"kind", "file"}, {"attachmentIds", {"a"}}}}, {"includeDeck", true}})
                  .status,
              400u);

    provider_.script({text_reply({"A calm day: ", "finish the report first."})});
    auto briefing = post_as(account, "/v1/ai/day-briefing",
                            {{"date", "2026-12-19"},
                             {"timezone", "Europe/Rome"},
                             {"localTime", "08:00"},
                             {"profileName", "Ada"},
                             {"tasks", json::Value::array()},
                             {"overloadWarnings", json::Value::array()}});
    ASSERT_EQ(briefing.status, 200u) << briefing.body;
    EXPECT_EQ(briefing.json()["text"], "A calm day: finish the report first.");
    EXPECT_EQ(briefing.json()["date"], "2026-12-19");
    EXPECT_EQ(briefing.json()["source"], "ai");

    auto models = send_as(account, Method::Get, "/v1/ai/models").json();
    EXPECT_EQ(models["defaultModel"], "meta-llama/llama-3.1-8b");
    // The comparison is exact, so the listing must not show the provider's own name for the model
    // or any other setting.
    EXPECT_EQ(models["models"][0],
              (json::Value{{"id", "meta-llama/llama-3.1-8b"}, {"name", "Llama 3.1 8B"}, {"contextLength", 131072}}));

    const json::Value turns = {{"recentTurns", json::Value::array({{{"role", "user"}, {"content", "I'm a nurse"}}})}};
    // The word UNCHANGED is the model's way of keeping the profile. The second call must answer
    // with the stored text and must not save that word as the profile.
    provider_.script({text_reply({"# USER.md\n## Work\n- Nurse\n"}), text_reply({"UNCHANGED"})});
    auto revised = post_as(account, "/v1/ai/user-profile/revise", turns).json();
    EXPECT_EQ(revised["changed"], true);
    EXPECT_EQ(send_as(account, Method::Get, "/v1/ai/user-profile").body, "# USER.md\n## Work\n- Nurse\n");
    auto unchanged = post_as(account, "/v1/ai/user-profile/revise", turns).json();
    EXPECT_EQ(unchanged["changed"], false);
    EXPECT_EQ(unchanged["profile"], "# USER.md\n## Work\n- Nurse\n");

    provider_.set_transcript("Buy oat milk.");
    auto heard = post_as(account, "/v1/ai/audio/transcriptions",
                         {{"inputAudio",
                           {{"data", base64::encode(std::span(reinterpret_cast<const std::uint8_t*>("OggS-audio"), 10),
                                                    base64::standard_padded)},
                            {"format", "ogg"}}},
                          {"language", "auto"}});
    ASSERT_EQ(heard.status, 200u) << heard.body;
    EXPECT_EQ(heard.json(), (json::Value{{"text", "Buy oat milk."}}));
    EXPECT_EQ(post_as(account, "/v1/ai/audio/transcriptions",
                      {{"inputAudio", {{"data", "!!"}, {"format", "ogg"}}}, {"language", "auto"}})
                  .status,
              400u);
}

TEST_P(Assistant, CardsAreDraftedFromTheTextOfTheUsersOwnAttachedDocumentsOnly)
{
    Account account = registered();
    Account other = registered();
    const std::string verbs =
        attached(account, "verbs.md", "text/markdown", "# Verbs\n- ser: to be\n- tener: to have\n");
    const std::string more = attached(account, "more.txt", "text/plain", "ir: to go");
    const std::string picture = attached(account, "p.png", "image/png", std::string("\x89PNG\r\n\x1a\n", 8));
    const std::string theirs = attached(other, "secret.txt", "text/plain", "Their private notes.");
    // Posts a card request for the given ids just as they are, so the cases below can also send an
    // empty list or something that is no list at all.
    auto generate = [&](const json::Value& ids) {
        return post_as(account, "/v1/ai/flashcards/generate",
                       {{"source", {{"kind", "file"}, {"attachmentIds", ids}}}, {"count", 2}, {"includeDeck", false}});
    };

    provider_.script(
        {text_reply({R"({"deck":null,"cards":[{"front":"ser","back":"to be"},{"front":"ir","back":"to go"}]})"})});
    Reply cards = generate({verbs, more});
    ASSERT_EQ(cards.status, 200u) << cards.body;
    EXPECT_EQ(cards.json()["cards"].size(), 2u);
    const std::string asked = provider_.completions().back()["messages"][1]["content"];
    EXPECT_NE(asked.find("- tener: to have"), std::string::npos) << asked;
    EXPECT_NE(asked.find("ir: to go"), std::string::npos) << asked;

    // A picture has no text, another user's file is not this user's to read, and the ids must be a short list.
    const std::size_t asked_before = provider_.completions().size();
    // In the first case one readable document does not make up for the picture: the whole request
    // is refused. A stranger's file and an unknown id get the same code, so the reply does not
    // tell whether that id exists.
    for (const json::Value& ids :
         {json::Value::array({verbs, picture}), json::Value::array({theirs}), json::Value::array({"made-up"})}) {
        Reply refused = generate(ids);
        EXPECT_EQ(refused.status, 400u) << ids.dump();
        EXPECT_EQ(refused.json()["error"]["code"], "no_text") << refused.body;
    }
    // Four breaches of the same rule: an empty list, no list, an id that is not a string, and nine
    // ids where eight is the most. The nine repeat one valid id, so it is their number that is
    // refused.
    for (const json::Value& ids :
         {json::Value::array(), json::Value("one"), json::Value::array({1}),
          json::Value::array({verbs, verbs, verbs, verbs, verbs, verbs, verbs, verbs, verbs})}) {
        Reply refused = generate(ids);
        EXPECT_EQ(refused.status, 400u) << ids.dump();
        EXPECT_EQ(refused.json()["error"]["message"], "attachmentIds must name 1 to 8 attached files.") << refused.body;
    }
    EXPECT_EQ(provider_.completions().size(), asked_before);
    EXPECT_EQ(provider_.completions().back()["messages"][1]["content"].get<std::string>().find("Their private"),
              std::string::npos);

    // With a default model that sees pictures, the user's own picture goes along as one; another's still does not.
    restart_with([](server_ai::AiSettings& ai) { ai.models.front().vision = true; });
    provider_.script({text_reply({R"({"deck":null,"cards":[{"front":"ser","back":"to be"}]})"})});
    ASSERT_EQ(generate({verbs, picture}).status, 200u);
    const json::Value parts = provider_.completions().back()["messages"][1]["content"];
    ASSERT_TRUE(parts.is_array()) << parts.dump();
    // Once a picture goes along, the message content is a list of parts instead of a string: the
    // text with the documents first, then the image as a data URL.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_NE(parts[0]["text"].get<std::string>().find("- ser: to be"), std::string::npos);
    EXPECT_EQ(parts[1]["image_url"]["url"],
              "data:image/png;base64," + base64::encode(std::string("\x89PNG\r\n\x1a\n", 8), base64::standard_padded));
    EXPECT_EQ(generate({theirs}).json()["error"]["code"], "no_text");
}

TEST_P(Assistant, AQuestionsAttachedDocumentsReachTheModelAsTextAndItsPicturesOnlyAModelThatSees)
{
    restart_with([](server_ai::AiSettings& ai) {
        // Added after the existing model, which stays the default, so leaving the model out of a
        // request still reaches one without vision.
        server_ai::ModelSetting seeing{"openai/gpt-4o", "gpt-4o", "GPT-4o"};
        seeing.vision = true;
        ai.models.push_back(seeing);
    });
    Account account = registered();
    Account other = registered();
    const std::string png("\x89PNG\r\n\x1a\n-pixels", 15);
    const std::string notes = attached(account, "notes.md", "text/markdown", "Call the plumber on Monday.");
    const std::string photo = attached(account, "leak.png", "image/png", png);
    const std::string theirs = attached(other, "theirs.png", "image/png", png);
    auto question = [&](std::optional<std::string> model) {
        json::Value request = chat_request("What should I do first?");
        // The request names another user's picture as if it were the asker's own. The server has
        // to go by who owns the stored file, not by what the request says about it.
        request["history"][0]["attachments"] = {
            {{"id", notes}, {"kind", "document"}, {"name", "notes.md"}, {"mime", "text/markdown"}},
            {{"id", photo}, {"kind", "image"}, {"name", "leak.png"}, {"mime", "image/png"}},
            {{"id", theirs}, {"kind", "image"}, {"name", "theirs.png"}, {"mime", "image/png"}}};
        if (model)
            request["model"] = *model;
        return request;
    };

    // The chat's events are not looked at, because this test is about the message that reached the
    // provider.
    chat(account, question("openai/gpt-4o"));
    const json::Value seen = provider_.completions().back()["messages"].back()["content"];
    ASSERT_TRUE(seen.is_array()) << seen.dump();
    ASSERT_EQ(seen.size(), 2u) << "the text and the user's own picture, not another user's";
    const std::string text = seen[0]["text"];
    EXPECT_NE(text.find("What should I do first?"), std::string::npos);
    EXPECT_NE(text.find("[Attached: notes.md (text/markdown)]\nCall the plumber on Monday."), std::string::npos);
    // The picture is also named in the text, and that line is all that is left of it when the
    // model cannot see.
    EXPECT_NE(text.find("[Attached: leak.png (image/png)]"), std::string::npos);
    EXPECT_EQ(seen[1]["image_url"]["url"], "data:image/png;base64," + base64::encode(png, base64::standard_padded));

    chat(account, question(std::nullopt));
    const json::Value told = provider_.completions().back()["messages"].back()["content"];
    // Without pictures to send, the content stays a plain string. Finding no "base64" in it shows
    // that the image data was not pasted into the text instead.
    ASSERT_TRUE(told.is_string()) << "a model that does not see pictures is told of them by name";
    EXPECT_NE(told.get<std::string>().find("Call the plumber on Monday."), std::string::npos);
    EXPECT_EQ(told.get<std::string>().find("base64"), std::string::npos);
}

// Runs every test above once for each store that stores() returns, so the behaviour must be the
// same on all of them.
INSTANTIATE_TEST_SUITE_P(Stores, Assistant, ::testing::ValuesIn(stores()));

}  // namespace
}  // namespace server_tests
