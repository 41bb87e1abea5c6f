#include "sync_engine/switch.hpp"

#include "local_store/collection_loader.hpp"
#include "local_store/declared_record_policy.hpp"
#include "local_store/json_value_policy.hpp"
#include "local_store/meta.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/user_store.hpp"
#include "local_store/write_transaction.hpp"
#include "result/try.hpp"

#include <fmt/format.h>

namespace sync_engine {
namespace {

using local_store::UserStore;
using Status = std::expected<void, std::string>;

json::Value queue_entry(std::string_view object_id) { return json::Value{{"id", std::string(object_id)}}; }

std::expected<void, std::string> set_dirty(UserStore& store, std::string_view collection, std::string_view object_id,
                                           bool dirty)
{
    return local_store::set_sync_state(store.connection(), collection, object_id, std::nullopt, dirty);
}

// Runs the move that fits the mode unless the marker says it is done, then writes the marker.
template <class ToV2, class ToLegacy>
Status hand_over(UserStore& store, std::string_view marker_template, std::string_view collection, bool v2, ToV2&& to_v2,
                 ToLegacy&& to_legacy)
{
    std::string marker = fmt::format(fmt::runtime(marker_template), collection);
    // Settled, as on every run but the first after a switch: seen by a plain
    // read, so that each save does not queue behind the other writers for the
    // write lock only to find nothing to move.
    if (TRY(local_store::read_sync_meta_flag(store, marker)) == v2)
        return {};
    // One write transaction from the marker to the move: a save that queues
    // or marks an object while the work moves lands before or after it,
    // never in between where the move would clear it unsent.
    auto transaction = TRY(local_store::WriteTransaction::begin(store));
    if (TRY(local_store::read_sync_meta_flag(store, marker)) == v2)
        return {};
    TRY(v2 ? to_v2() : to_legacy());
    TRY(write_flag(store, marker, v2));
    return transaction.commit();
}

// Marks every queued object dirty, then empties the queue.
Status mark_queued_dirty(UserStore& store, std::string_view collection, std::string_view queue)
{
    auto queued = local_store::list_live_object_ids(store, queue);
    if (!queued)
        return std::unexpected(queued.error());
    for (const auto& id : *queued)
        if (auto marked = set_dirty(store, collection, id, true); !marked)
            return marked;
    return local_store::clear_collection(store, queue);
}

// A queued delete whose object has no row any more still has to reach the
// server: it becomes a dirty tombstone, which the push sends as a delete.
Status mark_queued_deletes_dirty(UserStore& store, std::string_view collection, std::string_view queue)
{
    auto queued = local_store::list_live_object_ids(store, queue);
    if (!queued)
        return std::unexpected(queued.error());
    for (const auto& id : *queued) {
        auto row = local_store::read_row_version(store, collection, id);
        if (!row)
            return std::unexpected(row.error());
        auto marked = *row ? set_dirty(store, collection, id, true)
                           : local_store::write_tombstone(store, collection, id, local_store::delete_marker(id),
                                                          local_store::PushQueue::mark_dirty);
        if (!marked)
            return marked;
    }
    return local_store::clear_collection(store, queue);
}

}  // namespace

std::string collection_flag_key(std::string_view collection) { return fmt::format("{}:{}", sync_v2_flag, collection); }

std::string delete_queue_name(std::string_view collection) { return fmt::format("{}_pending_delete", collection); }

bool is_sync_v2_enabled(UserStore& store, std::string_view collection)
{
    auto own = local_store::read_optional_sync_meta_flag(store, collection_flag_key(collection));
    if (own && *own)
        return **own;
    auto global = local_store::read_sync_meta_flag(store, sync_v2_flag);
    return global && *global;
}

std::expected<void, std::string> write_flag(UserStore& store, std::string_view key, bool on)
{
    return local_store::set_sync_meta(store.connection(), key, on ? "1" : "0");
}

Status hand_over_push_queue(UserStore& store, std::string_view collection, std::string_view push_queue, bool v2)
{
    return hand_over(
        store, "sync_queue_on_v2:{}", collection, v2, [&] { return mark_queued_dirty(store, collection, push_queue); },
        [&]() -> Status {
            auto dirty = local_store::list_dirty_objects(store, collection);
            if (!dirty)
                return std::unexpected(dirty.error());
            for (const auto& object : *dirty) {
                if (auto queued = local_store::put_device_local_object<local_store::JsonValuePolicy>(
                        store, push_queue, object.object_id, queue_entry(object.object_id));
                    !queued)
                    return queued;
                if (auto cleared = set_dirty(store, collection, object.object_id, false); !cleared)
                    return cleared;
            }
            return {};
        });
}

Status hand_over_implicit_queue(UserStore& store, std::string_view collection, bool v2)
{
    return hand_over(
        store, "sync_implicit_queue_on_v2:{}", collection, v2,
        [&]() -> Status {
            auto versions = local_store::list_live_object_versions(store, collection);
            if (!versions)
                return std::unexpected(versions.error());
            for (const auto& object : *versions) {
                if (object.remote_version != 0 && object.client_updated_at <= object.remote_version)
                    continue;
                if (auto marked = set_dirty(store, collection, object.object_id, true); !marked)
                    return marked;
            }
            return {};
        },
        [&] { return local_store::reset_remote_versions(store, collection); });
}

Status hand_over_delete_queue(UserStore& store, std::string_view collection, bool v2)
{
    return hand_over(
        store, "sync_delete_queue_on_v2:{}", collection, v2,
        [&] { return mark_queued_deletes_dirty(store, collection, delete_queue_name(collection)); },
        [&]() -> Status {
            auto dirty = local_store::list_dirty_objects(store, collection);
            if (!dirty)
                return std::unexpected(dirty.error());
            for (const auto& object : *dirty) {
                if (!object.deleted)
                    continue;
                if (auto queued = queue_pending_delete(store, collection, object.object_id); !queued)
                    return queued;
                if (auto cleared = set_dirty(store, collection, object.object_id, false); !cleared)
                    return cleared;
            }
            return {};
        });
}

std::expected<std::vector<records::PendingDelete>, std::string> load_pending_deletes(UserStore& store,
                                                                                     std::string_view collection)
{
    // The record's own reader takes both stored forms, {"id": …} and ["…"];
    // an entry it cannot read is reported with the other unreadable rows.
    return local_store::load_collection<local_store::DeclaredRecordPolicy<records::PendingDelete>>(
        store, delete_queue_name(collection));
}

Status queue_pending_delete(UserStore& store, std::string_view collection, std::string_view object_id)
{
    return local_store::put_device_local_object<local_store::JsonValuePolicy>(store, delete_queue_name(collection),
                                                                              object_id, queue_entry(object_id));
}

Status clear_pending_delete(UserStore& store, std::string_view collection, std::string_view object_id)
{
    return local_store::purge_object(store, delete_queue_name(collection), object_id);
}

}  // namespace sync_engine
