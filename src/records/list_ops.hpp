#pragma once
// In-place list operations shared by the stores and command bodies: removal by
// key, date and duplicate filters, and grant pruning. Each is one pass that
// compacts the list, keeping the kept entries in their order. Text equality is
// byte for byte; any case folding or trimming is the caller's.
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "records/text.hpp"

namespace records {

// Projects a record to its `id`; the key of most lists.
struct IdOf {
    template <class Record>
    const std::string& operator()(const Record& record) const
    {
        return record.id;
    }
};

// Removes every entry whose key equals `key` (all of them, not only the first).
// Instances: finance goals, transactions, snapshots and accounts by `id`, budgets
// by `name`, exception grants by `process`, daily activity by `date`, and plain
// text lists (`allowedPrograms`) by the entry itself.
template <class Entry, class KeyOf = IdOf>
void remove_by_key(std::vector<Entry>& list, std::string_view key, KeyOf key_of = {})
{
    std::erase_if(list, [&](const Entry& entry) { return std::string_view(std::invoke(key_of, entry)) == key; });
}

// Replaces the first entry whose key equals the new entry's, in its place, or
// appends the entry when none has that key.
template <class Entry, class KeyOf = IdOf>
void replace_first_or_append(std::vector<Entry>& list, Entry entry, KeyOf key_of = {})
{
    const std::string_view key = std::invoke(key_of, entry);
    auto found = std::ranges::find_if(
        list, [&](const Entry& existing) { return std::string_view(std::invoke(key_of, existing)) == key; });
    if (found == list.end())
        list.push_back(std::move(entry));
    else
        *found = std::move(entry);
}

// The entries of `ours` in their order, with each entry that only `theirs`
// has placed after the entry it follows there (first when it leads there).
template <class Entry, class KeyOf = IdOf>
std::vector<Entry> union_in_order(std::vector<Entry> ours, const std::vector<Entry>& theirs, KeyOf key_of = {})
{
    std::unordered_set<std::string> held;
    for (const auto& entry : ours)
        held.emplace(std::invoke(key_of, entry));
    auto after = ours.begin();
    for (const auto& entry : theirs) {
        const std::string key(std::invoke(key_of, entry));
        if (held.insert(key).second)
            after = std::next(ours.insert(after, entry));
        else
            after = std::next(std::ranges::find_if(
                ours, [&](const Entry& mine) { return std::string_view(std::invoke(key_of, mine)) == key; }));
    }
    return ours;
}

inline void remove_by_key(std::vector<std::string>& list, std::string_view key)
{
    remove_by_key(list, key, std::identity{});
}

// Keeps only the entries shaped like a calendar date ("YYYY-MM-DD").
inline void retain_iso_dates(std::vector<std::string>& list)
{
    std::erase_if(list, [](const std::string& entry) { return !has_iso_date_shape(entry); });
}

// Removes every entry equal to the entry kept just before it; callers sort
// first when they want each value once.
inline void dedup_strings(std::vector<std::string>& list)
{
    const auto tail = std::ranges::unique(list);
    list.erase(tail.begin(), tail.end());
}

// Drops each record whose `id` is already in `seen`, recording the ids kept, so
// the first record of each id survives.
template <class Record>
void remove_ids_in_set(std::vector<Record>& list, std::unordered_set<std::string>& seen)
{
    std::erase_if(list, [&](const Record& record) { return !seen.insert(record.id).second; });
}

// Keeps only the runs of one automation.
template <class Run>
void keep_runs_of_automation(std::vector<Run>& runs, std::string_view automation_id)
{
    std::erase_if(runs, [&](const Run& run) { return run.automationId != automation_id; });
}

// Keeps only the grants that end after `now`; a grant ending exactly at `now` is gone.
template <class Grant>
void prune_expired_grants(std::vector<Grant>& grants, std::int64_t now)
{
    std::erase_if(grants, [&](const Grant& grant) { return !(now < grant.expiresAt); });
}

}  // namespace records
