// Runs writing one store file at once take turns on its shared writer and
// share commits: what each run is told of its write must be what the file
// holds, whichever runs shared its commit and however they ended.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "local_store/object_writer.hpp"
#include "local_store/shared_writer.hpp"
#include "local_store/user_store.hpp"
#include "local_store/write_transaction.hpp"
#include "result/try.hpp"
#include "store_fixture.hpp"

namespace {

using namespace local_store;
using store_test::Memo;
using store_test::MemoPolicy;
using store_test::StoreTest;

// How a write ends: committed; given up (its transaction dropped); or
// committed with a row the commit itself refuses, so that the whole commit fails.
enum class Ending { commit, give_up, fail_the_commit };

// A latch a run's write waits on while it holds its turn.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void wait()
    {
        std::unique_lock lock(mutex);
        opened.wait(lock, [&] { return open; });
    }
    // False when it did not open within `patience`: a run that never comes.
    bool wait_for(std::chrono::seconds patience)
    {
        std::unique_lock lock(mutex);
        return opened.wait_for(lock, patience, [&] { return open; });
    }
    void let_through()
    {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
};

class WriteTransactionTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // A row the commit refuses: its parent is checked only when the
        // transaction commits, after every turn of it has been released.
        execute("CREATE TABLE parents (id INTEGER PRIMARY KEY);"
                "CREATE TABLE children (parent INTEGER REFERENCES parents (id) DEFERRABLE INITIALLY DEFERRED)");
    }

    std::shared_ptr<SharedWriter> writer()
    {
        return must(context().connections->writer(store_file(), [&] {
            return open_local_store(context(), must(read_user_id(context())), sqlite::CommitSync::by_the_caller);
        }));
    }

    // Waits until `count` runs wait for the writer's turn.
    void wait_for_runs_waiting(std::size_t count)
    {
        auto shared = writer();
        while (shared->runs_waiting() < count)
            std::this_thread::yield();
    }

    // A memo written in a write transaction of its own, ended as `ending` says.
    static std::expected<void, std::string> write_memo(UserStore& store, const std::string& id, Ending ending)
    {
        auto write = TRY(WriteTransaction::begin(store));
        TRY(put_object<MemoPolicy>(store, "memos", id, Memo{id, "text of " + id, 1}));
        if (ending == Ending::give_up)
            return std::unexpected(std::string("given up"));
        if (ending == Ending::fail_the_commit)
            TRY(write.connection().execute("INSERT INTO children (parent) VALUES (404)"));
        return write.commit();
    }

    // A run that writes the memo `id` and holds its turn, telling `in_turn`
    // once it does, until `may_end` opens; `before_commit` and `answered` run
    // around its commit.
    std::thread run_holding_its_turn(
        const std::string& id, Gate& in_turn, Gate& may_end, std::expected<void, std::string>& answer,
        std::function<void()> before_commit = [] {}, std::function<void()> answered = [] {})
    {
        return std::thread([=, this, &in_turn, &may_end, &answer] {
            auto store = must(UserStore::open(context()));
            auto write = must(WriteTransaction::begin(store));
            ASSERT_TRUE(put_object<MemoPolicy>(store, "memos", id, Memo{id, "text of " + id, 1}));
            in_turn.let_through();
            may_end.wait();
            before_commit();
            answer = write.commit();
            answered();
        });
    }

    // A sync of the log held as a slow disk holds it: the memo "held" is
    // written and committed alone, and its sync waits until `release`.
    // Only the first sync after it is made is held.
    class HeldSync {
    public:
        explicit HeldSync(WriteTransactionTest& test)
            : writer_(test.writer())
        {
            writer_->before_each_sync([this] {
                if (!used_.exchange(true)) {
                    entered_.let_through();
                    may_sync_.wait();
                }
            });
            run_ = std::thread([&test, this] {
                auto store = must(UserStore::open(test.context()));
                answer_ = write_memo(store, "held", Ending::commit);
            });
            entered_.wait();
        }
        ~HeldSync() { release(); }
        // Lets the held sync go and waits for its write's answer.
        std::expected<void, std::string> release()
        {
            if (run_.joinable()) {
                may_sync_.let_through();
                run_.join();
                writer_->before_each_sync({});
            }
            return answer_;
        }

    private:
        std::shared_ptr<SharedWriter> writer_;
        std::atomic<bool> used_{false};
        Gate entered_, may_sync_;
        std::thread run_;
        std::expected<void, std::string> answer_;
    };

    // The memos a connection of its own finds in the file.
    std::set<std::string> memos_in_file()
    {
        auto db = must(sqlite::Connection::open(store_file()));
        auto statement = must(db.prepare("SELECT object_id FROM sync_objects WHERE collection = 'memos'"));
        std::set<std::string> ids;
        while (must(statement.step()))
            ids.insert(std::string(must(statement.text_view(0))));
        return ids;
    }
};

