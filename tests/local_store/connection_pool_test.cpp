/*
 * Checks how connections are reused between runs that open the same store file. A run ends when
 * its UserStore is destroyed, which hands the connection back to the pool in the context; the
 * tests then look at the number of idle connections and compare handles. A connection must not be
 * reused when it was left in a transaction, when its file was replaced or in a forked child.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "local_store/connection_pool.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/user_store.hpp"
#include "store_fixture.hpp"

namespace {

using namespace local_store;
using store_test::Memo;
using store_test::MemoPolicy;
using store_test::StoreTest;

class ConnectionPoolTest : public StoreTest {
protected:
    // A run that opens the store, notes its connection and ends.
    sqlite3* handle_of_a_run()
    {
        auto store = must(UserStore::open(context()));
        // The store is destroyed on return, so callers may only compare this pointer, not use it.
        return store.connection().handle();
    }

    std::size_t idle() { return context().connections->idle(store_file()); }

    void put_memo(const std::string& id, const std::string& text)
    {
        auto store = must(UserStore::open(context()));
        auto stored = put_object<MemoPolicy>(store, "memos", id, Memo{id, text, 1});
        ASSERT_TRUE(stored) << stored.error();
    }

    std::int64_t memos_in_file()
    {
        // Opens the file directly, outside the pool, so that counting neither takes an idle
        // connection nor adds one.
        auto db = must(sqlite::Connection::open(store_file()));
        auto statement = must(db.prepare("SELECT COUNT(*) FROM sync_objects WHERE collection = 'memos'"));
        must(statement.step());
        return must(statement.integer(0));
    }
};

TEST_F(ConnectionPoolTest, TheNextRunOfAFileTakesTheConnectionAnEndedRunLeftOpen)
{
    sqlite3* first = handle_of_a_run();
    EXPECT_EQ(idle(), 1u);
    EXPECT_EQ(handle_of_a_run(), first);
    // The write-ahead log stays: closing the last connection would have
    // checkpointed and deleted it, and the next open made it again.
    put_memo("m1", "kept");
    EXPECT_TRUE(std::filesystem::exists(store_file().string() + "-wal"));
    EXPECT_EQ(memos_in_file(), 1);
}

TEST_F(ConnectionPoolTest, RunsAtOnceEachHaveTheirOwnConnectionAndAllAreKept)
{
    {
        auto a = must(UserStore::open(context()));
        auto b = must(UserStore::open(context()));
        EXPECT_NE(a.connection().handle(), b.connection().handle());
    }
    EXPECT_EQ(idle(), 2u);
    {
        std::vector<UserStore> many;
        // All are open at once, three more than the pool keeps, so the surplus has to be closed as
        // the vector is destroyed.
        for (std::size_t i = 0; i < ConnectionPool::kept_per_file + 3; ++i)
            many.push_back(must(UserStore::open(context())));
    }
    EXPECT_EQ(idle(), ConnectionPool::kept_per_file);
}

TEST_F(ConnectionPoolTest, AConnectionLeftInsideATransactionIsClosedNotKept)
{
    {
        auto store = must(UserStore::open(context()));
        ASSERT_TRUE(store.connection().execute("BEGIN IMMEDIATE"));
    }
    EXPECT_EQ(idle(), 0u);
    // Its write lock went with it.
    put_memo("m1", "written");
    EXPECT_EQ(memos_in_file(), 1);
}

TEST_F(ConnectionPoolTest, AReplacedFileIsOpenedAnewAndWritesReachIt)
{
    put_memo("m1", "in the old file");
    ASSERT_EQ(idle(), 1u);
    // The idle connection still has the removed file open. Reusing it would send m2 to a file that
    // no longer has a name, and the count below would not find it.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(store_file().string() + suffix);

    put_memo("m2", "in the new file");
    EXPECT_EQ(memos_in_file(), 1);
    auto store = must(UserStore::open(context()));
    auto stored = must(get_object<MemoPolicy>(store, "memos", "m2"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->text, "in the new file");
    EXPECT_FALSE(must(get_object<MemoPolicy>(store, "memos", "m1")));
}

TEST_F(ConnectionPoolTest, AForkedChildOpensItsOwnConnection)
{
    put_memo("p1", "the parent's, before");  // the parent's writer is open when the child starts
    sqlite3* parents = handle_of_a_run();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = UserStore::open(context());
        // An SQLite connection must not be carried across a fork, so the child has to get another
        // handle and be able to write with it.
        const bool own = store && store->connection().handle() != parents &&
                         put_object<MemoPolicy>(*store, "memos", "c", Memo{"c", "from the child", 1});
        // Leaves at once, without destructors or exit handlers, so the child neither touches the
        // parent's connections nor goes on running tests.
        _exit(own ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(handle_of_a_run(), parents);
    put_memo("p2", "the parent's, after");
    // p1 and p2 from the parent and c from the child.
    EXPECT_EQ(memos_in_file(), 3);
}

}  // namespace
