// What one zintra-server process learns reaches the others on the same
// PostgreSQL database: a change made on one reaches the realtime sockets another
// holds, a session revoked on one is refused by all and its sockets close, and a
// chat stream running on one is stopped or given its tool result through another.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "admin_command.hpp"
#include "chat_request.hpp"
#include "clock/now_millis.hpp"
#include "cluster_fixture.hpp"
#include "event_stream/frame_cutter.hpp"
#include "fake_provider/fake_provider.hpp"

namespace server_tests {
namespace {

using fake_provider::ScriptedReply;
using fake_provider::text_reply;
using fake_provider::tool_reply;

class ClusterFanout : public ClusterTest {
protected:
    // Processes whose assistant is the scripted provider.
    void start_with_assistant(std::size_t count)
    {
        const auto settings = folder_ / "zintra-server.json";
        std::ofstream(settings) << json::Value{{"ai",
                                                {{"baseUrl", provider_.base_url()},
                                                 {"models", json::Value::array({{{"id", "meta-llama/llama-3.1-8b"},
                                                                                 {"upstream", "llama3.1:8b"},
                                                                                 {"name", "Llama 3.1 8B"}}})},
                                                 {"defaultModel", "meta-llama/llama-3.1-8b"}}}}
                                       .dump();
        start_processes(count);
    }

    // A chat on process `index`, its events read as they come; `on_event` may act on each.
    // None when the chat was refused; `must_end` false when the process may go mid-stream.
    std::vector<json::Value> chat(
        std::size_t index, const Account& account,
        const std::function<void(const json::Value&)>& on_event = [](const json::Value&) {}, bool must_end = true)
    {
        auto streaming = http::Client::build(http::streaming_client_settings());
        EXPECT_TRUE(streaming);
        std::vector<json::Value> events;
        event_stream::FrameCutter cutter;
        http::Request sent{Method::Post,
                           process(index).base_url() + "/v1/ai/chat/stream",
                           {{"Authorization", "Bearer " + account.access}, {"Content-Type", "application/json"}},
                           chat_request().dump()};
        auto response = (*streaming)
                            ->stream(
                                sent, [](unsigned, const auto&) { return true; },
                                [&](std::string_view piece) {
                                    cutter.append(piece);
                                    while (auto frame = cutter.next_frame())
                                        for (auto text : event_stream::frame_event_texts(*frame)) {
                                            events.push_back(json::Value::parse(text));
                                            on_event(events.back());
                                        }
                                    return true;
                                });
        if (must_end)
            EXPECT_TRUE(response) << (response ? "" : response.error());
        return events;
    }

    // How many rows of `table` name the user, read straight from the processes' database.
    std::int64_t rows_naming(const std::string& table, const std::string& user_id)
    {
        auto connection = server_store::open_postgres(database_);
        EXPECT_TRUE(connection) << (connection ? "" : connection.error());
        if (!connection)
            return -1;
        auto rows = (*connection)->query("SELECT COUNT(*) FROM " + table + " WHERE user_id = ?1", {user_id});
        EXPECT_TRUE(rows) << (rows ? "" : rows.error());
        return rows ? rows->front().integer(0) : -1;
    }

    static std::vector<std::string> kinds(const std::vector<json::Value>& events)
    {
        std::vector<std::string> seen;
        for (const auto& event : events)
            seen.push_back(event["kind"]);
        return seen;
    }