TEST_F(WriteTransactionTest, EveryWriteAnsweredIsInTheFileAndNoneRefusedOrGivenUpIs)
{
    // Threads write at once, each ending its writes at random; commits are
    // shared by whichever turns meet, so a failing commit takes down the
    // writes that shared it and no other.
    constexpr int threads = 12;
    constexpr int writes_each = 40;
    std::mutex mutex;
    std::set<std::string> answered_stored;
    std::set<std::string> answered_not_stored;
    std::vector<std::thread> running;
    for (int thread = 0; thread < threads; ++thread)
        running.emplace_back([&, thread] {
            std::mt19937 random(static_cast<unsigned>(thread) * 7919u);
            for (int index = 0; index < writes_each; ++index) {
                auto store = UserStore::open(context());
                ASSERT_TRUE(store) << store.error();
                const int draw = static_cast<int>(random() % 20);
                const Ending ending = draw < 14   ? Ending::commit
                                      : draw < 18 ? Ending::give_up
                                                  : Ending::fail_the_commit;
                const std::string id = "m" + std::to_string(thread) + "-" + std::to_string(index);
                auto written = write_memo(*store, id, ending);
                std::lock_guard lock(mutex);
                (written ? answered_stored : answered_not_stored).insert(id);
                if (ending != Ending::commit) {
                    EXPECT_FALSE(written) << id << " was answered as stored";
                }
            }
        });
    for (auto& each : running)
        each.join();
    const auto stored = memos_in_file();
    EXPECT_EQ(stored, answered_stored);
    for (const auto& id : answered_not_stored)
        EXPECT_FALSE(stored.contains(id)) << id << " is stored although its write was answered with an error";
    EXPECT_EQ(answered_stored.size() + answered_not_stored.size(), std::size_t{threads * writes_each});
}

TEST_F(WriteTransactionTest, RunsWaitingAsATurnEndsJoinItsCommitAndNoneIsAnsweredBeforeTheLast)
{
    // While an earlier commit's sync runs, the first run holds its turn until
    // two more wait for theirs: the three share one commit, so the first
    // learns of its write only once the last turn has ended, and then every
    // write is in the file.
    HeldSync held(*this);
    Gate first_in_turn, first_may_commit, third_in_turn, third_may_end;
    std::atomic<bool> first_answered{false}, third_ended{false};
    std::expected<void, std::string> first_answer, second_answer, third_answer;
    auto first = run_holding_its_turn(
        "first", first_in_turn, first_may_commit, first_answer, [] {},
        [&] {
            first_answered = true;
            EXPECT_TRUE(third_ended) << "the first write was answered before the commit it shares";
        });
    first_in_turn.wait();
    std::thread second([&] {
        auto store = must(UserStore::open(context()));
        second_answer = write_memo(store, "second", Ending::commit);
    });
    auto third = run_holding_its_turn("third", third_in_turn, third_may_end, third_answer, [&] { third_ended = true; });
    wait_for_runs_waiting(2);
    first_may_commit.let_through();
    // The first turn was handed on (the second's may come before the third's or after).
    third_in_turn.wait();
    EXPECT_FALSE(first_answered) << "answered while a turn of its commit still runs";
    third_may_end.let_through();
    for (auto* each : {&first, &second, &third})
        each->join();
    EXPECT_TRUE(first_answer) << first_answer.error();
    EXPECT_TRUE(second_answer) << second_answer.error();
    EXPECT_TRUE(third_answer) << third_answer.error();
    auto held_answer = held.release();
    EXPECT_TRUE(held_answer) << held_answer.error();
    EXPECT_EQ(memos_in_file(), (std::set<std::string>{"held", "first", "second", "third"}));
}

