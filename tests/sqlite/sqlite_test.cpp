/*
 * Checks the SQLite wrapper against real database files: opening, binding and reading,
 * transactions, waiting for locks, durability and the reuse of statements. The tests share a
 * folder and a file path, and call open several times when they need competing connections. Faults
 * and power cuts come from FaultyDisk; after them the database is opened again and compared with
 * the saves that were reported as done. Errors come back as values, so most steps are asserted
 * before their result is used.
 */
#include "sqlite/connection.hpp"
#include "sqlite/statement.hpp"
#include "sqlite/transaction.hpp"

#include <gtest/gtest.h>

#include "temporary_folder/temporary_folder.hpp"

#include "faulty_disk/faulty_disk.hpp"
#include "result/try.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

class SqliteTest : public ::testing::Test {
protected:
    temporary_folder::TemporaryFolder temporary_{"zintra-sqlite"};  // removed after the teardown

    void SetUp() override
    {
        folder_ = temporary_.path();
        file_ = folder_ / "test.sqlite3";
    }

    // Opens a further connection to the same file on each call. A failure is recorded with its
    // message before the value is moved out.
    sqlite::Connection open()
    {
        auto connection = sqlite::Connection::open(file_);
        EXPECT_TRUE(connection) << connection.error();
        return std::move(*connection);
    }

    // Reads the first column of the first row as text. The column readers do not convert, so the
    // integer is tried first and written out in decimal, and text is the fallback; a count of 2
    // thus comes back as "2".
    static std::string single_text(sqlite::Connection& connection, std::string_view sql)
    {
        auto statement = connection.prepare(sql);
        EXPECT_TRUE(statement) << statement.error();
        EXPECT_TRUE(*statement->step());
        auto text = statement->integer(0);
        if (text)
            return std::to_string(*text);
        return *statement->text(0);
    }

    std::filesystem::path folder_;
    std::filesystem::path file_;
};

