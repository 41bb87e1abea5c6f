/*
 * Combines the local edit, the server's copy and the remembered base through the collection's
 * merge callback, then writes the result back under a version check. The base moves only after
 * that write succeeded.
 */
#include "sync_engine/dirty_merge.hpp"

#include "local_store/json_value_policy.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "result/try.hpp"
#include "sync_engine/server_base.hpp"

namespace sync_engine {

std::expected<bool, std::string> merge_into_dirty_row(local_store::UserStore& store, std::string_view collection,
                                                      std::string_view object_id, const json::Value& server,
                                                      std::optional<std::int64_t> seq,
                                                      const local_store::ExpectedRow& seen, const DirtyMerge& merge)
{
    // A missing or deleted row has no local content to merge, so the caller must settle the
    // conflict another way.
    if (!merge || !seen || seen->deleted)
        return false;
    auto local = TRY(local_store::get_object<local_store::JsonValuePolicy>(store, collection, object_id));
    if (!local)
        return false;
    auto base = TRY(read_base(store, collection, object_id, BaseKept::whole));
    auto merged = merge(*local, server, base ? &*base : nullptr);
    if (!merged)
        return false;
    auto text = TRY(local_store::JsonValuePolicy::serialize(*merged));
    // The content was read outside this write. If the row has changed since `seen` was taken,
    // nothing is written and the old base stays valid for the next attempt.
    auto applied = TRY(local_store::put_object_text_if_unchanged(store, collection, object_id, text, seq,
                                                                 local_store::PushQueue::mark_dirty, seen));
    // The local edit now holds everything of the server's copy: the next merge
    // is judged against that copy.
    if (applied.written)
        TRY(remember_base(store, collection, object_id, server, BaseKept::whole));
    return applied.written;
}

}  // namespace sync_engine
