#pragma once
// The list, save and delete flows of a synced collection, written once and
// instantiated per record type through its policy (see policy.hpp).
//
// Every call reads its sync mode once and keeps it to its end:
//   - sync v2: the store is the truth; writes are marked dirty and pushed,
//     lists push, pull and answer from the store;
//   - legacy: a one-time import, whole-collection fetches, direct writes and
//     deletes, a push queue and a delete queue for what did not reach the
//     server, and a merge of the local and the server list.
// Backend failures of a list are absorbed and the local state is served.
#include "backend_workspace/collections.hpp"
#include "backend_workspace/import_selection.hpp"
#include "local_store/collection_loader.hpp"
#include "local_store/database.hpp"
#include "local_store/guarded_write.hpp"
#include "local_store/meta.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/random.hpp"
#include "records/conversions.hpp"
#include "result/try.hpp"
#include "sqlite/transaction.hpp"
#include "sync_collection/policy.hpp"
#include "sync_collection/services.hpp"
#include "sync_engine/merge.hpp"
#include "sync_engine/switch.hpp"
#include "text/white_space.hpp"
#include "json/read.hpp"
#include "json/text.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <expected>
#include <fmt/format.h>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sync_collection {

template <CollectionPolicy P>
class SyncedCollection {
public:
    using Record = typename P::Record;
    using Records = std::vector<Record>;
    using RowVersions = std::unordered_map<std::string, local_store::RowVersion>;

    // The server's list as one call sees it.
    struct RemoteSide {
        Records records;
        // Fetched during this call: only then may the list settle queues and prune.
        bool authoritative = false;
        // The local rows as they were before the fetch: only a row still as it
        // was may be pruned for missing from the server's list, since a row
        // saved meanwhile may have reached the server after the list was taken.
        RowVersions rows_before_fetch;
        // The ids queued then, read after the rows: a write still waiting to
        // go out before the fetch may have reached the server after it, so
        // such a row counts as queued for the prune.
        std::unordered_set<std::string> queued_before_fetch;
        // Every listed record could be read: a record passed over is missing from
        // `records` without being gone from the server, so nothing is pruned then.
        bool complete = true;
    };

    // The version of every local row, by object id.
    static std::expected<RowVersions, std::string> row_versions(local_store::UserStore& store)
    {
        RowVersions versions;
        for (auto& row : TRY(local_store::list_row_states(store, P::collection)))
            versions.emplace(std::move(row.object_id), std::move(row.version));
        return versions;
    }

    // A list is the answer of the user it began for: once another user is
    // signed in, it answers the user-changed failure, never the records.
    static std::expected<Records, std::string> list(const Services& services)
    {
        auto v2 = prologue(services.store);
        if (!v2)
            return std::unexpected(v2.error());
        auto listed = *v2 ? P::finish_list(services, TRY(list_v2(services)), true, false) : list_legacy(services);
        TRY(services.session.ensure_same_user());
        return listed;
    }

    static Status save(const Services& services, Record record)
    {
        TRY(save_unless_moved(services, std::move(record), std::nullopt));
        return {};
    }

    // As save, storing the record only over the row `seen` describes, so that
    // a record read, changed and written back never replaces an edit stored
    // meanwhile: false, with nothing stored, when the row has moved.
    static std::expected<bool, std::string>
    save_over(const Services& services, Record record,
              const local_store::ExpectedRow& seen) requires(P::save_style == SaveStyle::store_then_stamp)
    {
        return save_unless_moved(services, std::move(record), seen);
    }

    static Status remove(const Services& services, const std::string& id)
    {
        TRY(check_id(id));
        const bool v2 = TRY(prologue(services.store));
        const auto ids = TRY(stored_ids_listed_as(services.store, id));
        // In sync v2 the tombstones are marked for the push in the same transaction.
        const auto queue = v2 ? local_store::PushQueue::mark_dirty : local_store::PushQueue::leave_clean;
        {
            auto transaction = TRY(sqlite::Transaction::begin(services.store.connection()));
            for (const auto& each : ids)
                TRY(local_store::write_tombstone(services.store, P::collection, each, local_store::delete_marker(each),
                                                 queue));
            TRY(transaction.commit());
        }
        if (v2) {
            (void)push_dirty(services, P::collection);  // stays dirty for the next push
            return {};
        }
        Status outcome;
        for (const auto& each : server_ids_listed_as(services, id, ids))
            if (auto removed = remove_on_server(services, each); !removed && outcome)
                outcome = std::move(removed);
        return outcome;
    }

