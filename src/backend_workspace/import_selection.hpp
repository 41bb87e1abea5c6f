#pragma once
// Which local records a collection's one-time import still has to upload: those
// the server does not hold, or holds only in an older version. Each record type
// supplies a policy:
//
//   struct TaskImportPolicy {
//       using Record = records::Task;
//       static constexpr TieRule tie = TieRule::equal_drops;
//       static std::string_view id(const Record&);
//       static std::int64_t updated_at(const Record&);
//       static bool may_import(const Record&);           // e.g. no share held
//       static std::size_t message_count(const Record&); // only for messages_break_tie
//   };
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace backend_workspace {

enum class TieRule {
    equal_keeps,         // equal stamps upload the local record
    equal_drops,         // equal stamps leave it out
    messages_break_tie,  // equal stamps: the copy with more messages wins, a draw keeps the local one
};

template <class Policy>
bool superseded_by(const typename Policy::Record& local, const typename Policy::Record& remote) {
    auto mine = Policy::updated_at(local);
    auto theirs = Policy::updated_at(remote);
    if constexpr (Policy::tie == TieRule::equal_keeps) {
        return theirs > mine;
    } else if constexpr (Policy::tie == TieRule::equal_drops) {
        return theirs >= mine;
    } else {
        return theirs > mine || (theirs == mine && Policy::message_count(remote) > Policy::message_count(local));
    }
}

// The selected records as (object id, record), in the local list's order. Only
// the first remote record with a given id is compared.
template <class Policy>
std::vector<std::pair<std::string, typename Policy::Record>>
select_records_to_import(std::vector<typename Policy::Record> local, const std::vector<typename Policy::Record>& remote) {
    std::vector<std::pair<std::string, typename Policy::Record>> selected;
    for (auto& record : local) {
        if (!Policy::may_import(record)) continue;
        const typename Policy::Record* server_copy = nullptr;
        for (const auto& candidate : remote) {
            if (Policy::id(candidate) == Policy::id(record)) {
                server_copy = &candidate;
                break;
            }
        }
        if (server_copy && superseded_by<Policy>(record, *server_copy)) continue;
        std::string id(Policy::id(record));
        selected.emplace_back(std::move(id), std::move(record));
    }
    return selected;
}

}  // namespace backend_workspace
