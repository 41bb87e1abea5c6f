#pragma once
// A number a test asks a store's database file for directly, past the store's
// own interface: how many outbox rows, how many dirty rows.
#include <sqlite3.h>

#include <filesystem>

namespace store_runs {

// The first column of the first row of `sql`; -1 when there is none.
inline long count_in(const std::filesystem::path& database, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(database.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    long result = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

}  // namespace store_runs