    // The id, and for a collection whose ids normalise, every other id a
    // record is stored under that the list shows under this one.
    static std::expected<std::vector<std::string>, std::string> stored_ids_listed_as(local_store::UserStore& store,
                                                                                     const std::string& id)
    {
        std::vector<std::string> ids{id};
        if constexpr (P::stored_ids_normalize)
            add_ids_listed_as(TRY(local_store::load_collection<P>(store, P::collection)), id, ids);
        return ids;
    }

    // Adds the id of each record, as it came, that normalises to `id`.
    static void add_ids_listed_as(Records records, const std::string& id, std::vector<std::string>& ids)
    {
        for (auto& record : records) {
            std::string stored_id = record.id;
            P::normalize(record);
            if (record.id == id && std::ranges::find(ids, stored_id) == ids.end())
                ids.push_back(std::move(stored_id));
        }
    }

    // The ids to delete on the server: those stored here, and those the
    // server lists under the id when the collection's ids normalise.
    static std::vector<std::string> server_ids_listed_as(const Services& services, const std::string& id,
                                                         std::vector<std::string> ids)
    {
        if constexpr (P::stored_ids_normalize) {
            if (auto fetched = backend_workspace::fetch_workspace_collection<Record>(services.session, P::collection))
                add_ids_listed_as(std::move(*fetched), id, ids);
        }
        return ids;
    }

    static Status remove_on_server(const Services& services, const std::string& id)
    {
        if (auto imported = import_once(services); !imported)
            return queue_delete_then_fail(services.store, id, imported.error());
        if (auto deleted = backend_workspace::remove_workspace_object(services.session, P::collection, id); !deleted)
            return queue_delete_then_fail(services.store, id, deleted.error());
        return sync_engine::clear_pending_delete(services.store, P::collection, id);
    }

    // The one-time upload of the local records that the server lacks or holds
    // in an older version; afterwards only its marker is read.
    static Status import_to_workspace(const Services& services)
    {
        if (auto migrated = P::migrate(services.store); !migrated)
            return migrated;
        return import_once(services);
    }

    // Sends every queued write; a failed send stays queued, a store failure
    // ends it. Returns the copies the server took.
    static std::expected<Records, std::string> flush_pending_pushes(const Services& services, const Records& remote)
    {
        return flush_pending_pushes_except(services, remote, {});
    }

    // Queues every local record that is newer than the server's copy of it.
    static Status queue_local_newer(local_store::UserStore& store, const Records& remote)
    {
        auto local = load_normalized(store);
        if (!local)
            return std::unexpected(local.error());
        for (const auto& record : *local) {
            bool newer = std::ranges::any_of(remote, [&](const Record& server_copy) {
                return server_copy.id == record.id && server_copy.updatedAt < record.updatedAt;
            });
            if (newer) {
                if (auto queued = enqueue_push(store, P::push_queue, record.id); !queued)
                    return queued;
            }
        }
        return {};
    }

    // Removes the local records the server no longer lists, as the policy's
    // prune rule says; returns the kept ones in their order.
    static std::expected<Records, std::string> purge_absent(local_store::UserStore& store, Records local,
                                                            const RemoteSide& remote, std::int64_t horizon)
    {
        if constexpr (P::prune == PruneRule::never) {
            return local;
        } else {
            std::unordered_set<std::string> remote_ids;
            for (const auto& record : remote.records)
                remote_ids.insert(record.id);
            auto queued_ids = queued_push_ids(store, P::push_queue);
            if (!queued_ids)
                return std::unexpected(queued_ids.error());
            std::unordered_set<std::string> queued(queued_ids->begin(), queued_ids->end());
            Records kept;
            kept.reserve(local.size());
            for (auto& record : local) {
                bool is_queued = queued.contains(record.id) || remote.queued_before_fetch.contains(record.id);
                if (remote_ids.contains(record.id) || keeps_absent(record, is_queued, horizon)) {
                    kept.push_back(std::move(record));
                    continue;
                }
                if (!TRY(purge_if_unchanged_since_fetch(store, remote, record.id)))
                    kept.push_back(std::move(record));
            }
            return kept;
        }
    }

    // Removes the record with its queue entry, in one transaction, while its
    // row is still as it was before the fetch.
    static std::expected<bool, std::string>
    purge_if_unchanged_since_fetch(local_store::UserStore& store, const RemoteSide& remote, const std::string& id)
    {
        const auto before = remote.rows_before_fetch.find(id);
        if (before == remote.rows_before_fetch.end())
            return false;  // written since the fetch began
        return TRY(local_store::purge_with_queue_entry_if_unchanged(store, P::collection, id, P::push_queue,
                                                                    before->second))
            .written;
    }

