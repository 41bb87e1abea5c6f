#pragma once
// Commits made durable outside SQLite's write lock. A connection commits
// without waiting for the disk (synchronous = NORMAL in WAL mode: the log is
// written at each commit, synced only around checkpoints), and the call that
// committed then syncs the log itself before it returns. So a commit is on
// disk before its caller learns of it, as with synchronous = FULL, but the
// next writer need not wait for this one's sync, and syncs running at the same
// time are joined by the kernel instead of queueing behind the write lock.
// Readers may see a commit while its sync still runs.
#include <expected>
#include <string>

struct sqlite3;

namespace sqlite {

class DurableCommits {
public:
    // Notes every commit of `db` from now on; this object must outlive the
    // connection or stop watching first.
    void watch(sqlite3* db);
    // After a call on `db`: when the call committed, syncs the write-ahead
    // log, failing when the disk does.
    std::expected<void, std::string> settle(sqlite3* db)
    {
        if (!committed_)
            return {};
        return settle_commit(db);
    }

private:
    std::expected<void, std::string> settle_commit(sqlite3* db);

    bool committed_ = false;
};

class Connection;

// A descriptor of its own on a connection's write-ahead log, through which a
// thread makes the commits written so far durable while the connection goes
// on with the next on another thread: for connections opened with
// CommitSync::by_the_caller. Outside WAL mode it has nothing to do, SQLite
// having synced each commit itself.
class LogSync {
public:
    static std::expected<LogSync, std::string> open(Connection& connection);

    LogSync(LogSync&& other) noexcept;
    LogSync& operator=(LogSync&&) = delete;
    LogSync(const LogSync&) = delete;
    LogSync& operator=(const LogSync&) = delete;
    ~LogSync();

    // Syncs the log, failing when the disk does.
    std::expected<void, std::string> sync() const;

private:
    explicit LogSync(int descriptor)
        : descriptor_(descriptor)
    {
    }
    int descriptor_;  // -1: nothing to sync
};

}  // namespace sqlite
