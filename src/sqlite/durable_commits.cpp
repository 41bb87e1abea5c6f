#include "sqlite/durable_commits.hpp"

#include <sqlite3.h>

namespace sqlite {

void DurableCommits::watch(sqlite3* db)
{
    sqlite3_commit_hook(
        db,
        [](void* self) {
            static_cast<DurableCommits*>(self)->committed_ = true;
            return 0;
        },
        this);
}

std::expected<void, std::string> DurableCommits::settle_commit(sqlite3* db)
{
    committed_ = false;
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log || !log->pMethods)
        return std::unexpected(std::string("the write-ahead log is not open to be synced"));
    if (int rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL); rc != SQLITE_OK)
        return std::unexpected(std::string(sqlite3_errstr(rc)));
    return {};
}

}  // namespace sqlite