    static std::expected<Records, std::string> load_normalized(local_store::UserStore& store)
    {
        auto loaded = local_store::load_collection<P>(store, P::collection);
        if (!loaded)
            return std::unexpected(loaded.error());
        for (auto& record : *loaded)
            P::normalize(record);
        return loaded;
    }

    // A blank id names no record the server could hold: it is refused before
    // anything is stored, so that it never reaches a queue or the network.
    static Status check_id(std::string_view id)
    {
        if (text::trim_white_space(id).empty())
            return std::unexpected(fmt::format("{} is missing a string id", P::record_key));
        return {};
    }

private:
    // The row a save may write over; nullopt: whatever it holds.
    using RowGuard = std::optional<local_store::ExpectedRow>;

    static std::expected<bool, std::string> save_unless_moved(const Services& services, Record record,
                                                              const RowGuard& guard)
    {
        TRY(P::migrate(services.store));
        P::normalize(record);
        TRY(P::check_save(record));
        TRY(check_id(record.id));
        if (TRY(enter(services.store)))
            return save_v2(services, record, guard);
        if constexpr (P::save_style == SaveStyle::store_then_stamp) {
            return save_legacy_stamped(services, std::move(record), guard);
        } else {
            TRY(save_legacy_unless_newer(services, record));
            return true;
        }
    }

    // As flush_pending_pushes, leaving out the write of `skipped` that its own save is sending.
    static std::expected<Records, std::string>
    flush_pending_pushes_except(const Services& services, const Records& remote, std::string_view skipped)
    {
        Records sent;
        auto queued = TRY(queued_push_ids(services.store, P::push_queue));
        for (const auto& id : queued) {
            // Once another user is signed in, the rest stays queued for this user's next run.
            TRY(services.session.ensure_same_user());
            if (id != skipped)
                TRY(flush_one(services, id, remote, sent));
        }
        return sent;
    }

    // The import after the command's prologue has run the migrations.
    static Status import_once(const Services& services)
    {
        const auto serialised = lock_import(services.store, P::import_marker);
        auto done = local_store::has_sync_meta_key(services.store, P::import_marker);
        if (!done)
            return std::unexpected(done.error());
        if (*done)
            return {};
        auto remote = fetch_remote(services);
        if (!remote)
            return std::unexpected(remote.error());
        auto local = load_normalized(services.store);
        if (!local)
            return std::unexpected(local.error());
        auto selected = backend_workspace::select_records_to_import<P>(std::move(*local), *remote);
        if (!selected.empty()) {
            backend_workspace::WorkspaceImportRequest request;
            request.objects.reserve(selected.size());
            for (auto& [id, record] : selected)
                request.objects.push_back({std::move(id), json::to_value(std::as_const(record))});
            auto sent = backend_workspace::import_workspace_objects(services.session, P::collection, request);
            if (!sent)
                return std::unexpected(sent.error());
        }
        return local_store::set_sync_meta(services.store.connection(), P::import_marker, "1");
    }

    static std::expected<bool, std::string> enter(local_store::UserStore& store)
    {
        return enter_mode(store, P::collection, P::push_queue, P::reads_global_flag_only);
    }

    static std::expected<bool, std::string> prologue(local_store::UserStore& store)
    {
        if (auto migrated = P::migrate(store); !migrated)
            return std::unexpected(migrated.error());
        return enter(store);
    }

    static bool keeps_absent(const Record& record, bool queued, std::int64_t horizon)
    {
        if constexpr (P::prune == PruneRule::policy_decides)
            return P::keep_when_absent(record, queued, horizon);
        else
            return queued;
    }

    static std::expected<backend_workspace::ListedCollection<Record>, std::string>
    fetch_remote_listing(const Services& services)
    {
        auto fetched = backend_workspace::list_workspace_collection<Record>(services.session, P::collection);
        if (!fetched)
            return std::unexpected(fetched.error());
        // Fetched with this run's session, the list is this user's; a run
        // whose user has gone stops here all the same.
        TRY(services.session.ensure_same_user());
        for (auto& record : fetched->records)
            P::normalize(record);
        return fetched;
    }

    static std::expected<Records, std::string> fetch_remote(const Services& services)
    {
        auto fetched = TRY(fetch_remote_listing(services));
        return std::move(fetched.records);
    }

