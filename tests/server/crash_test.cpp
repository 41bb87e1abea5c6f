// zintra-server killed with SIGKILL while two clients save, at a sweep of
// points: after the restart every write it answered is there as answered (or
// as the one write still unanswered when it died), and the change feed goes on
// past every sequence number it handed out.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "clock/now_millis.hpp"
#include "server_fixture.hpp"
#include "server_process.hpp"

namespace server_tests {
namespace {

using http::Method;
constexpr int kill_points = 30;

// One saving client's record of what the server answered: each task's title as
// last answered, and the write that was out when the server died.
struct Saver {
    std::string client;
    std::map<std::string, std::optional<std::string>> answered;  // nullopt: deleted
    std::optional<std::pair<std::string, std::optional<std::string>>> unanswered;
    std::int64_t highest_seq = 0;
};

// Answers counted across the saving clients, waited for by the test.
class Answers {
public:
    void one_more()
    {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    void saver_gone()
    {
        std::lock_guard lock(mutex_);
        ++gone_;
        changed_.notify_all();
    }
    // Until `count` answers came or both savers stopped.
    void wait_for(int count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return count_ >= count || gone_ == 2; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
    int gone_ = 0;
};

class Crash : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();  // the in-process server only registers the account
        if (IsSkipped() || HasFatalFailure())
            return;
        account_ = registered();
        stop_server();
    }

    Reply send(const std::string& base, Method method, const std::string& path, std::optional<std::string> body,
               std::vector<http::Header> headers)
    {
        headers.push_back({"Authorization", "Bearer " + account_.access});
        if (body)
            headers.push_back({"Content-Type", "application/json"});
        auto response = client_->send(http::Request{method, base + path, headers, body});
        return response ? Reply{response->status, response->body} : Reply{};
    }

    // Saves and deletes a few tasks over and over until the server stops answering;
    // odd runs in sync v2, even ones as the legacy client writes.
    void save_until_gone(const std::string& base, Saver& saver, bool v2, Answers& answers)
    {
        std::vector<http::Header> headers = {{"x-zintra-client", saver.client}};
        if (v2)
            headers.push_back({"x-zintra-sync", "v2"});
        for (int n = 0;; ++n) {
            const std::string id = saver.client + "-" + std::to_string(n % 4);
            const bool deleting = n % 5 == 4;
            const std::string title = id + " #" + std::to_string(n);
            saver.unanswered = {id, deleting ? std::nullopt : std::optional(title)};
            Reply reply = deleting ? send(base, Method::Delete, "/v1/workspace/tasks/" + id, std::nullopt, headers)
                                   : send(base, Method::Put, "/v1/workspace/tasks/" + id, task(id, title), headers);
            if (reply.status != 200) {
                answers.saver_gone();
                return;
            }
            auto body = reply.json();
            saver.answered[id] = saver.unanswered->second;
            if (v2 && !deleting)  // the ack names what stands, which a judgement may have kept
                saver.answered[id] =
                    body["deleted"] == true ? std::nullopt : std::optional<std::string>(body["object"]["title"]);
            saver.unanswered.reset();
            if (body.is_object() && body.contains("seq"))
                saver.highest_seq = std::max(saver.highest_seq, body["seq"].get<std::int64_t>());
            answers.one_more();
        }
    }

    static std::string task(const std::string& id, const std::string& title)
    {
        return json::Value{{"id", id}, {"title", title}, {"createdAt", 1}, {"updatedAt", clock_time::now_millis()}}
            .dump();
    }

    // Each answered write reads as answered, but the one unanswered when the
    // server died, which may have landed or not; what it became counts as answered
    // for the next round.
    void expect_kept(const std::map<std::string, std::string>& listed, Saver& saver)
    {
        for (const auto& [id, title] : saver.answered) {
            const auto found = listed.find(id);
            const std::optional<std::string> stored =
                found == listed.end() ? std::nullopt : std::optional(found->second);
            if (stored == title)
                continue;
            const bool the_unanswered_write =
                saver.unanswered && saver.unanswered->first == id && saver.unanswered->second == stored;
            EXPECT_TRUE(the_unanswered_write) << id << " was answered as " << title.value_or("(deleted)")
                                              << " but reads " << stored.value_or("(absent)");
        }
        if (saver.unanswered) {
            const auto found = listed.find(saver.unanswered->first);
            saver.answered[saver.unanswered->first] =
                found == listed.end() ? std::nullopt : std::optional(found->second);
            saver.unanswered.reset();
        }
    }

    Account account_;
};

TEST_P(Crash, AServerKilledWhileTwoClientsSaveLosesNoAnsweredWrite)
{
    const std::string database = GetParam() == "postgresql" ? config_.database : "";
    Saver first, second;
    first.client = "a0c3e7d2-0000-4000-8000-000000000001";
    second.client = "a0c3e7d2-0000-4000-8000-000000000002";
    for (int point = 1; point <= kill_points; ++point) {
        SCOPED_TRACE("killed after " + std::to_string(point) + " answered writes");
        const bool v2 = point % 2 == 1;
        std::int64_t seq_before_kill = 0;
        {
            ServerProcess server(folder_, database);
            ASSERT_TRUE(server.started());
            Answers answers;
            std::thread other([&] { save_until_gone(server.base_url(), second, v2, answers); });
            std::thread one([&] { save_until_gone(server.base_url(), first, v2, answers); });
            answers.wait_for(point);
            server.kill_now();
            one.join();
            other.join();
            seq_before_kill = std::max(first.highest_seq, second.highest_seq);
        }
        ServerProcess restarted(folder_, database);
        ASSERT_TRUE(restarted.started());
        Reply list = send(restarted.base_url(), Method::Get, "/v1/workspace/tasks", std::nullopt, {});
        ASSERT_EQ(list.status, 200u) << list.body;
        std::map<std::string, std::string> listed;
        for (const json::Value& item : list.json())
            listed[item["id"].get<std::string>()] = item["title"].get<std::string>();
        expect_kept(listed, first);
        expect_kept(listed, second);
        // The next write takes a number past every one handed out before the kill.
        Reply next = send(restarted.base_url(), Method::Put, "/v1/workspace/tasks/after",
                          task("after", "after " + std::to_string(point)),
                          {{"x-zintra-client", first.client}, {"x-zintra-sync", "v2"}});
        ASSERT_EQ(next.status, 200u) << next.body;
        EXPECT_GT(next.json()["seq"].get<std::int64_t>(), seq_before_kill);
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, Crash, ::testing::ValuesIn(stores()));

}  // namespace
}  // namespace server_tests
