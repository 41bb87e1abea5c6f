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
#include "local_store/digest.hpp"
#include "local_store/guarded_write.hpp"
#include "local_store/meta.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/random.hpp"
#include "local_store/write_transaction.hpp"
#include "records/conversions.hpp"
#include "result/try.hpp"
#include "sync_collection/list_stream.hpp"
#include "sync_collection/list_text.hpp"
#include "sync_collection/list_version.hpp"
#include "sync_collection/policy.hpp"
#include "sync_collection/services.hpp"
#include "sync_engine/merge.hpp"
#include "sync_engine/server_base.hpp"
#include "sync_engine/switch.hpp"
#include "text/white_space.hpp"
#include "json/read.hpp"
#include "json/text.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <expected>
#include <fmt/format.h>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sync_collection {

template <CollectionPolicy P>
class SyncedCollection {
public:
    using Services = typename P::CallServices;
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
        // Taken before the fetch, for settling with the server: it reads and moves
        // the copies both sides agreed on.
        std::optional<MergeTurn> turn = std::nullopt;
    };

    static MergeTurn take_merge_turn(local_store::UserStore& store)
    {
        return MergeTurn(store, P::collection, P::merges_concurrent_edits);
    }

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
        return list_in_mode(services, TRY(prologue(services.store)));
    }

    // The list once its prologue has settled the mode (true: sync v2): the
    // exchange with the server, then the answer.
    static std::expected<Records, std::string> list_in_mode(const Services& services, bool v2)
    {
        auto listed = v2 ? P::finish_list(services, TRY(list_v2(services)), true, true) : legacy_list(services);
        TRY(services.session.ensure_same_user());
        return listed;
    }

    // Whether a signed-in list can tell its caller that its answer is the one
    // the caller keeps (see list_version.hpp): the collection's list ends in
    // the shared merge and sort, with no step of its own.
    static constexpr bool answers_unchanged_signed_in = !P::lists_legacy_itself && FinishesListPlainly<P>;

    // As list_in_mode, for a caller that offers the version of the answer it
    // keeps: nullopt when the list stopped after its exchange because its
    // answer is that one. Every step of the exchange runs as in any list.
    static std::expected<std::optional<Records>, std::string>
    list_asked(const Services& services, bool v2, ListAsk& ask) requires answers_unchanged_signed_in
    {
        std::optional<Records> listed;
        if (v2) {
            exchange_v2(services);
            const auto counter = TRY(local_store::read_change_counter(services.store, P::collection));
            if (ask.settle(true, P::collection, counter, {}) && TRY(hands_over_unchanged(services, ask)))
                return std::nullopt;
            listed = TRY(P::finish_list(services, TRY(load_normalized(services.store)), true, true));
        } else {
            listed = TRY(list_legacy_asked(services, ask));
            if (!listed)  // handed over once the user was checked
                return std::nullopt;
        }
        TRY(services.session.ensure_same_user());
        return listed;
    }

    // The answer of a list made from the local state alone, as a list whose
    // push or pull failed serves it: the store, and in the legacy mode the
    // server's list as last fetched, under the same merge. It sends nothing,
    // settles no queue and prunes nothing.
    static std::expected<Records, std::string> local_list(const Services& services, bool v2)
    {
        if (v2)
            return P::finish_list(services, TRY(load_normalized(services.store)), true, false);
        return answer_legacy(services, unfetched_remote(services), local_store::now_epoch_ms());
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
            auto transaction = TRY(local_store::WriteTransaction::begin(services.store));
            for (const auto& each : ids)
                TRY(local_store::write_tombstone(services.store, P::collection, each, local_store::delete_marker(each),
                                                 queue));
            TRY(transaction.commit());
        }
        if (v2) {
            (void)P::push_changes(services, {});  // stays dirty for the next push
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

    // Queues again the deletes the server has not taken, and sends those that
    // still apply (legacy).
    static void settle_deletes(const Services& services, const Records& remote,
                               const sync_engine::Tombstones& tombstones);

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
    static std::expected<Records, std::string> flush_pending_pushes(const Services& services, const Records& remote,
                                                                    const MergeTurn& turn)
    {
        return flush_pending_pushes_except(services, remote, {}, turn);
    }

    // Queues every local record that is newer than a server's copy of it.
    static Status queue_local_newer(local_store::UserStore& store, const Records& remote)
    {
        auto local = load_normalized(store);
        if (!local)
            return std::unexpected(local.error());
        // Each local record is looked up among the server's copies by id: a scan of the server's
        // list for each one grew with the square of the collection.
        std::unordered_map<std::string_view, std::int64_t> oldest_listed;
        oldest_listed.reserve(remote.size());
        for (const auto& server_copy : remote) {
            auto [at, added] = oldest_listed.try_emplace(server_copy.id, server_copy.updatedAt);
            if (!added)
                at->second = std::min(at->second, server_copy.updatedAt);
        }
        for (const auto& record : *local) {
            const auto listed = oldest_listed.find(record.id);
            if (listed != oldest_listed.end() && listed->second < record.updatedAt) {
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
        if constexpr (std::default_initializable<Record> && std::is_move_assignable_v<Record>) {
            if (ListStream* stream = ListStream::take_for_load())
                return load_streaming(store, *stream);
        }
        auto loaded = local_store::load_collection<P>(store, P::collection);
        if (!loaded)
            return std::unexpected(loaded.error());
        for (auto& record : *loaded)
            P::normalize(record);
        return loaded;
    }

    // The list's order, as a load's stream writes its records in it.
    struct StreamOrder {
        static bool before(const Record& a, const Record& b) { return listed_before(a, b); }
        static bool ahead_of_rows_written_by(const Record& record, std::int64_t row_stamp)
        {
            return P::listed_ahead_of_rows_written_by(record, row_stamp);
        }
    };

    // As load_normalized, each record also written to the list's stream, in the
    // list's order, while the rest are read. A load large enough to run on several
    // threads has no order to stream in.
    static std::expected<Records, std::string> load_streaming(local_store::UserStore& store, ListStream& stream)
    {
        const std::size_t rows = TRY(local_store::count_rows(store, P::collection));
        if (rows >= local_store::parallel_load_rows) {
            stream.stop();
            return load_normalized(store);
        }
        Records records;
        records.reserve(rows);
        WrittenAlongside<Record, StreamOrder> writing(stream, records.data(), records.capacity());
        auto read = [&](std::string_view text, std::int64_t row_stamp) {
            // Rows written since they were counted: the records would move under the writer.
            if (records.size() == records.capacity())
                writing.finish(false);
            Record& record = records.emplace_back();
            if (!local_store::read_record_into<P>(text, record)) {
                records.pop_back();
                return false;
            }
            P::normalize(record);
            writing.loaded(records.size(), row_stamp);
            return true;
        };
        TRY(local_store::scan_collection_stamped(store, P::collection, read));
        writing.finish(true);
        return records;
    }

    // The start of every call: the one-time migrations, then the mode of the
    // call (true for sync v2), with the unsent work moved to it.
    static std::expected<bool, std::string> prologue(local_store::UserStore& store)
    {
        TRY(P::migrate(store));
        return enter(store);
    }

    // Whether a delete at least as new as the record stands against its save.
    static std::expected<bool, std::string> shadowed_by_tombstone(local_store::UserStore& store, const Record& record);

    // The row a save of the record may write over, or nullopt when a delete
    // at least as new stands against it. A save writes only while the row is
    // still this version, so a delete landing after the check makes it write
    // nothing.
    using UnshadowedRow = std::optional<local_store::ExpectedRow>;
    static std::expected<UnshadowedRow, std::string> unshadowed_row(local_store::UserStore& store, const Record& record)
    {
        // The version first: a delete landing between the two reads is seen by the second.
        auto seen = TRY(local_store::read_row_version(store, P::collection, record.id));
        if (TRY(shadowed_by_tombstone(store, record)))
            return std::nullopt;
        return seen;
    }

    // How often a save looks again at a row that moved under it before it gives up.
    static constexpr int save_attempts = 3;

    static std::string kept_changing(const std::string& id)
    {
        return fmt::format("{} {} kept changing while it was saved", P::record_key, id);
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
        // A record refused is refused before the call's prologue touches the store.
        P::normalize(record);
        TRY(P::check_save(record));
        TRY(check_id(record.id));
        const bool v2 = TRY(prologue(services.store));
        for (int attempt = 0; attempt < save_attempts; ++attempt) {
            // In either mode a save made from a copy read before a delete that
            // has not reached the server yet must not store the record again:
            // the delete would never go out. The save counts as done.
            const auto unshadowed = TRY(unshadowed_row(services.store, record));
            if (!unshadowed)
                return true;
            const bool stored = TRY(save_in_mode(services, record, guard ? *guard : *unshadowed, v2));
            // A guarded save reports a moved row; any other looks at the row again.
            if (stored || guard)
                return stored;
        }
        return std::unexpected(kept_changing(record.id));
    }

    // The save in the call's mode, writing only over the row `over` describes
    // where the mode stores the record first; false when that row has moved.
    static std::expected<bool, std::string> save_in_mode(const Services& services, const Record& record,
                                                         const local_store::ExpectedRow& over, bool v2)
    {
        if (v2)
            return save_v2(services, record, over);
        if constexpr (P::saves_legacy_itself)
            return P::save_legacy(services, record, over);
        else if constexpr (P::save_style == SaveStyle::store_then_stamp) {
            return save_legacy_stamped(services, record, over);
        } else {
            // Asks the server before it stores, and checks the row itself then.
            TRY(save_legacy_unless_newer(services, record));
            return true;
        }
    }

    // As flush_pending_pushes, leaving out the write of `skipped` that its own save is sending.
    static std::expected<Records, std::string> flush_pending_pushes_except(const Services& services,
                                                                           const Records& remote,
                                                                           std::string_view skipped,
                                                                           const MergeTurn& turn)
    {
        Records sent;
        auto queued = TRY(queued_push_ids(services.store, P::push_queue));
        for (const auto& id : queued) {
            // Once another user is signed in, the rest stays queued for this user's next run.
            TRY(services.session.ensure_same_user());
            if (id != skipped)
                TRY(flush_one(services, id, remote, sent, turn));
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
        return enter_mode(store, P::collection, P::push_queue, P::reads_global_flag_only, P::unsent_writes);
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
        auto fetched = backend_workspace::list_workspace_collection<Record>(
            services.session, P::collection,
            P::keeps_remote_list ? backend_workspace::ListedBody::kept : backend_workspace::ListedBody::dropped);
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
            (void)pull(services, P::collection, merge, P::kept_base);
    }

    static std::expected<Records, std::string> list_v2(const Services& services)
    {
        exchange_v2(services);
        return load_normalized(services.store);
    }

    // The push and pull of a sync v2 list. The local state is served whatever
    // the server says.
    static void exchange_v2(const Services& services)
    {
        if constexpr (P::v2_list_waits_for_import) {
            if (!import_to_workspace(services))
                return;
        }
        const auto merge = dirty_merge();
        pull_before_push(services, merge);
        log_serving_local("v2 push", P::push_changes(services, merge));
        log_serving_local("v2 pull", pull(services, P::collection, merge, P::kept_base));
    }

    // The last check before a list stops with "unchanged": the run's user is
    // still signed in, and the caller has taken the reply.
    static std::expected<bool, std::string> hands_over_unchanged(const Services& services, ListAsk& ask)
    {
        TRY(services.session.ensure_same_user());
        return ask.hand_over_unchanged();
    }

    // Stores the record, marked for the push as `queue` says, if its row is still `over`.
    static std::expected<bool, std::string> store_v2(local_store::UserStore& store, const Record& record,
                                                     const local_store::ExpectedRow& over, local_store::PushQueue queue)
    {
        const auto text = TRY(P::serialize(record));
        return TRY(local_store::put_object_text_if_unchanged(store, P::collection, record.id, text, std::nullopt, queue,
                                                             over))
            .written;
    }

    static std::expected<bool, std::string> save_v2(const Services& services, const Record& record,
                                                    const local_store::ExpectedRow& over)
    {
        const bool kept_here = P::kept_here(record);
        const auto queue = kept_here ? local_store::PushQueue::leave_clean : local_store::PushQueue::mark_dirty;
        if (!TRY(store_v2(services.store, record, over, queue)))
            return false;
        if (kept_here || P::holds_push(record))
            return true;
        const auto merge = dirty_merge();
        pull_before_push(services, merge);
        (void)P::push_changes(services, merge);  // stays dirty for the next push
        TRY(P::record_push_outcome(services, record));
        return true;
    }

    // ---- legacy -----------------------------------------------------------
    // The whole-collection flows of the legacy mode, defined in legacy_flows.hpp.

    static std::expected<Records, std::string> legacy_list(const Services& services)
    {
        if constexpr (P::lists_legacy_itself)
            return P::list_legacy(services);
        else
            return list_legacy(services);
    }
    static RemoteSide obtain_remote(const Services& services);
    static RemoteSide unfetched_remote(const Services& services);
    static std::int64_t legacy_horizon();
    static std::expected<Records, std::string> list_legacy(const Services& services);
    static std::expected<std::optional<Records>, std::string> list_legacy_asked(const Services& services, ListAsk& ask);
    static std::expected<Records, std::string> answer_legacy(const Services& services, RemoteSide remote,
                                                             std::int64_t horizon);
    static Status settle_with_server(const Services& services, RemoteSide& remote,
                                     const sync_engine::Tombstones& tombstones);
    static std::expected<Records, std::string> build_legacy(const Services& services, RemoteSide remote,
                                                            const sync_engine::Tombstones& tombstones,
                                                            std::int64_t horizon);
    static std::expected<bool, std::string> legacy_stops_unchanged(const Services& services, const RemoteSide& remote,
                                                                   std::int64_t counter_before, ListAsk& ask);
    static bool prunes_nothing(const RemoteSide& remote);
    static std::expected<std::string, std::string> remote_basis(const RemoteSide& remote);
    static Records merge(Records local, Records remote);
    static std::expected<sync_engine::Tombstones, std::string> tombstones_for(local_store::UserStore& store,
                                                                              const RemoteSide& remote);
    static bool listed_before(const Record& a, const Record& b);
    static Records sorted_for_list(Records records);
    static Status flush_one(const Services& services, const std::string& id, const Records& remote, Records& sent,
                            const MergeTurn& turn);
    static std::expected<local_store::Applied, std::string>
    write_back_unless_changed(local_store::UserStore& store, const Record& copy, const local_store::ExpectedRow& seen);
    static Status dequeue_unless_changed(local_store::UserStore& store, const std::string& id,
                                         const local_store::ExpectedRow& seen);
    static Status queue_push_then_fail(local_store::UserStore& store, const std::string& id, std::string error);
    static Status queue_delete_then_fail(local_store::UserStore& store, const std::string& id, std::string error);
    static std::expected<bool, std::string> save_legacy_stamped(const Services& services, const Record& record,
                                                                const local_store::ExpectedRow& over);
    static Record stamped_for_push(Record record, const Records& remote, const std::optional<Record>& agreed);
    // `seen`: the row as the save left it, which the stamped copy replaces only while it still is.
    static Status send_stamped(const Services& services, Record record, const std::optional<Record>& agreed,
                               const local_store::ExpectedRow& seen, const MergeTurn& turn);
    static std::expected<local_store::Applied, std::string>
    store_queued_if_unchanged(local_store::UserStore& store, const std::string& id, const std::string& text,
                              const local_store::ExpectedRow& seen);
    static std::expected<bool, std::string> store_queued_unless_stored_newer(local_store::UserStore& store,
                                                                             const Record& record);
    static Status remember_listed(local_store::UserStore& store, const RemoteSide& remote);
    static Status remember_agreed(local_store::UserStore& store, const Record& server_copy, const MergeTurn&);
    static std::expected<std::optional<Record>, std::string> agreed_copy(local_store::UserStore& store,
                                                                         const std::string& id, const MergeTurn&);
    static std::expected<std::optional<Record>, std::string> last_synced_copy(local_store::UserStore& store,
                                                                              const std::string& id);
    struct StoredMerge {
        Record record;
        local_store::ExpectedRow row_after;
    };
    // Nullopt when a delete at least as new stands against the record.
    static std::expected<std::optional<StoredMerge>, std::string> store_queued_merged(local_store::UserStore& store,
                                                                                      const Record& record);
    static Status save_legacy_merged(const Services& services, const Record& record);
    static Status save_legacy_unless_newer(const Services& services, const Record& record);
};

}  // namespace sync_collection

#include "sync_collection/legacy_flows.hpp"