    static const Record* find_by_id(const Records& records, std::string_view id)
    {
        auto found = std::ranges::find_if(records, [&](const Record& record) { return record.id == id; });
        return found == records.end() ? nullptr : &*found;
    }

    // ---- sync v2 ----------------------------------------------------------

    // How the server's copy joins an unpushed local edit; empty for
    // collections where the push settles it.
    static sync_engine::DirtyMerge dirty_merge()
    {
        if constexpr (!P::merges_concurrent_edits) {
            return {};
        } else {
            return [](const json::Value& local, const json::Value& server,
                      const json::Value* base) -> std::optional<json::Value> {
                auto mine = json::read_value<Record>(local);
                auto theirs = json::read_value<Record>(server);
                if (!mine || !theirs)
                    return std::nullopt;
                // A base this version cannot read judges nothing: the merge keeps what either side holds.
                std::expected<Record, std::string> agreed = std::unexpected(std::string());
                if (base)
                    agreed = json::read_value<Record>(*base);
                if (agreed)
                    return json::to_value(P::merge_concurrent_from(std::move(*mine), *theirs, *agreed));
                return json::to_value(P::merge_concurrent(std::move(*mine), *theirs));
            };
        }
    }

    // A collection that merges reads the server's changes into its local
    // edits before it pushes them, so that no push sends one side's copy
    // over the other's.
    static void pull_before_push(const Services& services, const sync_engine::DirtyMerge& merge)
    {
        if (merge)
            (void)pull(services, P::collection, merge);
    }

    static std::expected<Records, std::string> list_v2(const Services& services)
    {
        // The local state is served whatever the server says.
        const auto merge = dirty_merge();
        pull_before_push(services, merge);
        (void)push_dirty(services, P::collection, merge);
        (void)pull(services, P::collection, merge);
        return load_normalized(services.store);
    }

    // Stores the record, marked for the push; with a guard only over that row.
    static std::expected<bool, std::string> store_dirty(local_store::UserStore& store, const Record& record,
                                                        const RowGuard& guard)
    {
        if (!guard) {
            TRY(local_store::put_object<P>(store, P::collection, record.id, record,
                                           local_store::PushQueue::mark_dirty));
            return true;
        }
        const auto text = TRY(P::serialize(record));
        return TRY(local_store::put_object_text_if_unchanged(store, P::collection, record.id, text, std::nullopt,
                                                             local_store::PushQueue::mark_dirty, *guard))
            .written;
    }

    static std::expected<bool, std::string> save_v2(const Services& services, const Record& record,
                                                    const RowGuard& guard)
    {
        if (!TRY(store_dirty(services.store, record, guard)))
            return false;
        if (P::holds_push(record))
            return true;
        const auto merge = dirty_merge();
        pull_before_push(services, merge);
        (void)push_dirty(services, P::collection, merge);  // stays dirty for the next push
        return true;
    }

    // ---- legacy -----------------------------------------------------------

    static RemoteSide obtain_remote(const Services& services)
    {
        if (import_once(services)) {
            auto rows = row_versions(services.store);
            auto queued = queued_push_ids(services.store, P::push_queue);
            if (rows && queued) {
                if (auto fetched = fetch_remote_listing(services)) {
                    P::remember_remote(fetched->records);
                    return {std::move(fetched->records),
                            true,
                            std::move(*rows),
                            {queued->begin(), queued->end()},
                            fetched->unreadable == 0};
                }
            }
        }
        return {P::fallback_remote().value_or(Records{}), false, {}, {}};
    }

    static std::expected<Records, std::string> list_legacy(const Services& services)
    {
        // Records written after this instant (less a minute) are never taken
        // for deletions made elsewhere.
        const auto horizon = std::max<std::int64_t>(0, local_store::now_epoch_ms());
        auto remote = obtain_remote(services);
        auto tombstones = tombstones_for(services.store, remote);
        if (!tombstones)
            return std::unexpected(tombstones.error());
        if (remote.authoritative) {
            settle_deletes(services, remote.records, *tombstones);
            if constexpr (P::queues_local_newer)
                (void)queue_local_newer(services.store, remote.records);
            // The server now holds what the flush sent, although the list was
            // fetched before: counting it in keeps the prune from taking it
            // for deleted elsewhere.
            if (auto sent = flush_pending_pushes(services, remote.records))
                std::ranges::move(*sent, std::back_inserter(remote.records));
        }
        auto local = load_normalized(services.store);
        if (!local)
            return std::unexpected(local.error());
        if (remote.authoritative) {
            // A sign-out while the queues went out leaves the list to nobody:
            // nothing is pruned for a user who has gone.
            TRY(services.session.ensure_same_user());
            if (remote.complete) {
                auto kept = purge_absent(services.store, std::move(*local), remote, horizon);
                if (!kept)
                    return std::unexpected(kept.error());
                local = std::move(kept);
            }
        }
        // The store holds each id once, so without a server list there is nothing to merge.
        auto merged = remote.records.empty() ? std::move(*local) : merge(std::move(*local), std::move(remote.records));
        return P::finish_list(services, records::drop_tombstoned(sorted_for_list(std::move(merged)), *tombstones),
                              false, remote.authoritative);
    }

