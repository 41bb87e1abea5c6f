#pragma once
// Combining a collection's local records, the server's records and the local
// tombstones for a list that is shown. Records are any type with `id` (text)
// and `updatedAt` (epoch milliseconds). Filtering a list by the tombstones is
// records::drop_tombstoned (records/conversions.hpp), which shares the rule of
// is_tombstoned below.
#include "local_store/object_rows.hpp"
#include "local_store/user_store.hpp"
#include "sync_engine/switch.hpp"

#include <algorithm>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sync_engine {

using Tombstones = std::vector<local_store::Tombstone>;

// Each id once; where both sides hold an id, the local copy takes its place
// when `local_wins(local, remote)`. The order of the result is unspecified:
// callers that show it sort it.
template <class Record, class LocalWins>
std::vector<Record> merge_local_and_remote_by(std::vector<Record> local, std::vector<Record> remote,
                                              LocalWins local_wins)
{
    std::unordered_map<std::string, Record> by_id;
    by_id.reserve(local.size() + remote.size());
    for (auto& record : remote)
        by_id.insert_or_assign(record.id, std::move(record));
    for (auto& record : local) {
        auto held = by_id.find(record.id);
        if (held == by_id.end()) {
            by_id.emplace(record.id, std::move(record));
            continue;
        }
        if (local_wins(record, held->second))
            held->second = std::move(record);
    }
    std::vector<Record> merged;
    merged.reserve(by_id.size());
    for (auto& [id, record] : by_id)
        merged.push_back(std::move(record));
    return merged;
}

// The later `updatedAt` wins, and equal stamps keep the local copy unless
// `strict`, which keeps the remote one.
template <class Record>
std::vector<Record> merge_local_and_remote(std::vector<Record> local, std::vector<Record> remote, bool strict)
{
    return merge_local_and_remote_by(
        std::move(local), std::move(remote), [strict](const Record& mine, const Record& theirs) {
            return strict ? mine.updatedAt > theirs.updatedAt : mine.updatedAt >= theirs.updatedAt;
        });
}

// The updated-at of the first tombstone of the id, if any.
inline const local_store::Tombstone* find_tombstone(const Tombstones& tombstones, std::string_view id)
{
    auto found = std::ranges::find_if(tombstones, [&](const auto& tombstone) { return tombstone.object_id == id; });
    return found == tombstones.end() ? nullptr : &*found;
}

// A record deleted locally at or after its last change.
template <class Record>
bool is_tombstoned(const Record& record, const Tombstones& tombstones)
{
    const auto* tombstone = find_tombstone(tombstones, record.id);
    return tombstone && tombstone->updated_at >= record.updatedAt;
}

// Queues the delete again for every server record that a local tombstone
// shadows, so that the legacy delete queue removes it from the server once more.
// The first failure stops it; the entries queued before it stay queued.
template <class Record>
std::expected<void, std::string> requeue_tombstoned_deletes(local_store::UserStore& store, std::string_view collection,
                                                            const Tombstones& tombstones,
                                                            const std::vector<Record>& records)
{
    if (tombstones.empty() || records.empty())
        return {};
    for (const auto& record : records) {
        if (!is_tombstoned(record, tombstones))
            continue;
        if (auto queued = queue_pending_delete(store, collection, record.id); !queued)
            return queued;
    }
    return {};
}

}  // namespace sync_engine
