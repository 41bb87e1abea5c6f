/*
 * Maps token hashes to the principal they were found to stand for, each until its own end time.
 * One mutex guards the map, and find hands out a copy, so a result stays usable after its entry
 * has gone.
 */
#include "server/auth/token_cache.hpp"

#include <algorithm>

namespace server_auth {

std::optional<Principal> TokenCache::find(const std::string& hash, std::int64_t now)
{
    std::lock_guard lock(mutex_);
    auto found = entries_.find(hash);
    if (found == entries_.end())
        return std::nullopt;
    // Expired entries go when they are asked for; the others stay until keep finds the map full.
    if (found->second.until <= now) {
        entries_.erase(found);
        return std::nullopt;
    }
    return found->second.principal;
}

void TokenCache::keep(const std::string& hash, const Principal& principal, std::int64_t valid_until, std::int64_t now)
{
    std::lock_guard lock(mutex_);
    if (entries_.size() >= max_entries)
        std::erase_if(entries_, [now](const auto& entry) { return entry.second.until <= now; });
    if (entries_.size() >= max_entries)
        entries_.clear();  // a flood of distinct tokens costs reads, never memory
    // The earlier end wins: at now 1,000,000, a token valid until 1,010,000 is kept until then,
    // not until 1,030,000.
    entries_[hash] = Entry{principal, std::min(valid_until, now + lifetime_ms)};
}

void TokenCache::forget_session(const std::string& session_id)
{
    std::lock_guard lock(mutex_);
    // The map is keyed by token, so ending a session walks through all entries; a session may have
    // several.
    std::erase_if(entries_, [&](const auto& entry) { return entry.second.principal.session_id == session_id; });
}

}  // namespace server_auth