TEST_F(SqliteTest, OpensWithWalAndForeignKeys)
{
    auto connection = open();
    EXPECT_EQ(single_text(connection, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(single_text(connection, "PRAGMA foreign_keys"), "1");
    EXPECT_TRUE(std::filesystem::exists(file_));
}

// The first connections to a new file all switch it to WAL at once while the
// earliest already write to it; none may fail for the others holding the file.
TEST_F(SqliteTest, ConnectionsOpeningANewFileAtOnceAllOpenInWal)
{
    // A file is switched to WAL once, so each round needs a new file to bring the race about
    // again.
    for (int round = 0; round < 20; ++round) {
        const auto file = folder_ / ("new-" + std::to_string(round) + ".sqlite3");
        // Sized before the threads start: each one writes to its own slot, and a slot left empty
        // means success.
        std::vector<std::string> errors(8);
        std::vector<std::thread> openers;
        for (auto& error : errors)
            openers.emplace_back([&] {
                auto connection = sqlite::Connection::open(file);
                if (!connection)
                    error = "open: " + connection.error();
                else if (auto mode = single_text(*connection, "PRAGMA journal_mode"); mode != "wal")
                    error = "journal mode " + mode;
                else if (auto made = connection->execute("BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS t (a); COMMIT");
                         !made)
                    error = "write: " + made.error();
            });
        // The slots may be read only after their threads have ended.
        for (auto& opener : openers)
            opener.join();
        EXPECT_EQ(errors, std::vector<std::string>(8)) << "round " << round;
    }
}

TEST_F(SqliteTest, OpeningAFolderFailsWithAMessage)
{
    auto connection = sqlite::Connection::open(folder_);
    ASSERT_FALSE(connection);
    EXPECT_FALSE(connection.error().empty());
}

TEST_F(SqliteTest, BindsByPositionAndReadsColumnsStrictly)
{
    auto connection = open();
    ASSERT_TRUE(connection.execute("CREATE TABLE t (a TEXT, b INTEGER, c TEXT)"));
    auto insert = connection.prepare("INSERT INTO t (a, b, c) VALUES (?1, ?2, ?3)");
    ASSERT_TRUE(insert);
    // The nullopt is stored as NULL, which the third column is read back as.
    ASSERT_TRUE(insert->bind_all(std::string("x"), std::int64_t{-5}, std::nullopt));
    ASSERT_TRUE(insert->run());

    auto select = connection.prepare("SELECT a, b, c FROM t");
    ASSERT_TRUE(select);
    ASSERT_TRUE(*select->step());
    EXPECT_EQ(*select->text(0), "x");
    EXPECT_EQ(*select->integer(1), -5);
    // Any integer other than zero reads as true, here -5.
    EXPECT_TRUE(*select->boolean(1));
    EXPECT_EQ(*select->optional_text(2), std::nullopt);
    // Wrong storage classes are errors, not conversions.
    EXPECT_FALSE(select->integer(0));
    EXPECT_FALSE(select->text(1));
    // NULL is no text either; optional_text is the reader that accepts it.
    EXPECT_FALSE(select->text(2));
    // False is the end of the rows, not an error, which would leave the result without a value.
    EXPECT_FALSE(*select->step());
}

TEST_F(SqliteTest, WrongNumberOfValuesFailsBeforeRunning)
{
    auto connection = open();
    ASSERT_TRUE(connection.execute("CREATE TABLE t (a TEXT, b TEXT)"));
    auto insert = connection.prepare("INSERT INTO t (a, b) VALUES (?1, ?2)");
    ASSERT_TRUE(insert);
    // SQLite itself would leave the second parameter NULL and run the insert, so the count has to
    // be checked at binding.
    auto bound = insert->bind_all(std::string("only one"));
    ASSERT_FALSE(bound);
    EXPECT_NE(bound.error().find("expects 2 parameters"), std::string::npos);
}

TEST_F(SqliteTest, PrepareErrorCarriesSqliteMessage)
{
    auto connection = open();
    // SQLite looks up the table while compiling the statement, so the error comes before any step.
    auto statement = connection.prepare("SELECT * FROM missing_table");
    ASSERT_FALSE(statement);
    EXPECT_NE(statement.error().find("no such table"), std::string::npos);
}

TEST_F(SqliteTest, TransactionRollsBackUnlessCommitted)
{
    auto connection = open();
    ASSERT_TRUE(connection.execute("CREATE TABLE t (a INTEGER PRIMARY KEY)"));
    {
        auto transaction = sqlite::Transaction::begin(connection);
        ASSERT_TRUE(transaction);
        ASSERT_TRUE(connection.execute("INSERT INTO t VALUES (1)"));
        // A failing second statement abandons the transaction.
        ASSERT_FALSE(connection.execute("INSERT INTO t VALUES (1)"));
    }
    // The transaction went out of scope without a commit, which must both end it and take back the
    // first insert.
    EXPECT_FALSE(connection.in_transaction());
    EXPECT_EQ(single_text(connection, "SELECT COUNT(*) FROM t"), "0");
    {
        auto transaction = sqlite::Transaction::begin(connection);
        // Uses a new key, so the count of 1 below can come from this insert alone.
        ASSERT_TRUE(connection.execute("INSERT INTO t VALUES (2)"));
        ASSERT_TRUE(transaction->commit());
    }
    EXPECT_EQ(single_text(connection, "SELECT COUNT(*) FROM t"), "1");
}

TEST_F(SqliteTest, ATransactionBegunInsideAnotherIsPartOfIt)
{
    auto connection = open();
    ASSERT_TRUE(connection.execute("CREATE TABLE t (a INTEGER PRIMARY KEY)"));
    auto count = [&] { return single_text(connection, "SELECT COUNT(*) FROM t"); };
    {
        auto outer = sqlite::Transaction::begin(connection);
        ASSERT_TRUE(outer);
        ASSERT_TRUE(connection.execute("INSERT INTO t VALUES (1)"));
        {
            // Dropped without a commit at the end of its block, while the outer transaction is
            // still open.
            auto abandoned = sqlite::Transaction::begin(connection);
            ASSERT_TRUE(abandoned) << abandoned.error();
            ASSERT_TRUE(connection.execute("INSERT INTO t VALUES (2)"));
        }
        // Row 1 of the outer transaction is still there and row 2 is gone.
        EXPECT_EQ(count(), "1") << "only the inner step is undone";
        auto inner = sqlite::Transaction::begin(connection);
        ASSERT_TRUE(connection.execute("INSERT INTO t VALUES (3)"));
        ASSERT_TRUE(inner->commit());
        // Committing the inner step must leave the outer transaction running.
        EXPECT_TRUE(connection.in_transaction());
    }
    // The outer one was never committed, so rows 1 and 3 are both gone.
    EXPECT_EQ(count(), "0") << "an inner commit is undone with the outer transaction";
    {
        auto outer = sqlite::Transaction::begin(connection);
        auto inner = sqlite::Transaction::begin(connection);
        ASSERT_TRUE(connection.execute("INSERT INTO t VALUES (4)"));
        // The inner commit comes first; row 4 is kept for good by the outer commit after it.
        ASSERT_TRUE(inner->commit());
        ASSERT_TRUE(outer->commit());
    }
    EXPECT_EQ(count(), "1");
}

TEST_F(SqliteTest, WriterWaitsForAnotherConnectionsLock)
{
    auto setup = open();
    ASSERT_TRUE(setup.execute("CREATE TABLE t (a INTEGER)"));
    auto holder = open();
    // BEGIN IMMEDIATE takes the write lock at once, before the insert, and it is held until the
    // COMMIT on the other thread.
    ASSERT_TRUE(holder.execute("BEGIN IMMEDIATE; INSERT INTO t VALUES (1);"));
    std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        (void)holder.execute("COMMIT");
    });
    auto waiter = open();
    // Must block for the rest of the 300 ms and then succeed, instead of failing because the file
    // is busy.
    auto written = waiter.execute("INSERT INTO t VALUES (2)");
    // The thread refers to holder, so it has to end before the test can leave.
    release.join();
    EXPECT_TRUE(written) << written.error();
    EXPECT_EQ(single_text(waiter, "SELECT COUNT(*) FROM t"), "2");
}