    static Records merge(Records local, Records remote)
    {
        if constexpr (P::merges_by_newer)
            return sync_engine::merge_local_and_remote_by(
                std::move(local), std::move(remote),
                [](const Record& mine, const Record& theirs) { return !P::newer(theirs, mine); });
        else
            return sync_engine::merge_local_and_remote(std::move(local), std::move(remote), P::remote_wins_merge_ties);
    }

    // A row of the store is either a live record or a tombstone, and the local
    // list holds live rows only: tombstones shadow nothing but the server's
    // side. Without a server list to settle or merge, the store's scan for
    // them is spared.
    static std::expected<sync_engine::Tombstones, std::string> tombstones_for(local_store::UserStore& store,
                                                                              const RemoteSide& remote)
    {
        if (!remote.authoritative && remote.records.empty())
            return sync_engine::Tombstones{};
        return local_store::list_tombstones(store, P::collection);
    }

    // The policy's order; ties fall back to the id so that equal stamps list
    // the same way every time.
    static bool listed_before(const Record& a, const Record& b)
    {
        if (P::list_before(a, b))
            return true;
        if (P::list_before(b, a))
            return false;
        return a.id < b.id;
    }

    // Records are large: sort positions, then move each record that is out of
    // place once, within the list (a second list would be fresh memory to
    // touch). The store loads newest first, so a list in that order usually
    // needs few moves or none.
    static Records sorted_for_list(Records records)
    {
        if (std::ranges::is_sorted(records, listed_before))
            return records;
        std::vector<std::size_t> order(records.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::ranges::stable_sort(
            order, [&](std::size_t left, std::size_t right) { return listed_before(records[left], records[right]); });
        // Each cycle of the permutation is followed once; a position done is marked by pointing at itself.
        for (std::size_t start = 0; start < order.size(); ++start) {
            if (order[start] == start)
                continue;
            Record held = std::move(records[start]);
            std::size_t here = start;
            while (order[here] != start) {
                const std::size_t from = order[here];
                records[here] = std::move(records[from]);
                order[here] = here;
                here = from;
            }
            records[here] = std::move(held);
            order[here] = here;
        }
        return records;
    }

    // Re-queues deletes the server has not taken yet and sends the queued
    // ones that still apply. Failures leave the queue for a later list.
    static void settle_deletes(const Services& services, const Records& remote,
                               const sync_engine::Tombstones& tombstones)
    {
        (void)sync_engine::requeue_tombstoned_deletes(services.store, P::collection, tombstones, remote);
        auto pending = sync_engine::load_pending_deletes(services.store, P::collection);
        if (!pending)
            return;
        const auto queue = sync_engine::delete_queue_name(P::collection);
        for (const auto& entry : *pending) {
            const Record* server_copy = find_by_id(remote, entry.id);
            const auto* tombstone = sync_engine::find_tombstone(tombstones, entry.id);
            if (server_copy && tombstone && server_copy->updatedAt <= tombstone->updated_at) {
                if (!backend_workspace::remove_workspace_object(services.session, P::collection, entry.id))
                    continue;
            }
            if (!local_store::purge_object(services.store, queue, entry.id))
                return;
        }
    }

    // One queued write. The row is read at its turn, with its version: what
    // goes out is the latest local copy, and the copy the server took is
    // written back, and the entry removed, only while the row is still that
    // version. A save or a delete made while the request was out keeps its
    // content and its place in the queue.
    static Status flush_one(const Services& services, const std::string& id, const Records& remote, Records& sent)
    {
        auto& store = services.store;
        auto seen = TRY(local_store::read_row_version(store, P::collection, id));
        auto stored = TRY(local_store::get_object<P>(store, P::collection, id));
        if (!stored)  // deleted locally since it was queued
            return dequeue_unless_changed(store, id, seen);
        Record& record = *stored;
        P::normalize(record);
        if (P::holds_push(record))
            return {};
        if (P::push_obsolete(record, remote))
            return dequeue_unless_changed(store, id, seen);
        if constexpr (P::merges_concurrent_edits) {
            if (const Record* server_copy = find_by_id(remote, id))  // edited since elsewhere: both edits go out
                record = P::merge_concurrent(std::move(record), *server_copy);
        } else if constexpr (P::save_style == SaveStyle::unless_server_newer) {
            const Record* server_copy = find_by_id(remote, id);
            if (server_copy && P::newer(*server_copy, record))  // edited since elsewhere
                return dequeue_unless_changed(store, id, seen);
        }
        Record outgoing = std::move(record);
        if constexpr (P::save_style == SaveStyle::store_then_stamp)
            outgoing = P::stamp_for_push(std::move(outgoing), remote);
        if (!backend_workspace::put_workspace_object(services.session, P::collection, id, outgoing))
            return {};  // stays queued for the next flush
        sent.push_back(outgoing);
        if constexpr (P::save_style == SaveStyle::store_then_stamp || P::merges_concurrent_edits) {
            auto written = TRY(write_back_unless_changed(store, outgoing, seen));
            if (!written.written)
                return enqueue_push(store, P::push_queue, id);
            seen = written.row_after;
        }
        return dequeue_unless_changed(store, id, seen);
    }

    // Stores the copy the server took as the record's content, clean, while
    // the row is still the one `seen` describes.
    static std::expected<local_store::Applied, std::string>
    write_back_unless_changed(local_store::UserStore& store, const Record& copy, const local_store::ExpectedRow& seen)
    {
        return local_store::store_pulled_object(store, P::collection, copy.id, json::to_value(copy), 0, seen);
    }

    // Removes the id's queue entry while its row is still the one `seen`
    // describes; a write that landed meanwhile keeps the id queued, so that
    // it goes out too.
    static Status dequeue_unless_changed(local_store::UserStore& store, const std::string& id,
                                         const local_store::ExpectedRow& seen)
    {
        auto dequeued = TRY(local_store::purge_queue_entry_if_unchanged(store, P::collection, id, P::push_queue, seen));
        if (dequeued.written)
            return {};
        return enqueue_push(store, P::push_queue, id);
    }

    static std::expected<bool, std::string> shadowed_by_tombstone(local_store::UserStore& store, const Record& record)
    {
        auto tombstone = local_store::read_tombstone_updated_at(store, P::collection, record.id);
        if (!tombstone)
            return std::unexpected(tombstone.error());
        return *tombstone && **tombstone >= record.updatedAt;
    }

    static Status queue_push_then_fail(local_store::UserStore& store, const std::string& id, std::string error)
    {
        TRY(enqueue_push(store, P::push_queue, id));
        if constexpr (!P::reports_unsent_save)
            return {};
        return std::unexpected(std::move(error));
    }

    static Status queue_delete_then_fail(local_store::UserStore& store, const std::string& id, std::string error)
    {
        if (auto queued = sync_engine::queue_pending_delete(store, P::collection, id); !queued)
            return queued;
        return std::unexpected(std::move(error));
    }

    // Stores the record with its queue entry in one transaction. It stays
    // queued until the server has taken it: a list running meanwhile must not
    // take the row for deleted elsewhere because the server does not list it
    // yet, and a run that ends early leaves it to the next flush.
    static Status store_queued(local_store::UserStore& store, const Record& record)
    {
        auto transaction = TRY(sqlite::Transaction::begin(store.connection()));
        TRY(local_store::put_object<P>(store, P::collection, record.id, record, local_store::PushQueue::leave_clean));
        TRY(enqueue_push(store, P::push_queue, record.id));
        return transaction.commit();
    }

    // Stores the record with its queue entry; with a guard only over that row.
    static std::expected<bool, std::string> store_queued_unless_moved(local_store::UserStore& store,
                                                                      const Record& record, const RowGuard& guard)
    {
        if (!guard) {
            TRY(store_queued(store, record));
            return true;
        }
        return TRY(store_queued_if_unchanged(store, record.id, TRY(P::serialize(record)), *guard)).written;
    }

    // Tasks and overlays: the write lands locally and is queued until the
    // server takes a copy stamped past its own.
    static std::expected<bool, std::string> save_legacy_stamped(const Services& services, Record record,
                                                                const RowGuard& guard)
    {
        auto& store = services.store;
        if (TRY(shadowed_by_tombstone(store, record)))  // a delete at least as new as the edit wins
            return true;
        std::optional<Record> agreed;
        if constexpr (P::merges_concurrent_edits)
            agreed = TRY(last_synced_copy(store, record.id));
        if (!TRY(store_queued_unless_moved(store, record, guard)))
            return false;
        if (P::holds_push(record))
            return true;
        TRY(send_stamped(services, std::move(record), agreed));
        return true;
    }

    // The copy a stamped save sends: for a collection that merges, judged
    // against the copy both sides last agreed on when this device knows it,
    // so that what the save removed is not brought back by the server's copy.
    static Record stamped_for_push(Record record, const Records& remote, const std::optional<Record>& agreed)
    {
        if constexpr (P::merges_concurrent_edits) {
            const Record* server_copy = find_by_id(remote, record.id);
            if (server_copy && agreed)
                return P::merge_concurrent_from(std::move(record), *server_copy, *agreed);
        }
        return P::stamp_for_push(std::move(record), remote);
    }

    static Status send_stamped(const Services& services, Record record, const std::optional<Record>& agreed)
    {
        auto& store = services.store;
        // The row as this save left it: the stamped copy replaces it only while it still is.
        auto seen = TRY(local_store::read_row_version(store, P::collection, record.id));
        if (auto imported = import_once(services); !imported)
            return queue_push_then_fail(store, record.id, imported.error());
        auto remote = fetch_remote(services);
        if (!remote)
            return queue_push_then_fail(store, record.id, remote.error());
        (void)flush_pending_pushes_except(services, *remote, record.id);
        Record outgoing = stamped_for_push(std::move(record), *remote, agreed);
        auto written = TRY(write_back_unless_changed(store, outgoing, seen));
        if (!written.written)  // a later save, a delete or a list's flush has sent or queued the row
            return {};
        if (auto sent = backend_workspace::put_workspace_object(services.session, P::collection, outgoing.id, outgoing);
            !sent)
            return queue_push_then_fail(store, outgoing.id, sent.error());
        return dequeue_unless_changed(store, outgoing.id, written.row_after);
    }

    // Stores the record with its queue entry in one transaction, as
    // store_queued does, unless the policy drops saves older than the stored
    // copy and one stored meanwhile is newer (false then). The row is written
    // only while it is still the version checked, so a newer copy stored by
    // another run while this one talked to the server is never written over.
    // Stores the record's text with its queue entry in one transaction, while
    // the row is still the version `seen`.
    static std::expected<local_store::Applied, std::string>
    store_queued_if_unchanged(local_store::UserStore& store, const std::string& id, const std::string& text,
                              const local_store::ExpectedRow& seen)
    {
        auto transaction = TRY(sqlite::Transaction::begin(store.connection()));
        auto applied = TRY(local_store::put_object_text_if_unchanged(store, P::collection, id, text, std::nullopt,
                                                                     local_store::PushQueue::leave_clean, seen));
        if (applied.written) {
            TRY(enqueue_push(store, P::push_queue, id));
            TRY(transaction.commit());
        }
        return applied;
    }

    static std::expected<bool, std::string> store_queued_unless_stored_newer(local_store::UserStore& store,
                                                                             const Record& record)
    {
        if constexpr (!P::drops_saves_older_than_stored) {
            TRY(store_queued(store, record));
            return true;
        } else {
            const auto text = TRY(P::serialize(record));
            for (int attempt = 0; attempt < 3; ++attempt) {
                auto seen = TRY(local_store::read_row_version(store, P::collection, record.id));
                auto stored = TRY(local_store::get_object<P>(store, P::collection, record.id));
                if (stored && P::newer(*stored, record))
                    return false;
                if (TRY(store_queued_if_unchanged(store, record.id, text, seen)).written)
                    return true;
            }
            return std::unexpected(fmt::format("{} {} kept changing while it was saved", P::record_key, record.id));
        }
    }

    // The stored copy while nothing of it waits to go out: what the server held
    // when this device last synced the record.
    static std::expected<std::optional<Record>, std::string> last_synced_copy(local_store::UserStore& store,
                                                                              const std::string& id)
    {
        auto stored = TRY(local_store::get_object<P>(store, P::collection, id));
        if (!stored)
            return std::nullopt;
        auto queued = TRY(queued_push_ids(store, P::push_queue));
        if (std::ranges::find(queued, id) != queued.end())
            return std::nullopt;
        return stored;
    }

    struct StoredMerge {
        Record record;
        local_store::ExpectedRow row_after;
    };

    // Stores the record merged with the copy stored before it, queued, while
    // that copy is still the one merged with.
    static std::expected<StoredMerge, std::string> store_queued_merged(local_store::UserStore& store,
                                                                       const Record& record)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            auto seen = TRY(local_store::read_row_version(store, P::collection, record.id));
            auto stored = TRY(local_store::get_object<P>(store, P::collection, record.id));
            Record merged = record;
            // A save made from the stored copy or a later one is the page's whole
            // intent, removals included; one made from an older copy keeps what
            // reached the store meanwhile.
            if (stored && seen && !seen->deleted)
                merged = P::newer(*stored, record) ? P::merge_concurrent(record, *stored)
                                                   : P::merge_concurrent_from(record, *stored, *stored);
            auto applied = TRY(store_queued_if_unchanged(store, record.id, TRY(P::serialize(merged)), seen));
            if (applied.written)
                return StoredMerge{std::move(merged), applied.row_after};
        }
        return std::unexpected(fmt::format("{} {} kept changing while it was saved", P::record_key, record.id));
    }

    // Conversations: a save made from an older copy, here or on another
    // device, is merged with the stored copy and the server's instead of
    // dropped, so that messages added on either side are all kept.
    static Status save_legacy_merged(const Services& services, const Record& record)
    {
        auto& store = services.store;
        if (TRY(shadowed_by_tombstone(store, record)))
            return {};
        auto agreed = TRY(last_synced_copy(store, record.id));
        auto stored = TRY(store_queued_merged(store, record));
        if (auto imported = import_once(services); !imported)
            return queue_push_then_fail(store, record.id, imported.error());
        auto remote = fetch_remote(services);
        if (!remote)
            return queue_push_then_fail(store, record.id, remote.error());
        Record outgoing = std::move(stored.record);
        const Record* server_copy = find_by_id(*remote, record.id);
        if (server_copy)
            outgoing = agreed ? P::merge_concurrent_from(std::move(outgoing), *server_copy, *agreed)
                              : P::merge_concurrent(std::move(outgoing), *server_copy);
        auto written = TRY(write_back_unless_changed(store, outgoing, stored.row_after));
        if (!written.written)  // a later save has stored and queued the row
            return {};
        if (server_copy && *server_copy == outgoing)  // nothing the server lacks
            return dequeue_unless_changed(store, outgoing.id, written.row_after);
        if (auto sent = backend_workspace::put_workspace_object(services.session, P::collection, outgoing.id, outgoing);
            !sent)
            return queue_push_then_fail(store, outgoing.id, sent.error());
        return dequeue_unless_changed(store, outgoing.id, written.row_after);
    }

    // Categories, zones and the like: the front end's record is sent as it
    // is, unless the server holds a strictly newer copy. The save stays queued
    // until the server has taken it, so that a list running meanwhile never
    // prunes it as gone from the server, and a write the server did not take
    // is resent by the next list.
    static Status save_legacy_unless_newer(const Services& services, const Record& record)
    {
        if constexpr (P::merges_concurrent_edits)
            return save_legacy_merged(services, record);
        auto& store = services.store;
        if (TRY(shadowed_by_tombstone(store, record)))
            return {};
        if constexpr (P::drops_saves_older_than_stored) {
            auto stored = TRY(local_store::get_object<P>(store, P::collection, record.id));
            if (stored && P::newer(*stored, record))
                return {};
        }
        auto store_then_fail = [&](std::string error) -> Status {
            if (!TRY(store_queued_unless_stored_newer(store, record)))
                return {};
            return queue_push_then_fail(store, record.id, std::move(error));
        };
        if (auto imported = import_once(services); !imported)
            return store_then_fail(imported.error());
        auto remote = fetch_remote(services);
        if (!remote)
            return store_then_fail(remote.error());
        if (const Record* server_copy = find_by_id(*remote, record.id); server_copy && P::newer(*server_copy, record))
            return {};
        if (!TRY(store_queued_unless_stored_newer(store, record)))
            return {};
        auto seen = TRY(local_store::read_row_version(store, P::collection, record.id));
        if (auto sent = backend_workspace::put_workspace_object(services.session, P::collection, record.id, record);
            !sent)
            return queue_push_then_fail(store, record.id, sent.error());
        return dequeue_unless_changed(store, record.id, seen);
    }
};

}  // namespace sync_collection
