#pragma once
// The one connection through which this process writes a store file, and the
// turns its runs take on it. A run's write transaction (write_transaction.hpp)
// is a savepoint inside a transaction of this connection; when other runs are
// already waiting for a turn as one ends while the log is still being synced
// for an earlier commit, the transaction stays open for them and the last of
// them commits it: runs that write at the same time share one
// commit and one sync of the log, and pages they all touch (the index leaves,
// the collection's change count) are written to the log once. Each run still
// learns of its write only once the commit holding it is durable, and a run
// that rolls back takes only its own savepoint with it.
//
// The log is synced after the turn is given up, so that the next batch's
// turns run while this one's sync does.
//
// A single writer also keeps its page cache: a connection's cache is dropped
// whenever another connection has written, so runs writing through their own
// connections read most of the pages they write again.
//
// Nothing that may wait on another run belongs in a turn: a run waiting for
// its commit may hold locks of its own (UserStore::lock_sync refuses to be
// taken inside a write), and its commit waits for every turn of its batch.
#include "sqlite/connection.hpp"
#include "sqlite/durable_commits.hpp"

#include <condition_variable>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace local_store {

class SharedWriter {
public:
    // Runs sharing one commit at most: a batch holds the file's write lock
    // from its first turn to its commit, so other processes wait for all of it.
    static constexpr std::size_t max_turns_per_commit = 32;

    // `connection` commits without syncing (sqlite::CommitSync::by_the_caller);
    // `log` syncs its commits.
    SharedWriter(sqlite::Connection connection, sqlite::LogSync log)
        : connection_(std::move(connection))
        , log_(std::move(log))
    {
    }

    // Waits for the turn (as long as SQLite waits for its write lock) and
    // opens a transaction when none is open. On success the caller has the
    // connection to itself until end_turn.
    std::expected<void, std::string> begin_turn();

    // How many runs wait for the turn now.
    std::size_t runs_waiting();

    // The connection, for the holder of the turn only.
    sqlite::Connection& connection() { return connection_; }

    // Ends the turn. When `kept`, what the turn wrote is to be committed and
    // this returns once the commit holding it is durable, or failed; otherwise
    // the caller has already rolled its savepoint back and this returns at once.
    std::expected<void, std::string> end_turn(bool kept);

    // For tests: `hook` runs on the committing thread before each sync of
    // the log, after the turn is given up, so that a test can hold a sync
    // as a slow disk would. An empty hook removes it.
    void before_each_sync(std::function<void()> hook);

private:
    struct Batch {
        bool done = false;
        std::expected<void, std::string> outcome;
        std::size_t turns = 0;
    };

    // Commits the open transaction, under the turn.
    std::expected<void, std::string> commit();
    // Commits, gives up the turn and syncs the log.
    std::expected<void, std::string> commit_and_sync();
    void publish(Batch& batch, std::expected<void, std::string> outcome);

    sqlite::Connection connection_;
    sqlite::LogSync log_;
    std::mutex state_;  // guards what follows
    std::condition_variable turn_free_;
    std::condition_variable committed_;
    bool turn_taken_ = false;
    std::size_t waiting_ = 0;  // runs waiting for the turn
    std::size_t syncs_running_ = 0;  // of committed batches, not yet done
    std::function<void()> before_each_sync_;
    std::shared_ptr<Batch> open_;  // the batch whose transaction is open
};

}  // namespace local_store
