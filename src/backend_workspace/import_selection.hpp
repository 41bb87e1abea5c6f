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
//
// The comparison itself is the record layer's `filter_not_superseded`; this
// header only adapts a collection policy to it and pairs each record with its id.
#include <string>
#include <utility>
#include <vector>

#include "records/conversions.hpp"

namespace backend_workspace {

using TieRule = records::TieRule;

// A collection policy seen as an import rule of the record layer.
template <class Policy>
struct PolicyImportRule {
    using Record = typename Policy::Record;

    static std::string_view id(const Record& record) { return Policy::id(record); }
    static bool passes_entry_checks(const Record& record) { return Policy::may_import(record); }
    static bool keeps(const Record& local, const Record& server)
    {
        return records::local_copy_kept<Policy::tie>(Policy::updated_at(local), Policy::updated_at(server), [&] {
            if constexpr (Policy::tie == TieRule::messages_break_tie)
                return Policy::message_count(server) > Policy::message_count(local);
            else
                return false;
        });
    }
};

// The selected records as (object id, record), in the local list's order. Only
// the first remote record with a given id is compared.
template <class Policy>
std::vector<std::pair<std::string, typename Policy::Record>>
select_records_to_import(std::vector<typename Policy::Record> local, const std::vector<typename Policy::Record>& remote)
{
    auto kept =
        records::filter_not_superseded<typename Policy::Record, PolicyImportRule<Policy>>(std::move(local), remote);
    std::vector<std::pair<std::string, typename Policy::Record>> selected;
    selected.reserve(kept.size());
    for (auto& record : kept) {
        std::string id(Policy::id(record));
        selected.emplace_back(std::move(id), std::move(record));
    }
    return selected;
}

}  // namespace backend_workspace
