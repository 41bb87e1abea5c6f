/*
 * Two ways to sync the write-ahead log outside the commit. DurableCommits notes a commit through a
 * hook and syncs through SQLite's own log file once the call is over; LogSync does it through a
 * separate descriptor.
 */
#include "sqlite/durable_commits.hpp"

#include "sqlite/connection.hpp"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace sqlite {

void DurableCommits::watch(sqlite3* db)
{
    sqlite3_commit_hook(
        db,
        [](void* self) {
            static_cast<DurableCommits*>(self)->committed_ = true;
            // Zero lets the commit go on; any other value would turn it into a rollback.
            return 0;
        },
        this);
}

std::expected<void, std::string> DurableCommits::settle_commit(sqlite3* db)
{
    // Cleared before the sync, so a failure is reported by this call and not again by a later one
    // that committed nothing.
    committed_ = false;
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log || !log->pMethods)
        return std::unexpected(std::string("the write-ahead log is not open to be synced"));
    if (int rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL); rc != SQLITE_OK)
        return std::unexpected(std::string(sqlite3_errstr(rc)));
    return {};
}

std::expected<LogSync, std::string> LogSync::open(Connection& connection)
{
    if (!connection.in_wal_mode())
        return LogSync(-1);
    // The log is there from the connection's first read on, and stays while it is open.
    const char* log = sqlite3_filename_wal(sqlite3_db_filename(connection.handle(), "main"));
    // Reading rights are enough, since fdatasync flushes the file's data whichever descriptor
    // wrote it.
    int descriptor = ::open(log, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::unexpected(std::string("the write-ahead log could not be opened to be synced: ") +
                               std::strerror(errno));
    return LogSync(descriptor);
}

// The source is left with -1, so the descriptor is closed once.
LogSync::LogSync(LogSync&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1))
{
}

LogSync::~LogSync()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::expected<void, std::string> LogSync::sync() const
{
    if (descriptor_ >= 0 && ::fdatasync(descriptor_) != 0)
        return std::unexpected(std::string("the write-ahead log could not be synced: ") + std::strerror(errno));
    return {};
}

}  // namespace sqlite