// Another connection takes the lock back at once after each short pause, as
// runs writing one after another do; one that has waited long must still get
// its turn in one of the pauses, well before the timeout.
TEST_F(SqliteTest, AWriterGetsInWhileAnotherKeepsRetakingTheLock)
{
    using namespace std::chrono;
    auto setup = open();
    ASSERT_TRUE(setup.execute("CREATE TABLE t (a INTEGER)"));
    std::atomic<bool> started = false, waiter_done = false;
    // The connection is opened here and moved into the thread, which then owns it. The limit of
    // 200 turns ends the loop after some eight seconds of holding the lock, even if the waiter
    // never gets in.
    std::thread hog([&, holder = open()]() mutable {
        for (int turn = 0; turn < 200 && !waiter_done; ++turn) {
            ASSERT_TRUE(holder.execute("BEGIN IMMEDIATE; INSERT INTO t VALUES (1);"));
            started = true;
            // Held for 40 ms and free for about 0.1 ms, the lock is open for roughly one part in
            // 400. A waiter that tries again only at long intervals would nearly always miss the
            // gap.
            std::this_thread::sleep_for(milliseconds(40));
            ASSERT_TRUE(holder.execute("COMMIT"));
            std::this_thread::sleep_for(microseconds(100));
        }
        started = true;  // a failed turn must not leave the waiter spinning
    });
    // The clock may start only once the other thread has the lock, or the write could get in
    // without competing.
    while (!started)
        std::this_thread::yield();
    auto waiter = open();
    const auto asked = steady_clock::now();
    auto written = waiter.execute("INSERT INTO t VALUES (2)");
    const auto waited = steady_clock::now() - asked;
    waiter_done = true;
    hog.join();
    EXPECT_TRUE(written) << written.error();
    // Succeeding just before the timeout would not do: the wait must stay under half of it.
    EXPECT_LT(waited, sqlite::Connection::busy_timeout / 2);
}

