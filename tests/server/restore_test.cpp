// A zintra-server brought back from a backup is behind what its clients saw:
// a cursor past its head is answered 410, so the client reads the collection
// again from 0 and gets what the backup holds.
#include <gtest/gtest.h>

#include <filesystem>

#include "clock/now_millis.hpp"
#include "server_fixture.hpp"

namespace server_tests {
namespace {

using http::Method;

class Restore : public ServerTest {
protected:
    Reply save(const Account& account, const std::string& id)
    {
        return call_as(
            account, Method::Put, "/v1/workspace/tasks/" + id,
            json::Value{{"id", id}, {"title", id}, {"createdAt", 1}, {"updatedAt", clock_time::now_millis()}}.dump(),
            {{"x-zintra-client", "c1a55e00-0000-4000-8000-0000000000bb"}, {"x-zintra-sync", "v2"}});
    }
    Reply changes(const Account& account, std::int64_t since)
    {
        return call_as(account, Method::Get,
                       "/v1/workspace/tasks/changes?since=" + std::to_string(since) + "&limit=200", std::nullopt,
                       {{"x-zintra-client", "c1a55e00-0000-4000-8000-0000000000bb"}});
    }
};

TEST_P(Restore, ACursorPastARestoredServersHeadIsAnswered410AndTheReReadListsTheBackup)
{
    Account account = registered();
    for (const char* id : {"before-1", "before-2", "before-3"})
        ASSERT_EQ(save(account, id).status, 200u);
    const auto backup = folder_ / "backup.sqlite3";
    ASSERT_TRUE(server_->backup(backup));
    for (const char* id : {"after-1", "after-2"})
        ASSERT_EQ(save(account, id).status, 200u);
    const std::int64_t cursor = changes(account, 0).json()["nextCursor"];
    ASSERT_EQ(cursor, 5);

    // Restored: the backup in place of the database, its write-ahead log gone with it.
    stop_server();
    const auto database = folder_ / "zintra-server.sqlite3";
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(database.string() + suffix);
    std::filesystem::copy_file(backup, database);
    start();

    Reply expired = changes(account, cursor);
    EXPECT_EQ(expired.status, 410u) << expired.body;
    EXPECT_EQ(expired.json()["error"]["code"], "cursor_expired");
    Reply reread = changes(account, 0);
    ASSERT_EQ(reread.status, 200u);
    const json::Value page = reread.json();
    std::vector<std::string> listed;
    for (const json::Value& change : page["changes"])
        listed.push_back(change["objectId"]);
    EXPECT_EQ(listed, (std::vector<std::string>{"before-1", "before-2", "before-3"}));
    EXPECT_EQ(page["nextCursor"], 3);
}

// The backup command copies SQLite; PostgreSQL is backed up with its own tools.
INSTANTIATE_TEST_SUITE_P(Stores, Restore, ::testing::Values("sqlite"));

}  // namespace
}  // namespace server_tests
