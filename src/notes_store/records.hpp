#pragma once
// The notes collection as the store knows it.
#include "local_store/declared_record_policy.hpp"
#include "records/collections.hpp"
#include "records/note.hpp"

#include <string_view>

namespace notes_store {

inline constexpr std::string_view notes_collection = records::collection_name<records::Note>;
inline constexpr std::string_view notes_json_marker = "migration.notes_json.v1";

using NotePolicy = local_store::DeclaredRecordPolicy<records::Note, local_store::synced_envelope_depth>;

}  // namespace notes_store