// A lock never given back ends the wait at the timeout, with SQLite's message.
TEST_F(SqliteTest, AWriterGivesUpAtTheTimeout)
{
    using namespace std::chrono;
    auto setup = open();
    ASSERT_TRUE(setup.execute("CREATE TABLE t (a INTEGER)"));
    auto holder = open();
    // Never committed during the test, so the lock stays taken until holder is destroyed.
    ASSERT_TRUE(holder.execute("BEGIN IMMEDIATE; INSERT INTO t VALUES (1);"));
    auto waiter = open();
    const auto asked = steady_clock::now();
    auto written = waiter.execute("INSERT INTO t VALUES (2)");
    const auto waited = steady_clock::now() - asked;
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "database is locked");
    EXPECT_GE(waited, sqlite::Connection::busy_timeout);
    // The upper bound catches a wait that runs through the timeout twice.
    EXPECT_LT(waited, sqlite::Connection::busy_timeout * 2);
}

// The disk fails at every write or sync of a run of saves in turn, once or from
// then on: a save it hits answers an error, every save answered survives, and
// the file opens again whole.
TEST_F(SqliteTest, AFailingDiskNeverLosesASaveThatWasAnswered)
{
    faulty_disk::FaultyDisk disk;
    // Syncs on a memory file system, so that the sweep's many runs take no disk time.
    std::optional<temporary_folder::TemporaryFolder> in_memory;
    if (std::filesystem::is_directory("/dev/shm")) {
        in_memory.emplace("zintra-sqlite", "/dev/shm");
        // Both paths are moved together, because open uses file_. The optional is declared outside
        // the block so that the folder lasts for the whole sweep.
        folder_ = in_memory->path();
        file_ = folder_ / "test.sqlite3";
    }
    std::size_t failed_saves = 0;
    // The first pass fails a single operation and lets the later ones through; the second keeps
    // failing from that point on.
    for (bool persist : {false, true}) {
        // No upper limit is set: the sweep moves the fault one operation further each time and
        // ends when a run finishes without meeting it.
        for (std::uint64_t nth = 1;; ++nth) {
            // Each run starts from an empty folder, so that the nth operation falls in the same
            // sequence of work.
            std::filesystem::remove_all(folder_);
            std::filesystem::create_directories(folder_);
            // Zero turns the faults off while the table is made, so that only the saves and the
            // opening before them are put to the test.
            disk.fail_at(0);
            {
                auto setup = open();
                ASSERT_TRUE(setup.execute("CREATE TABLE saves (n INTEGER PRIMARY KEY, body TEXT NOT NULL)"));
            }
            disk.fail_at(nth, persist);
            // The saves that reported success, and so the ones that must be found again.
            std::vector<int> answered;
            {
                // Opening may itself meet the fault. Then no save is tried, and the file must
                // still open afterwards.
                auto connection = sqlite::Connection::open(file_);
                for (int n = 0; connection && n < 6; ++n) {
                    // A lambda, so that TRY can leave a single save early with its error. The
                    // transaction is then dropped without a commit, and the loop goes on to the
                    // next save.
                    auto saved = [&]() -> std::expected<void, std::string> {
                        auto transaction = TRY(sqlite::Transaction::begin(*connection));
                        auto insert = TRY(connection->prepare("INSERT INTO saves (n, body) VALUES (?, ?)"));
                        // Each body is 3000 times one letter, from a for save 0 to f for save 5.
                        TRY(insert.bind_all(n, std::string(3000, static_cast<char>('a' + n))));
                        TRY(insert.run());
                        return transaction.commit();
                    }();
                    if (saved)
                        answered.push_back(n);
                    else
                        ++failed_saves;
                }
            }
            // The connection was closed at the end of the block above, so the writes it makes on
            // closing belong to the run as well.
            const bool hit = disk.has_failed();
            disk.fail_at(0);

            // The disk works again here, so a failure to open would mean that the earlier fault
            // had damaged the file.
            auto reopened = sqlite::Connection::open(file_);
            ASSERT_TRUE(reopened) << "failing at " << nth << ": " << reopened.error();
            EXPECT_EQ(single_text(*reopened, "PRAGMA integrity_check"), "ok") << "failing at " << nth;
            // Saves that answered an error are not looked up: whether they are there is left open.
            for (int n : answered) {
                auto row = reopened->prepare("SELECT body FROM saves WHERE n = ?");
                ASSERT_TRUE(row);
                ASSERT_TRUE(row->bind_all(n));
                // An error while stepping counts as a lost row, just like no row at all.
                EXPECT_TRUE(row->step().value_or(false))
                    << "save " << n << " was answered but lost, failing at " << nth << (persist ? " and after" : "");
            }
            if (!hit)
                break;  // past the run's last write
        }
    }
    // Shows that the faults did reach the saves; without it, a sweep in which nothing ever failed
    // would pass.
    EXPECT_GT(failed_saves, 0u);
}