TEST_F(WriteTransactionTest, WithNoSyncRunningATurnCommitsAtOnceThoughRunsWait)
{
    // The first run ends its turn while the second waits for one and no sync
    // runs: the first commits alone and is answered while the second still
    // holds the turn it took next, instead of waiting for it (and for every
    // run behind it) to share a commit.
    Gate first_in_turn, first_may_commit, first_answered, second_in_turn, second_may_end;
    std::expected<void, std::string> first_answer, second_answer;
    auto first = run_holding_its_turn(
        "first", first_in_turn, first_may_commit, first_answer, [] {}, [&] { first_answered.let_through(); });
    first_in_turn.wait();
    auto second = run_holding_its_turn("second", second_in_turn, second_may_end, second_answer);
    wait_for_runs_waiting(1);
    first_may_commit.let_through();
    second_in_turn.wait();
    EXPECT_TRUE(first_answered.wait_for(std::chrono::seconds(60)))
        << "the first write waited for the turn handed on to the second";
    second_may_end.let_through();
    for (auto* each : {&first, &second})
        each->join();
    EXPECT_TRUE(first_answer) << first_answer.error();
    EXPECT_TRUE(second_answer) << second_answer.error();
    EXPECT_EQ(memos_in_file(), (std::set<std::string>{"first", "second"}));
}

TEST_F(WriteTransactionTest, OneCommitSharedByRunsEndingEachWay)
{
    // Three runs share one commit, made while an earlier one's sync runs:
    // the first keeps its write, the second ends as the case says, the third
    // keeps its write.
    struct Case {
        Ending second;
        std::set<std::string> stored;
        bool others_answered_stored;
    };
    const Case cases[] = {
        {Ending::commit, {"held", "first", "second", "third"}, true},
        {Ending::give_up, {"held", "first", "third"}, true},
        {Ending::fail_the_commit, {"held"}, false},
    };
    int round = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(round);
        execute("DELETE FROM sync_objects; DELETE FROM sync_outbox");
        HeldSync held(*this);
        Gate first_in_turn, first_may_commit;
        std::expected<void, std::string> first_answer, second_answer, third_answer;
        auto first = run_holding_its_turn("first", first_in_turn, first_may_commit, first_answer);
        first_in_turn.wait();
        std::thread second([&] {
            auto store = must(UserStore::open(context()));
            second_answer = write_memo(store, "second", each.second);
        });
        wait_for_runs_waiting(1);
        std::thread third([&] {
            auto store = must(UserStore::open(context()));
            third_answer = write_memo(store, "third", Ending::commit);
        });
        wait_for_runs_waiting(2);
        first_may_commit.let_through();
        for (auto* thread : {&first, &second, &third})
            thread->join();
        EXPECT_TRUE(held.release());
        EXPECT_EQ(memos_in_file(), each.stored);
        EXPECT_EQ(first_answer.has_value(), each.others_answered_stored);
        EXPECT_EQ(third_answer.has_value(), each.others_answered_stored);
        EXPECT_EQ(second_answer.has_value(), each.second == Ending::commit);
        if (!each.others_answered_stored) {
            EXPECT_NE(first_answer.error().find("FOREIGN KEY"), std::string::npos) << first_answer.error();
        }
        ++round;
    }
}

TEST_F(WriteTransactionTest, AWriteInsideATransactionOfTheRunsOwnConnectionIsRefused)
{
    // The run's own connection would hold the write lock the writer waits for.
    auto store = must(UserStore::open(context()));
    ASSERT_TRUE(store.connection().execute("BEGIN IMMEDIATE"));
    auto write = WriteTransaction::begin(store);
    ASSERT_FALSE(write);
    EXPECT_NE(write.error().find("inside a transaction of the run's own connection"), std::string::npos);
    ASSERT_TRUE(store.connection().execute("ROLLBACK"));
}

TEST_F(WriteTransactionTest, AStoreLockTakenInsideAWriteEndsTheProgram)
{
    // A run waiting for its commit may hold that lock: inside a turn, waiting
    // for it could wait for ever.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the store's checkpoints run on a thread
    auto take_lock_inside_a_write = [&] {
        auto store = must(UserStore::open(context()));
        auto write = must(WriteTransaction::begin(store));
        auto lock = store.lock_sync("memos");
    };
    EXPECT_DEATH(take_lock_inside_a_write(), "a store lock was taken inside a write transaction");
}

}  // namespace
