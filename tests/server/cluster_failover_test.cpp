// One of two zintra-server processes behind the cluster proxy killed while
// clients save through it: every write answered before the kill is kept, the
// clients' unanswered writes succeed when sent again (to the other process), and
// the realtime sockets it held reconnect through the proxy to the other process.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "clock/now_millis.hpp"
#include "cluster_fixture.hpp"
#include "cluster_proxy/cluster_proxy.hpp"

namespace server_tests {
namespace {

class ClusterFailover : public ClusterTest { };

TEST_P(ClusterFailover, AProcessKilledMidLoadLosesNoAnsweredWriteAndItsSocketsReconnectToAnother)
{
    start_processes(2);
    cluster_proxy::ClusterProxy proxy({process(0).port(), process(1).port()});
    Account account = register_on(1);
    // The proxy takes the processes in turn: the first socket goes to the one killed below.
    ChannelSocket on_killed(proxy.port(), account.access);
    ChannelSocket on_survivor(proxy.port(), account.access);
    ASSERT_EQ(proxy.forwarded(), (std::vector<std::size_t>{1, 1}));

    constexpr int savers = 4;
    constexpr int writes_each = 40;
    constexpr int answers_before_kill = 50;
    std::mutex mutex;
    std::condition_variable answered_more;
    std::set<std::string> answered;
    std::atomic<int> resent = 0;
    std::vector<std::thread> threads;
    for (int saver = 0; saver < savers; ++saver)
        threads.emplace_back([&, saver] {
            // Each saver its own client, so its kept-alive connection sticks to one process until it breaks.
            auto client = http::Client::build(http::shared_client_settings());
            ASSERT_TRUE(client);
            const std::vector<http::Header> headers = {
                {"Authorization", "Bearer " + account.access},
                {"Content-Type", "application/json"},
                {"x-zintra-client", "c1a55e00-0000-4000-8000-00000000001" + std::to_string(saver)},
                {"x-zintra-sync", "v2"}};
            for (int n = 0; n < writes_each; ++n) {
                const std::string id = "s" + std::to_string(saver) + "-" + std::to_string(n);
                // As the program's outbox does: an unanswered write is sent again until answered.
                for (int attempt = 0;; ++attempt) {
                    auto reply =
                        (*client)->send(http::Request{http::Method::Put, proxy.base_url() + "/v1/workspace/tasks/" + id,
                                                      headers, task(id, id, clock_time::now_millis())});
                    if (reply && reply->status == 200)
                        break;
                    ++resent;
                    ASSERT_LT(attempt, 50) << "the write of " << id << " never got an answer";
                }
                std::lock_guard lock(mutex);
                answered.insert(id);
                answered_more.notify_all();
            }
        });
    std::set<std::string> answered_before_kill;
    {
        std::unique_lock lock(mutex);
        answered_more.wait(lock, [&] { return answered.size() >= answers_before_kill; });
        process(0).kill_now();
        answered_before_kill = answered;
    }
    for (auto& thread : threads)
        thread.join();

    Reply listed = send_to(proxy.base_url(), Method::Get, "/v1/workspace/tasks", std::nullopt,
                           {{"Authorization", "Bearer " + account.access}});
    ASSERT_EQ(listed.status, 200u) << listed.body;
    std::set<std::string> stored;
    for (const json::Value& record : listed.json())
        stored.insert(record["id"].get<std::string>());
    for (const std::string& id : answered_before_kill)
        EXPECT_TRUE(stored.contains(id)) << id << " was answered before the kill and is gone";
    EXPECT_EQ(stored.size(), std::size_t{savers * writes_each});
    EXPECT_GT(resent, 0) << "no write met the kill";

    // The killed process's socket closed; opened again through the proxy, it reaches the
    // survivor, which tells it of the changes made from now on, as it tells the socket it held.
    EXPECT_EQ(on_killed.close_code(), 0);
    ChannelSocket reconnected(proxy.port(), account.access);
    json::Value notice = reconnected.first_notice([&](int probe) {
        const std::string id = "after" + std::to_string(probe);
        send_to(proxy.base_url(), Method::Put, "/v1/workspace/tasks/" + id, task(id, id, clock_time::now_millis()),
                {{"Authorization", "Bearer " + account.access}});
    });
    ASSERT_TRUE(notice.is_object());
    EXPECT_TRUE(notice["objectId"].get<std::string>().starts_with("after"));
    for (;;) {
        json::Value heard = on_survivor.read();
        ASSERT_TRUE(heard.is_object());
        if (heard["objectId"] == notice["objectId"])
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, ClusterFailover, ::testing::Values("postgresql"));

}  // namespace
}  // namespace server_tests