// Commits reach the disk however they are made: a power cut right after any
// number of them, whichever of two connections made each, loses none that was
// answered.
TEST_F(SqliteTest, EveryCommitAnsweredSurvivesAPowerCut)
{
    using Write = std::function<std::expected<void, std::string>(sqlite::Connection&, int)>;
    // With no transaction around it, this insert is committed by SQLite as it finishes. The first
    // way below uses the same lambda inside a transaction.
    auto insert = [](sqlite::Connection& connection, int n) -> std::expected<void, std::string> {
        auto statement = TRY(connection.prepare("INSERT INTO saves (n, body) VALUES (?, ?)"));
        TRY(statement.bind_all(n, std::string(2000, 'x')));
        return statement.run();
    };
    // The ways a commit can come about, each with a name for the failure messages. They all insert
    // the row n, so one check at the end fits them all.
    const std::vector<std::pair<std::string, Write>> ways = {
        {"in a transaction",
         [&](sqlite::Connection& connection, int n) -> std::expected<void, std::string> {
             auto transaction = TRY(sqlite::Transaction::begin(connection));
             TRY(insert(connection, n));
             return transaction.commit();
         }},
        {"as a statement of its own", insert},
        {"through execute",
         [](sqlite::Connection& connection, int n) {
             return connection.execute("INSERT INTO saves (n, body) VALUES (" + std::to_string(n) + ", 'x')");
         }},
        {"through execute with other statements",
         [](sqlite::Connection& connection, int n) {
             return connection.execute("BEGIN IMMEDIATE; INSERT INTO saves (n, body) VALUES (" + std::to_string(n) +
                                       ", 'x'); COMMIT;");
         }},
    };
    std::optional<temporary_folder::TemporaryFolder> in_memory;
    if (std::filesystem::is_directory("/dev/shm")) {
        in_memory.emplace("zintra-sqlite", "/dev/shm");
        folder_ = in_memory->path();
    }
    for (const auto& [way, write] : ways) {
        // Four commits give each of the two connections two turns, and the shorter runs put the
        // cut right after each earlier one.
        for (int commits = 1; commits <= 4; ++commits) {
            const auto written = folder_ / "written";
            const auto after_cut = folder_ / "after-cut";
            std::filesystem::remove_all(written);
            std::filesystem::remove_all(after_cut);
            std::filesystem::create_directories(written);
            // Made before the connections are opened, so that it is there for all of their writes,
            // and declared before them, so that it outlives them.
            faulty_disk::FaultyDisk disk;
            std::vector<sqlite::Connection> connections;
            for (int i = 0; i < 2; ++i) {
                auto connection = sqlite::Connection::open(written / "test.sqlite3");
                ASSERT_TRUE(connection) << connection.error();
                connections.push_back(std::move(*connection));
            }
            ASSERT_TRUE(connections[0].execute("CREATE TABLE saves (n INTEGER PRIMARY KEY, body TEXT NOT NULL)"));
            // Even numbers go through the first connection and odd ones through the second.
            for (int n = 0; n < commits; ++n)
                ASSERT_TRUE(write(connections[static_cast<std::size_t>(n % 2)], n)) << way;
            // The cut comes while both connections are open. Closing the last one would checkpoint
            // the log, and that could hide a commit that had not reached the disk.
            disk.cut_power(written, after_cut);
            connections.clear();

            auto reopened = sqlite::Connection::open(after_cut / "test.sqlite3");
            ASSERT_TRUE(reopened) << reopened.error();
            auto count = reopened->prepare("SELECT COUNT(*) FROM saves");
            // Preparing the query fails if the table itself was lost.
            ASSERT_TRUE(count) << "written " << way << ", " << commits << " commits: " << count.error();
            ASSERT_TRUE(count->step().value_or(false));
            // The fallback of -1 matches no number of commits, so a failed read cannot pass.
            EXPECT_EQ(count->integer(0).value_or(-1), commits) << "written " << way << ", " << commits << " commits";
        }
    }
}

