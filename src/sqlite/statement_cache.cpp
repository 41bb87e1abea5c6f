/*
 * Lends prepared statements out by SQL text: entry() finds the slot for a text, take() pops an
 * idle statement, and give_back() keeps it again or finalizes it. A lent statement is in no list,
 * so close() does not finalize it.
 */
#include "sqlite/statement_cache.hpp"

#include <sqlite3.h>

namespace sqlite {

StatementCache::~StatementCache() { close(); }

StatementCache::Entry* StatementCache::entry(std::string_view sql)
{
    if (!open_)
        return nullptr;
    if (auto found = entries_.find(sql); found != entries_.end())
        return &found->second;
    // Nothing is evicted: with 128 texts kept, a new one gets nullptr, and give_back() finalizes
    // its statement.
    if (entries_.size() >= text_limit)
        return nullptr;
    return &entries_.try_emplace(std::string(sql)).first->second;
}

sqlite3_stmt* StatementCache::take(Entry* entry)
{
    if (!entry || entry->idle.empty())
        return nullptr;
    sqlite3_stmt* statement = entry->idle.back();
    entry->idle.pop_back();
    return statement;
}

void StatementCache::give_back(Entry* entry, sqlite3_stmt* statement)
{
    if (!statement)
        return;
    // open_ comes first because close() destroys the entries, after which a borrower's pointer
    // must not be read.
    if (!open_ || !entry || entry->idle.size() >= idle_limit) {
        sqlite3_finalize(statement);
        return;
    }
    // Reset ends any read the statement left open; the bindings go, so that no
    // later use runs with this one's values.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    entry->idle.push_back(statement);
}

void StatementCache::close()
{
    open_ = false;
    for (auto& [text, entry] : entries_)
        for (sqlite3_stmt* statement : entry.idle)
            sqlite3_finalize(statement);
    entries_.clear();
}

}  // namespace sqlite
