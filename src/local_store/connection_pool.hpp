#pragma once
// The connections to the store files that runs have finished with, kept open
// for the next run of the same file. Closing a file's last connection
// checkpoints the write-ahead log into the file and deletes it, and the next
// open creates the log again and syncs it and its folder: most of what a
// small save costs. A kept connection also keeps its page cache and the
// schema it has checked. Their logs are checkpointed in the background, so
// that no run's commit pays for copying a grown log into the file.
//
// A connection is kept only while nothing else could make it wrong: it is
// handed out again only to the process that opened it (a forked child opens
// its own), only while the path still names the file it opened, and never
// with a transaction left open.
//
// Beside them the pool holds each file's shared writer (shared_writer.hpp),
// under the same conditions.
#include "local_store/shared_writer.hpp"
#include "sqlite/background_checkpoints.hpp"
#include "sqlite/connection.hpp"

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace local_store {

// Which file a path named when it was opened: replaced files differ.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

class ConnectionPool;

// A connection of one run, given back to its pool when the run ends.
class PooledConnection {
public:
    PooledConnection(PooledConnection&&) noexcept = default;
    PooledConnection& operator=(PooledConnection&& other) noexcept;
    PooledConnection(const PooledConnection&) = delete;
    PooledConnection& operator=(const PooledConnection&) = delete;
    ~PooledConnection();

    sqlite::Connection& connection() { return connection_; }

private:
    friend class ConnectionPool;
    PooledConnection(std::shared_ptr<ConnectionPool> pool, std::string file, FileIdentity identity,
                     sqlite::Connection connection)
        : pool_(std::move(pool))
        , file_(std::move(file))
        , identity_(identity)
        , connection_(std::move(connection))
    {
    }
    void give_back();

    std::shared_ptr<ConnectionPool> pool_;
    std::string file_;
    FileIdentity identity_;
    sqlite::Connection connection_;
};

class ConnectionPool : public std::enable_shared_from_this<ConnectionPool> {
public:
    // Idle connections kept per file: about as many as runs of one file overlap.
    static constexpr std::size_t kept_per_file = 8;

    using Opener = std::function<std::expected<sqlite::Connection, std::string>()>;

    // An idle connection to `file` when one is kept, else one `open` makes.
    std::expected<PooledConnection, std::string> take(const std::filesystem::path& file, const Opener& open);

    // The writer of `file` in this process, opened by `open` the first time.
    std::expected<std::shared_ptr<SharedWriter>, std::string> writer(const std::filesystem::path& file,
                                                                     const Opener& open);

    // The number of idle connections kept for `file`.
    std::size_t idle(const std::filesystem::path& file);

private:
    friend class PooledConnection;
    struct Idle {
        FileIdentity identity;
        pid_t owner;
        sqlite::Connection connection;
    };
    struct Writer {
        FileIdentity identity;
        std::shared_ptr<SharedWriter> writer;
    };
    void keep(const std::string& file, FileIdentity identity, sqlite::Connection connection);

    std::mutex mutex_;
    std::map<std::string, std::vector<Idle>, std::less<>> idle_;
    std::map<std::string, Writer, std::less<>> writers_;  // by file and process
    // Declared last, so that its thread is stopped before the connections close.
    sqlite::BackgroundCheckpoints checkpoints_;
};

}  // namespace local_store
