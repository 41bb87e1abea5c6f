#pragma once
// Merging the server's copy of an object into an unpushed local edit of it,
// for collections whose records are sets that merge by key (habit entries,
// conversation messages): the merge is stored as the local edit, still dirty,
// so that the push sends what both sides hold instead of one side's copy
// replacing the other's.
#include "local_store/guarded_write.hpp"
#include "local_store/user_store.hpp"
#include "sync_engine/server_base.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sync_engine {

// The merge of a local copy with the server's, judged against `base` (the
// server's copy as this device last learned it, or null when it knows none),
// or nullopt when the two do not merge (the local edit then stands as it is).
// Empty: the collection does not merge. A collection that merges keeps the
// whole server copy as its base (server_base.hpp).
using DirtyMerge = std::function<std::optional<json::Value>(const json::Value& local, const json::Value& server,
                                                            const json::Value* base)>;

// What a collection keeps as its base: with a merge, the whole copy.
inline BaseKept kept_with(const DirtyMerge& merge, BaseKept kept) { return merge ? BaseKept::whole : kept; }

// Stores the merge of the row's local content with `server` as the local
// edit, remembering `seq` as the server's version and `server` as the base,
// if the row is still the version `seen`. False when nothing was written.
std::expected<bool, std::string> merge_into_dirty_row(local_store::UserStore& store, std::string_view collection,
                                                      std::string_view object_id, const json::Value& server,
                                                      std::optional<std::int64_t> seq,
                                                      const local_store::ExpectedRow& seen, const DirtyMerge& merge);

}  // namespace sync_engine
