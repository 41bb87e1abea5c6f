#pragma once
// One SQLite connection, owned. Opened in WAL mode with foreign keys on and a
// 5 s busy timeout, so that connections of other threads and processes wait
// for each other instead of failing at once.
#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace sqlite {

class Statement;
struct ConnectionState;

// How a connection's commits reach the disk. Either way a call that committed
// returns only once the commit is durable.
enum class CommitSync {
    // The call syncs the log after the commit has let go of the write lock
    // (durable_commits.hpp): for connections used through Statement and
    // execute alone.
    after_the_lock,
    // SQLite syncs inside the commit (synchronous = FULL): for a connection
    // whose handle() runs statements of its own.
    inside_the_commit,
    // In WAL mode nothing syncs the commit: the caller makes it durable
    // through a LogSync (durable_commits.hpp), so that several commits can
    // share one sync. In any other mode SQLite syncs inside the commit.
    by_the_caller,
};

// Takes over a connection's checkpoints of its write-ahead log, so that no
// commit pays for copying the log into the file and syncing it: told the
// file's name and the log's length in pages after each commit that leaves it
// at `threshold` pages or more.
class CheckpointHandoff {
public:
    static constexpr int threshold = 1000;  // SQLite's own
    virtual void log_grew(const char* file, int pages) = 0;

protected:
    ~CheckpointHandoff() = default;
};

class Connection {
public:
    static constexpr std::chrono::milliseconds busy_timeout{5000};

    // Opens (creating when missing) the file read-write with extended result codes.
    static std::expected<Connection, std::string> open(const std::filesystem::path& file,
                                                       CommitSync sync = CommitSync::after_the_lock);
    // The same, failing when the file is not there.
    static std::expected<Connection, std::string> open_existing(const std::filesystem::path& file);

    // Hands this connection's checkpoints to `handoff`, which must outlive it.
    void hand_off_checkpoints(CheckpointHandoff& handoff);
    // Copies what it can of the write-ahead log into the file without waiting
    // for readers or writers.
    std::expected<void, std::string> checkpoint();

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // Runs one or more statements that bind nothing and return no rows needed.
    std::expected<void, std::string> execute(std::string_view sql);

    // A statement for the first SQL statement of `sql`. The connection keeps a
    // statement given back for the next prepare of the same text, so that a run
    // of the same few statements parses each once.
    std::expected<Statement, std::string> prepare(std::string_view sql);

    // True while a transaction is open on this connection.
    bool in_transaction() const;

    // True when the connection runs in WAL mode.
    bool in_wal_mode() const { return wal_; }

    // The connection's latest error message.
    std::string last_error() const;

    sqlite3* handle() const { return db_; }

private:
    static std::expected<Connection, std::string> open_with(const std::filesystem::path& file, int create,
                                                            CommitSync sync);
    explicit Connection(sqlite3* db);
    void close();

    sqlite3* db_ = nullptr;
    bool wal_ = false;
    std::shared_ptr<ConnectionState> state_;  // shared with the statements out of it
};

}  // namespace sqlite
