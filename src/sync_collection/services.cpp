/*
 * Tracks which local writes still wait for the server, and runs the pushes and pulls that exchange
 * them. A write waits either as a dirty mark on its row or as an entry in the collection's push
 * queue, which is itself a collection of ids in the same store. `enter_mode` settles the mode of a
 * call and moves waiting writes to the form that mode reads, while `unpushed_ids` and
 * `waits_for_push` look at both forms. Failures travel back as the error text, except in
 * `log_serving_local`, which prints them.
 */
#include "sync_collection/services.hpp"

#include "local_store/collection_loader.hpp"
#include "local_store/database.hpp"
#include "local_store/declared_record_policy.hpp"
#include "local_store/guarded_write.hpp"
#include "local_store/meta.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "records/queue.hpp"
#include "result/try.hpp"
#include "sync_engine/backend_transport.hpp"
#include "sync_engine/pull.hpp"
#include "sync_engine/push.hpp"
#include "sync_engine/switch.hpp"
#include "text/white_space.hpp"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>

namespace sync_collection {

using PendingPushPolicy = local_store::DeclaredRecordPolicy<records::PendingPush>;

// Trimming only tests for a blank id: " a " comes back with its spaces, while "  " is refused. A
// value that is no object, or whose id is absent or not a string, gets the same error.
std::expected<std::string, std::string> extract_record_id(const json::Value& value, std::string_view label)
{
    if (value.is_object()) {
        auto id = value.find("id");
        if (id != value.end() && id->is_string() && !text::trim_white_space(id->get_ref<const std::string&>()).empty())
            return id->get<std::string>();
    }
    return std::unexpected(fmt::format("{} is missing a string id", label));
}

Status enqueue_push(local_store::UserStore& store, std::string_view queue, std::string_view id)
{
    // An entry holds nothing but its id, so one already queued needs no second
    // write (nor the sync that would make it durable).
    if (auto queued = TRY(local_store::read_row_version(store, queue, id)); queued && !queued->deleted)
        return {};
    // Also reached when the entry exists but is deleted, which puts the id back in the queue.
    return local_store::put_device_local_object<PendingPushPolicy>(store, queue, id,
                                                                   records::PendingPush{std::string(id)});
}

Status dequeue_push(local_store::UserStore& store, std::string_view queue, std::string_view id)
{
    return local_store::purge_object(store, queue, id);
}

std::expected<std::vector<std::string>, std::string> queued_push_ids(local_store::UserStore& store,
                                                                     std::string_view queue)
{
    auto entries = local_store::load_collection<PendingPushPolicy>(store, queue);
    if (!entries)
        return std::unexpected(entries.error());
    std::vector<std::string> ids;
    ids.reserve(entries->size());
    for (auto& entry : *entries)
        ids.push_back(std::move(entry.id));
    return ids;
}

// Dirty rows come first, then the queued ids not among them, so that an id waiting in both forms
// counts once: dirty a, b and queued b, c give a, b, c. An empty queue name means there is no
// queue to read.
std::expected<std::vector<std::string>, std::string> unpushed_ids(local_store::UserStore& store,
                                                                  std::string_view collection, std::string_view queue)
{
    std::vector<std::string> ids;
    for (auto& row : TRY(local_store::list_dirty_objects(store, collection)))
        ids.push_back(std::move(row.object_id));
    if (queue.empty())
        return ids;
    for (auto& id : TRY(queued_push_ids(store, queue)))
        if (std::ranges::find(ids, id) == ids.end())
            ids.push_back(std::move(id));
    return ids;
}

// Answers for one id with at most two row reads, where `unpushed_ids` loads whole lists. A dirty
// row settles it before the queue is read, and a dirty tombstone counts too, since its delete is
// still unsent.
std::expected<bool, std::string> waits_for_push(local_store::UserStore& store, std::string_view collection,
                                                std::string_view queue, std::string_view id)
{
    if (auto row = TRY(local_store::read_row_version(store, collection, id)); row && row->dirty)
        return true;
    if (queue.empty())
        return false;
    auto entry = TRY(local_store::read_row_version(store, queue, id));
    return entry && !entry->deleted;
}

// The status speaks for `id` alone, the count for the whole list: with a and b unpushed, saving c
// answers "synced" with 2 waiting, and saving a answers "savedLocally" with 2 waiting.
json::Value save_reply(const std::vector<std::string>& unpushed, std::string_view id)
{
    const bool pushed = std::ranges::find(unpushed, id) == unpushed.end();
    return json::Value{{"status", pushed ? "synced" : "savedLocally"}, {"waiting", unpushed.size()}};
}

// The import stays locked only as long as the caller keeps the returned lock.
std::unique_lock<std::mutex> lock_import(local_store::UserStore& store, std::string_view import_marker)
{
    // The store's per-file locks, under the marker's name: no collection is named like one.
    return store.lock_sync(import_marker);
}

MergeTurn::MergeTurn(local_store::UserStore& store, std::string_view collection, bool merges)
{
    // Apart from the sync v2 exchanges' lock of the collection itself, which a turn never waits on.
    if (merges)
        lock_ = store.lock_sync(fmt::format("{}.merge-turn", collection));
}

Status push_dirty(const Services& services, std::string_view collection, const sync_engine::DirtyMerge& merge)
{
    sync_engine::BackendSyncTransport transport(services.session);
    // The two handlers are different types, so each branch builds its own and keeps it alive
    // through the push that uses it.
    if (merge) {
        sync_engine::MergingStaleAckHandler handler(merge);
        return sync_engine::push_dirty_objects(services.store, transport, collection, handler);
    }
    sync_engine::NoopStaleAckHandler handler;
    return sync_engine::push_dirty_objects(services.store, transport, collection, handler);
}

Status pull(const Services& services, std::string_view collection, const sync_engine::DirtyMerge& merge,
            sync_engine::BaseKept kept)
{
    sync_engine::BackendSyncTransport transport(services.session);
    return sync_engine::pull_changes(services.store, transport, collection, merge, kept);
}

// The handovers run on every call, not just after a switch, so the mode is returned only once the
// waiting writes are where it looks for them. If either handover fails, the caller gets the error
// and no mode.
std::expected<bool, std::string> enter_mode(local_store::UserStore& store, std::string_view collection,
                                            std::string_view push_queue, bool global_flag_only, UnsentWrites unsent)
{
    bool v2 = false;
    if (global_flag_only) {
        // Without a flag value `v2` stays false, and the call runs in the legacy mode.
        auto flag = local_store::read_sync_meta_flag(store, sync_engine::sync_v2_flag);
        v2 = flag && *flag;
    } else {
        v2 = sync_engine::is_sync_v2_enabled(store, collection);
    }
    // Deletes that did not reach the server follow the mode too, so that a
    // switch never strands them in a queue the new mode does not read. They go
    // first: on the way back to the legacy mode a dirty tombstone belongs in
    // the delete queue, not among the queued writes.
    if (auto moved = sync_engine::hand_over_delete_queue(store, collection, v2); !moved)
        return std::unexpected(moved.error());
    TRY(unsent == UnsentWrites::push_queue ? sync_engine::hand_over_push_queue(store, collection, push_queue, v2)
                                           : sync_engine::hand_over_implicit_queue(store, collection, v2));
    return v2;
}

void log_serving_local(std::string_view exchange, const Status& outcome)
{
    if (outcome)
        return;
    // Formatted first and written in one call, so that output from other threads does not split
    // the line.
    const std::string line = fmt::format("{} failed, serving local state: {}\n", exchange, outcome.error());
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace sync_collection
