// A zintra-server brought back from a backup is behind what its clients saw:
// a cursor past its head is answered 410, so the client reads the collection
// again from 0 and gets what the backup holds.
#include <gtest/gtest.h>

#include <filesystem>

#include "admin_command.hpp"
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
    static std::vector<std::string> listed(const json::Value& page)
    {
        std::vector<std::string> ids;
        for (const json::Value& change : page["changes"])
            ids.push_back(change["objectId"]);
        return ids;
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
    EXPECT_EQ(listed(page), (std::vector<std::string>{"before-1", "before-2", "before-3"}));
    EXPECT_EQ(page["nextCursor"], 3);
}

// The backup command copies SQLite; PostgreSQL is backed up with its own tools.
INSTANTIATE_TEST_SUITE_P(Stores, Restore, ::testing::Values("sqlite"));

// After `admin restore`, every cursor a client kept from before it expires, however
// many writes come after: numbers handed out since the backup are handed out again,
// so a client whose cursor the new writes pass would otherwise miss what they hold.
class RestoreCommand : public Restore {
protected:
    // A copy of the database as it is now, taken with the server stopped.
    void back_up()
    {
        stop_server();
        if (GetParam() == "sqlite") {
            backup_ = (folder_ / "backup.sqlite3").string();
            std::filesystem::copy_file(folder_ / "zintra-server.sqlite3", backup_);
        } else {
            // postgresql://user@host/database?options: the copy's name ends the path.
            const auto options = config_.database.find('?');
            const auto name_at = config_.database.rfind('/', options) + 1;
            const std::string name = config_.database.substr(name_at, options - name_at);
            backup_ = config_.database.substr(0, name_at) + name + "_backup" +
                      (options == std::string::npos ? "" : config_.database.substr(options));
            auto admin = server_store::open_postgres(std::getenv("ZINTRA_TEST_POSTGRES_URL"));
            ASSERT_TRUE(admin) << admin.error();
            ASSERT_TRUE((*admin)->execute("CREATE DATABASE " + name + "_backup TEMPLATE " + name, {}));
        }
        start();
    }
    // The server stopped, the backup put back as the operator does, and `admin restore` run.
    void restore()
    {
        stop_server();
        Ran ran;
        if (GetParam() == "sqlite") {
            ran = run_admin({"restore", backup_}, folder_, config_.database);
        } else {
            config_.database = backup_;  // as pg_restore would bring it back
            ran = run_admin({"restore"}, folder_, config_.database);
        }
        ASSERT_EQ(ran.status, 0) << ran.err;
        start();
    }

    std::string backup_;
};

TEST_P(RestoreCommand, EveryCursorFromBeforeTheRestoreExpiresHoweverManyWritesFollow)
{
    Account account = registered();
    Account quiet = registered();
    for (const char* id : {"before-1", "before-2"})
        ASSERT_EQ(save(account, id).status, 200u);
    ASSERT_EQ(save(quiet, "quiet-1").status, 200u);
    ASSERT_NO_FATAL_FAILURE(back_up());
    for (const char* id : {"lost-1", "lost-2", "lost-3"})
        ASSERT_EQ(save(account, id).status, 200u);
    const std::int64_t cursor = changes(account, 0).json()["nextCursor"];
    ASSERT_EQ(cursor, 5);
    ASSERT_NO_FATAL_FAILURE(restore());
    // More writes after the restore than were lost, so the head passes the old cursor.
    for (const char* id : {"new-1", "new-2", "new-3", "new-4"})
        ASSERT_EQ(save(account, id).status, 200u);
    for (const char* id : {"quiet-2", "quiet-3"})
        ASSERT_EQ(save(quiet, id).status, 200u);
    // A cursor below the restored head, one at it and one past it; another user's too.
    for (const std::int64_t since : {std::int64_t{1}, std::int64_t{2}, cursor}) {
        Reply expired = changes(account, since);
        EXPECT_EQ(expired.status, 410u) << "since " << since << ": " << expired.body;
    }
    EXPECT_EQ(changes(quiet, 1).status, 410u);
    Reply reread = changes(account, 0);
    ASSERT_EQ(reread.status, 200u);
    const json::Value page = reread.json();
    EXPECT_EQ(listed(page), (std::vector<std::string>{"before-1", "before-2", "new-1", "new-2", "new-3", "new-4"}));
    // The cursor of the re-read holds, and takes the writes after it.
    const std::int64_t fresh = page["nextCursor"];
    ASSERT_EQ(save(account, "newest").status, 200u);
    Reply next = changes(account, fresh);
    ASSERT_EQ(next.status, 200u) << next.body;
    ASSERT_EQ(next.json()["changes"].size(), 1u);
    EXPECT_EQ(next.json()["changes"][0]["objectId"], "newest");
}

INSTANTIATE_TEST_SUITE_P(Stores, RestoreCommand, ::testing::ValuesIn(stores()));

}  // namespace
}  // namespace server_tests