// A statement given back to its connection comes out again for the same text
// as if new: unbound, and not the one still in use.
TEST_F(SqliteTest, AStatementUsedAgainHoldsNothingOfItsLastUse)
{
    auto connection = open();
    ASSERT_TRUE(connection.execute("CREATE TABLE t (a INTEGER)"));
    // Reuse goes by the text, so both blocks must prepare exactly the same one.
    constexpr std::string_view insert = "INSERT INTO t VALUES (?1)";
    {
        auto first = connection.prepare(insert);
        ASSERT_TRUE(first->bind_all(1));
        ASSERT_TRUE(first->run());
    }
    {
        auto again = connection.prepare(insert);
        // If the 1 bound earlier were still there, this would add a second 1 and the count of NULL
        // rows would be 0.
        ASSERT_TRUE(again->run());  // nothing bound: NULL
    }
    EXPECT_EQ(single_text(connection, "SELECT COUNT(*) FROM t WHERE a IS NULL"), "1");

    // The same text of two statements is run twice. Looking for 3 checks the second statement,
    // which would be missing if only the start of the text were used again.
    ASSERT_TRUE(connection.execute("INSERT INTO t VALUES (2); INSERT INTO t VALUES (3)"));
    ASSERT_TRUE(connection.execute("INSERT INTO t VALUES (2); INSERT INTO t VALUES (3)"));
    EXPECT_EQ(single_text(connection, "SELECT COUNT(*) FROM t WHERE a = 3"), "2") << "every statement runs each time";

    constexpr std::string_view in_order = "SELECT a FROM t WHERE a IS NOT NULL ORDER BY a";
    // The rows in order are 1, 2, 2, 3, 3; the NULL is filtered out.
    auto outer = connection.prepare(in_order);
    ASSERT_TRUE(*outer->step());
    EXPECT_EQ(*outer->integer(0), 1);
    {
        // The same text is asked for while outer is half-way through it. Sharing one statement
        // would reset outer, and its next row would not be the 2 expected below.
        auto inner = connection.prepare(in_order);
        ASSERT_TRUE(inner->run());
    }
    ASSERT_TRUE(*outer->step());
    EXPECT_EQ(*outer->integer(0), 2) << "the statement in use went on from where it stood";
}

// A read left half-way is ended when its statement is given back: the log can
// be checkpointed in full and started over.
TEST_F(SqliteTest, AStatementGivenBackMidReadHoldsNoRead)
{
    auto connection = open();
    ASSERT_TRUE(connection.execute("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2)"));
    {
        auto reading = connection.prepare("SELECT a FROM t");
        // One of two rows is read, so the statement still holds its read when the block ends.
        ASSERT_TRUE(*reading->step());
    }
    auto other = open();
    // Puts a new commit in the log, so the checkpoint has something to copy.
    ASSERT_TRUE(other.execute("INSERT INTO t VALUES (3)"));
    // TRUNCATE has to wait for readers of the log before it can start it over, so a read left open
    // on the first connection would show here.
    auto checkpoint = other.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
    ASSERT_TRUE(*checkpoint->step());
    // The first column of the answer is SQLite's busy flag, and 0 means the checkpoint ran to its
    // end.
    EXPECT_EQ(*checkpoint->integer(0), 0) << "the checkpoint was kept waiting by a read";
}

// A statement may outlive its connection: it ends after it, cleanly.
TEST_F(SqliteTest, AStatementOutlivingItsConnectionEndsCleanly)
{
    // Declared outside the block so that it is still there when the connection is destroyed.
    std::optional<sqlite::Statement> statement;
    {
        auto connection = open();
        ASSERT_TRUE(connection.execute("CREATE TABLE t (a INTEGER)"));
        statement.emplace(std::move(*connection.prepare("SELECT a FROM t")));
    }
    // Ends the statement at a chosen point after its connection. There is nothing to compare: the
    // test passes if this does not crash.
    statement.reset();
}

}  // namespace