    fake_provider::FakeProvider provider_;
};

TEST_P(ClusterFanout, AChangeWrittenOnOneProcessReachesTheSocketsAnotherHolds)
{
    start_processes(2);
    Account account = register_on(0);
    Account stranger = register_on(0);
    ChannelSocket held(process(1).port(), account.access);
    ChannelSocket strangers(process(1).port(), stranger.access);
    // Until a socket is in its process's hub, a notice may pass it by: probe until one arrives.
    auto prober = [&](const Account& writer) {
        return [&](int probe) {
            const std::string id = "probe" + std::to_string(probe);
            send(0, writer, Method::Put, "/v1/workspace/tasks/" + id, task(id, id, clock_time::now_millis()));
        };
    };
    ASSERT_EQ(held.first_notice(prober(account))["collection"], "tasks");
    ASSERT_EQ(strangers.first_notice(prober(stranger))["collection"], "tasks");
    // From then on each change, made on either process, is one notice in order.
    ASSERT_EQ(send(0, account, Method::Put, "/v1/workspace/notes/n1",
                   R"({"id":"n1","title":"x","createdAt":1,"updatedAt":2})", {{"x-zintra-client", "desk-1"}})
                  .status,
              200u);
    ASSERT_EQ(send(1, account, Method::Delete, "/v1/workspace/notes/n1").status, 200u);
    std::vector<json::Value> notices;
    while (notices.size() < 2) {
        json::Value notice = held.read();
        ASSERT_TRUE(notice.is_object());
        if (notice["collection"] == "notes")
            notices.push_back(notice);
    }
    EXPECT_EQ(notices[0]["op"], "upsert");
    EXPECT_EQ(notices[0]["objectId"], "n1");
    EXPECT_EQ(notices[0]["origin"], "desk-1");
    EXPECT_EQ(notices[1]["op"], "delete");
    EXPECT_EQ(notices[1]["seq"].get<std::int64_t>(), notices[0]["seq"].get<std::int64_t>() + 1);
    // A write on the other process and then one on the socket's own reach it in
    // the order they were made, however soon the second follows the first.
    for (int round = 0; round < 20; ++round) {
        const std::string id = "n" + std::to_string(round + 2);
        ASSERT_EQ(send(0, account, Method::Put, "/v1/workspace/notes/" + id,
                       R"({"id":")" + id + R"(","title":"x","createdAt":1,"updatedAt":2})")
                      .status,
                  200u);
        ASSERT_EQ(send(1, account, Method::Delete, "/v1/workspace/notes/" + id).status, 200u);
    }
    std::int64_t last_seq = notices[1]["seq"].get<std::int64_t>();
    for (int heard = 0; heard < 40;) {
        json::Value notice = held.read();
        ASSERT_TRUE(notice.is_object());
        if (notice["collection"] != "notes")
            continue;
        EXPECT_GT(notice["seq"].get<std::int64_t>(), last_seq) << notice.dump();
        last_seq = notice["seq"].get<std::int64_t>();
        ++heard;
    }
    // The stranger's socket hears only the stranger's own changes.
    ASSERT_EQ(send(0, stranger, Method::Put, "/v1/workspace/tasks/mine", task("mine", "mine", 5)).status, 200u);
    for (;;) {
        json::Value notice = strangers.read();
        ASSERT_TRUE(notice.is_object());
        EXPECT_EQ(notice["collection"], "tasks");
        if (notice["objectId"] == "mine")
            break;
    }
}

TEST_P(ClusterFanout, ASessionRevokedOnOneProcessIsRefusedByTheOthersAndItsSocketsClose)
{
    start_processes(2);
    Account account = register_on(0);
    Account other = account;
    adopt(other, send_to(process(0).base_url(), Method::Post, "/v1/auth/login",
                         sign_in_body(account.email, account.password)));
    // The other process has the other session's token in its cache, and holds its socket.
    ASSERT_EQ(send(1, other, Method::Get, "/v1/me").status, 200u);
    ChannelSocket socket(process(1).port(), other.access);
    ASSERT_TRUE(socket
                    .first_notice([&](int probe) {
                        const std::string id = "probe" + std::to_string(probe);
                        send(0, account, Method::Put, "/v1/workspace/tasks/" + id, task(id, id, 1));
                    })
                    .is_object());
    ASSERT_EQ(send(0, account, Method::Post, "/v1/auth/change-password",
                   json::Value{{"currentPassword", account.password}, {"newPassword", "a brand new password"}}.dump())
                  .status,
              200u);
    EXPECT_EQ(socket.close_code(), 4001);
    EXPECT_EQ(send(1, other, Method::Get, "/v1/me").status, 401u);
    EXPECT_EQ(send(1, account, Method::Get, "/v1/me").status, 200u);
}

TEST_P(ClusterFanout, AStopSentToAnotherProcessEndsTheStreamWhereItRunsAtOnce)
{
    start_with_assistant(2);
    Account account = register_on(0);
    Account stranger = register_on(0);
    ScriptedReply slow = text_reply({"One ", "two ", "three"});
    slow.pause = std::chrono::seconds(60);
    provider_.script({slow});
    std::vector<unsigned> stops;
    auto events = chat(0, account, [&](const json::Value& event) {
        if (event["kind"] != "delta")
            return;
        const json::Value stop = {{"streamId", event["id"]}};
        stops.push_back(send(1, stranger, Method::Post, "/v1/ai/chat/stop", stop.dump()).status);
        Reply stopped = send(1, account, Method::Post, "/v1/ai/chat/stop", stop.dump());
        stops.push_back(stopped.status);
        EXPECT_EQ(stopped.json()["stopped"], true);
    });
    // Far sooner than the provider's next piece: the stop reached the stream.
    EXPECT_EQ(kinds(events), (std::vector<std::string>{"delta", "canceled"}));
    EXPECT_EQ(stops, (std::vector<unsigned>{404, 200}));
    // Once its process has recorded the end (just after the last event), another process knows it ended.
    const std::string late = json::Value{{"streamId", events[0]["id"]}}.dump();
    Reply answer;
    for (int asked = 0; asked < 1000; ++asked) {
        answer = send(1, account, Method::Post, "/v1/ai/chat/stop", late);
        if (answer.status != 200 || answer.json()["stopped"] == false)
            break;
    }
    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.json()["stopped"], false);
}

TEST_P(ClusterFanout, ADesktopToolsResultPostedToAnotherProcessReachesTheStreamThatWaits)
{
    start_with_assistant(2);
    Account account = register_on(0);
    provider_.script({tool_reply("run_terminal", {{"folder", "site"}, {"command", "ls"}}), text_reply({"Two files."})});
    // Longer than a message between processes may be: it waits in the database.
    const std::string listing(20'000, 'x');
    auto events = chat(0, account, [&](const json::Value& event) {
        if (event["kind"] != "step")
            return;
        Reply posted = send(
            1, account, Method::Post, "/v1/ai/chat/tool-result",
            json::Value{{"streamId", event["id"]}, {"kind", "result"}, {"output", listing}, {"exitCode", 0}}.dump());
        EXPECT_EQ(posted.status, 200u) << posted.body;
    });
    EXPECT_EQ(kinds(events), (std::vector<std::string>{"step", "delta", "done"}));
    ASSERT_GE(provider_.completions().size(), 2u);
    EXPECT_EQ(provider_.completions().at(1)["messages"].back()["content"], listing);
}

TEST_P(ClusterFanout, AUsersSecondChatIsRefusedOnAnyProcessWhileTheFirstRunsAndTakenAtOnceAfterItsStop)
{
    start_with_assistant(2);
    Account account = register_on(0);
    ScriptedReply slow = text_reply({"One ", "two ", "three"});
    slow.pause = std::chrono::seconds(60);
    provider_.script({slow, text_reply({"Asked again."})});
    std::vector<json::Value> again;
    auto first = chat(0, account, [&](const json::Value& event) {
        if (event["kind"] != "delta")
            return;
        Reply refused = send(1, account, Method::Post, "/v1/ai/chat/stream", chat_request().dump());
        EXPECT_EQ(refused.status, 429u) << refused.body;
        EXPECT_EQ(refused.json()["error"]["code"], "chat_stream_running");
        // Stopped, the first no longer counts, though its provider call has not returned yet.
        const json::Value stop = {{"streamId", event["id"]}};
        EXPECT_EQ(send(0, account, Method::Post, "/v1/ai/chat/stop", stop.dump()).status, 200u);
        again = chat(1, account);
    });
    EXPECT_EQ(kinds(first), (std::vector<std::string>{"delta", "canceled"}));
    EXPECT_EQ(kinds(again), (std::vector<std::string>{"delta", "done"}));
}

TEST_P(ClusterFanout, AStreamOfAKilledProcessDoesNotHoldBackTheUsersNextChat)
{
    start_with_assistant(2);
    Account account = register_on(0);
    ScriptedReply slow = text_reply({"One ", "two"});
    slow.pause = std::chrono::seconds(60);
    provider_.script({slow, text_reply({"Elsewhere."})});
    (void)chat(
        0, account,
        [&](const json::Value& event) {
            if (event["kind"] == "delta")
                process(0).kill_now();
        },
        false);
    // The database learns of the lost process when its connections drop, which takes a moment.
    std::vector<json::Value> next;
    for (int attempt = 0; attempt < 400 && next.empty(); ++attempt) {
        next = chat(1, account);
        if (next.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_EQ(kinds(next), (std::vector<std::string>{"delta", "done"}));
}

TEST_P(ClusterFanout, StreamRowsHoldOnlyAUsersLatestStreamAndLeaveWithTheAccount)
{
    start_with_assistant(2);
    Account account = register_on(0);
    provider_.script({tool_reply("run_terminal", {{"folder", "site"}, {"command", "ls"}}), text_reply({"Two."}),
                      text_reply({"Three."})});
    auto first = chat(0, account, [&](const json::Value& event) {
        if (event["kind"] == "step")
            send(1, account, Method::Post, "/v1/ai/chat/tool-result",
                 json::Value{{"streamId", event["id"]}, {"kind", "result"}, {"output", "a"}, {"exitCode", 0}}.dump());
    });
    EXPECT_EQ(kinds(first), (std::vector<std::string>{"step", "delta", "done"}));
    EXPECT_EQ(kinds(chat(1, account)), (std::vector<std::string>{"delta", "done"}));
    EXPECT_EQ(rows_naming("chat_streams", account.user_id), 1);
    EXPECT_EQ(rows_naming("chat_tool_results", account.user_id), 0);
    ASSERT_EQ(
        send(1, account, Method::Post, "/v1/auth/delete-account", json::Value{{"password", account.password}}.dump())
            .status,
        200u);
    EXPECT_EQ(rows_naming("chat_streams", account.user_id), 0);
}

TEST_P(ClusterFanout, AKeyRotatedWhileTheProcessesServeReachesEachAndWhatTheySealMeanwhileOpensUnderIt)
{
    start_processes(2);
    Account before = register_on(0);
    ASSERT_EQ(send(0, before, Method::Put, "/v1/workspace/tasks/t1", task("t1", "sealed before", 1)).status, 200u);
    Ran rotated = run_admin({"rotate-key"}, folder_, database_);
    ASSERT_EQ(rotated.status, 0) << rotated.err;
    Account after = register_on(1);
    ASSERT_EQ(send(1, after, Method::Put, "/v1/workspace/tasks/t2", task("t2", "sealed after", 1)).status, 200u);
    auto lists = [&](std::size_t index, const Account& account, const std::string& title) {
        Reply listed = send(index, account, Method::Get, "/v1/workspace/tasks");
        EXPECT_EQ(listed.status, 200u) << "process " << index << ": " << listed.body;
        EXPECT_TRUE(listed.body.contains(title)) << "process " << index << ": " << listed.body;
    };
    for (std::size_t index : {0u, 1u}) {
        lists(index, before, "sealed before");
        lists(index, after, "sealed after");
    }
    // Started again, the processes hold the new key alone: everything opens under it.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "server.key.previous"));
    processes_.clear();
    start_processes(2);
    for (std::size_t index : {0u, 1u}) {
        lists(index, before, "sealed before");
        lists(index, after, "sealed after");
    }
}

// Servers of another database on the same PostgreSQL hold another key and
// never hear this database's rotation: it must not wait for them.
TEST_P(ClusterFanout, AKeyRotationWaitsOnlyForTheProcessesOfItsOwnDatabase)
{
    start_processes(1);
    temporary_folder::TemporaryFolder elsewhere("zintra-cluster-elsewhere");
    ServerProcess stranger(elsewhere.path(), own_postgres_database(std::getenv("ZINTRA_TEST_POSTGRES_URL")));
    ASSERT_TRUE(stranger.started()) << stranger.said();
    Account account = register_on(0);
    ASSERT_EQ(send(0, account, Method::Put, "/v1/workspace/tasks/t1", task("t1", "sealed before", 1)).status, 200u);
    Ran rotated = run_admin({"rotate-key"}, folder_, database_);
    ASSERT_EQ(rotated.status, 0) << rotated.err;
    Reply listed = send(0, account, Method::Get, "/v1/workspace/tasks");
    EXPECT_TRUE(listed.body.contains("sealed before")) << listed.body;
}

INSTANTIATE_TEST_SUITE_P(Stores, ClusterFanout, ::testing::Values("postgresql"));

}  // namespace
}  // namespace server_tests
