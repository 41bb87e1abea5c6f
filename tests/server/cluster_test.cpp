// Several zintra-server processes on one PostgreSQL database: started together
// on a fresh folder and database, writing for one user at once, each judging its
// writes against what the others committed.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <set>
#include <thread>

#include "clock/now_millis.hpp"
#include "cluster_fixture.hpp"

namespace server_tests {
namespace {

using http::Method;

class Cluster : public ClusterTest { };

TEST_P(Cluster, ProcessesStartedTogetherOnAFreshFolderAndDatabaseShareOneKeyAndOneSchema)
{
    start_processes(3);
    Account account = register_on(0);
    ASSERT_FALSE(account.access.empty());
    const std::string record = task("t1", "Written on the second", clock_time::now_millis());
    ASSERT_EQ(send(1, account, Method::Put, "/v1/workspace/tasks/t1", record).status, 200u);
    // Sealed by one process, opened by another: they hold the same master key.
    Reply listed = send(2, account, Method::Get, "/v1/workspace/tasks");
    ASSERT_EQ(listed.status, 200u) << listed.body;
    ASSERT_EQ(listed.json().size(), 1u);
    EXPECT_EQ(listed.json()[0]["title"], "Written on the second");
}

// Writers on two processes add tasks for one user while a reader follows the
// change feed, alternating processes: each page must continue exactly where the
// last one ended, so a number committed later than a higher one would show as a gap.
TEST_P(Cluster, SequenceNumbersStayGapFreeInCommitOrderWhileTwoProcessesWriteForOneUser)
{
    start_processes(2);
    Account account = register_on(0);
    constexpr int writers = 4;
    constexpr int writes_each = 60;
    std::atomic<int> writing = writers;
    std::vector<std::thread> threads;
    for (int writer = 0; writer < writers; ++writer)
        threads.emplace_back([&, writer] {
            const std::string client = "c1a55e00-0000-4000-8000-00000000000" + std::to_string(writer);
            for (int n = 0; n < writes_each; ++n) {
                const std::string id = "w" + std::to_string(writer) + "-" + std::to_string(n);
                Reply reply = send(writer % 2, account, Method::Put, "/v1/workspace/tasks/" + id,
                                   task(id, id, clock_time::now_millis()),
                                   {{"x-zintra-client", client}, {"x-zintra-sync", "v2"}});
                EXPECT_EQ(reply.status, 200u) << reply.body;
            }
            --writing;
        });
    std::set<std::string> seen;
    std::int64_t cursor = 0;
    for (int page = 0;; ++page) {
        const bool last_look = writing == 0;
        Reply reply = send(page % 2, account, Method::Get,
                           "/v1/workspace/tasks/changes?since=" + std::to_string(cursor) + "&limit=7");
        ASSERT_EQ(reply.status, 200u) << reply.body;
        json::Value body = reply.json();
        for (const json::Value& change : body["changes"]) {
            ASSERT_EQ(change["seq"].get<std::int64_t>(), cursor + 1) << "a gap after " << cursor;
            cursor = change["seq"].get<std::int64_t>();
            seen.insert(change["objectId"].get<std::string>());
        }
        ASSERT_EQ(body["nextCursor"].get<std::int64_t>(), cursor);
        if (last_look && body["more"] == false)
            break;
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(seen.size(), std::size_t{writers * writes_each});
    EXPECT_EQ(cursor, writers * writes_each);
}

// One device's two saves of a task, sent at once to two processes: the later
// edit stands whichever commits first, because each process judges its write
// against the other's, not against the copy both read before either wrote.
TEST_P(Cluster, TheLaterOfOneDevicesConcurrentEditsStandsWhenTwoProcessesTakeThem)
{
    start_processes(2);
    Account account = register_on(0);
    const std::vector<http::Header> headers = {{"x-zintra-client", "c1a55e00-0000-4000-8000-0000000000aa"},
                                               {"x-zintra-sync", "v2"}};
    constexpr int rounds = 25;
    std::int64_t stamp = clock_time::now_millis() - 60'000;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string id = "t" + std::to_string(round);
        ASSERT_EQ(send(0, account, Method::Put, "/v1/workspace/tasks/" + id, task(id, "base", stamp), headers).status,
                  200u);
        std::barrier together(2);
        auto save = [&](int process, const std::string& title, std::int64_t updated_at) {
            together.arrive_and_wait();
            Reply reply =
                send(process, account, Method::Put, "/v1/workspace/tasks/" + id, task(id, title, updated_at), headers);
            EXPECT_EQ(reply.status, 200u) << reply.body;
        };
        // The later edit goes to the process listed first in odd rounds, second in even ones.
        std::thread earlier(save, round % 2, "earlier", stamp + 1);
        std::thread later(save, 1 - round % 2, "later", stamp + 2);
        earlier.join();
        later.join();
        Reply listed = send(round % 2, account, Method::Get, "/v1/workspace/tasks/changes?since=0&limit=1000");
        ASSERT_EQ(listed.status, 200u);
        const json::Value body = listed.json();
        for (const json::Value& change : body["changes"])
            if (change["objectId"] == id)
                EXPECT_EQ(change["data"]["title"], "later");
        stamp += 10;
    }
}

// Two users who share a task each with the other edit both tasks at once on two
// processes. A write holds its writer's row and the other user's (the owner's, or the
// viewer's for its numbers), reached in either order; were any two to wait on each
// other, the database would break the cycle after a second by failing one of them.
TEST_P(Cluster, UsersEditingEachOthersSharedTasksAtOnceOnTwoProcessesNeverDeadlock)
{
    start_processes(2);
    const Account people[] = {register_on(0), register_on(1)};
    const std::string ids[] = {"of-first", "of-second"};
    std::int64_t stamp = clock_time::now_millis();
    for (int owner = 0; owner < 2; ++owner) {
        const Account& recipient = people[1 - owner];
        ASSERT_EQ(send(owner, people[owner], Method::Put, "/v1/workspace/tasks/" + ids[owner],
                       task(ids[owner], "shared", stamp))
                      .status,
                  200u);
        Reply shared = send(
            owner, people[owner], Method::Post, "/v1/shares",
            json::Value{{"collection", "tasks"}, {"objectId", ids[owner]}, {"recipientEmail", recipient.email}}.dump());
        ASSERT_EQ(shared.status, 201u) << shared.body;
        ASSERT_EQ(send(1 - owner, recipient, Method::Post,
                       "/v1/shares/" + shared.json()["id"].get<std::string>() + "/respond", R"({"action":"accept"})")
                      .status,
                  200u);
    }
    // Each person edits each task, through both processes in turn.
    constexpr int edits_each = 40;
    std::vector<std::thread> editors;
    for (int person = 0; person < 2; ++person)
        for (int target = 0; target < 2; ++target)
            editors.emplace_back([&, person, target] {
                const std::string client =
                    "c1a55e00-0000-4000-8000-0000000001" + std::to_string(person) + std::to_string(target);
                for (int n = 0; n < edits_each; ++n) {
                    Reply reply =
                        send((person + n) % 2, people[person], Method::Put, "/v1/workspace/tasks/" + ids[target],
                             task(ids[target], client + " " + std::to_string(n), clock_time::now_millis()),
                             {{"x-zintra-client", client}, {"x-zintra-sync", "v2"}});
                    EXPECT_EQ(reply.status, 200u) << reply.body;
                }
            });
    for (auto& editor : editors)
        editor.join();
    // A server's connections report what they counted as they close.
    processes_.clear();
    auto watcher = server_store::open_postgres(database_);
    ASSERT_TRUE(watcher) << watcher.error();
    auto count = [&](const std::string& sql) {
        auto rows = (*watcher)->query(sql, {});
        EXPECT_TRUE(rows) << rows.error();
        return rows && !rows->empty() ? rows->front().integer(0) : -1;
    };
    for (int look = 0; count("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                             " AND pid <> pg_backend_pid()") > 0;
         ++look) {
        ASSERT_LT(look, 600) << "the servers' connections did not close";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    (void)count("SELECT pg_stat_clear_snapshot()");
    EXPECT_EQ(count("SELECT deadlocks FROM pg_stat_database WHERE datname = current_database()"), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, Cluster, ::testing::Values("postgresql"));

}  // namespace
}  // namespace server_tests
