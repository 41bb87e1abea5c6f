#pragma once
// The legacy half of a synced collection's flows (see collection.hpp): the
// list that fetches the whole collection and merges it with the local one,
// the push and delete queues for what did not reach the server, and the two
// kinds of save, stamped past the server's copy or sent unless the server's
// copy is newer. Included at the end of collection.hpp, whose class declares
// these members.
#include "sync_collection/collection.hpp"

namespace sync_collection {

template <CollectionPolicy P>
auto SyncedCollection<P>::obtain_remote(const Services& services) -> RemoteSide
{
    auto turn = take_merge_turn(services.store);
    if (import_once(services)) {
        auto rows = row_versions(services.store);
        auto queued = queued_push_ids(services.store, P::push_queue);
        if (rows && queued) {
            auto fetched = fetch_remote_listing(services);
            if (fetched) {
                P::remember_remote(services.store, std::move(fetched->body));
                return {
                    .records = std::move(fetched->records),
                    .authoritative = true,
                    .rows_before_fetch = std::move(*rows),
                    .queued_before_fetch = {queued->begin(), queued->end()},
                    .complete = fetched->unreadable == 0,
                    .turn = std::move(turn),
                };
            }
            log_serving_local("list fetch", std::unexpected(fetched.error()));
        }
    }
    return unfetched_remote(services);
}

// The server's list when this call has not read it: the one the collection
// kept from its last fetch, if it keeps one, which settles and prunes nothing.
template <CollectionPolicy P>
auto SyncedCollection<P>::unfetched_remote(const Services& services) -> RemoteSide
{
    return {P::fallback_remote(services.store).value_or(Records{}), false, {}, {}};
}

// Records written after this instant (less a minute) are never taken for
// deletions made elsewhere.
template <CollectionPolicy P>
auto SyncedCollection<P>::legacy_horizon() -> std::int64_t
{
    return std::max<std::int64_t>(0, local_store::now_epoch_ms());
}

template <CollectionPolicy P>
auto SyncedCollection<P>::list_legacy(const Services& services) -> std::expected<Records, std::string>
{
    const auto horizon = legacy_horizon();
    return answer_legacy(services, obtain_remote(services), horizon);
}

// The legacy list given the server's side: with a list fetched in this call,
// the queues are settled and what the server no longer holds is pruned; then
// the local records and the server's are merged, sorted and filtered.
template <CollectionPolicy P>
auto SyncedCollection<P>::answer_legacy(const Services& services, RemoteSide remote, std::int64_t horizon)
    -> std::expected<Records, std::string>
{
    const auto tombstones = TRY(tombstones_for(services.store, remote));
    TRY(settle_with_server(services, remote, tombstones));
    return build_legacy(services, std::move(remote), tombstones, horizon);
}

// As list_legacy, stopping before the load when the answer is the one `ask` offers.
template <CollectionPolicy P>
auto SyncedCollection<P>::list_legacy_asked(const Services& services, ListAsk& ask)
    -> std::expected<std::optional<Records>, std::string>
{
    const auto horizon = legacy_horizon();
    auto remote = obtain_remote(services);
    // Read before the tombstones, so that a version is only given to an
    // answer whose every local read saw the store at one count.
    const std::int64_t counter_before = TRY(local_store::read_change_counter(services.store, P::collection));
    const auto tombstones = TRY(tombstones_for(services.store, remote));
    TRY(settle_with_server(services, remote, tombstones));
    if (TRY(legacy_stops_unchanged(services, remote, counter_before, ask)))
        return std::nullopt;
    return TRY(build_legacy(services, std::move(remote), tombstones, horizon));
}

// With a list fetched in this call, the queues are settled.
template <CollectionPolicy P>
auto SyncedCollection<P>::settle_with_server(const Services& services, RemoteSide& remote,
                                             const sync_engine::Tombstones& tombstones) -> Status
{
    if (!remote.authoritative)
        return {};
    TRY(remember_listed(services.store, remote));
    settle_deletes(services, remote.records, tombstones);
    if constexpr (P::queues_local_newer)
        (void)queue_local_newer(services.store, remote.records);
    // The server now holds what the flush sent, although the list was
    // fetched before: counting it in keeps the prune from taking it for
    // deleted elsewhere.
    if (auto sent = flush_pending_pushes(services, remote.records, *remote.turn))
        std::ranges::move(*sent, std::back_inserter(remote.records));
    return {};
}

// The local records, pruned of what the server no longer holds when its
// list was fetched in this call, merged with the server's, sorted and filtered.
template <CollectionPolicy P>
auto SyncedCollection<P>::build_legacy(const Services& services, RemoteSide remote,
                                       const sync_engine::Tombstones& tombstones, std::int64_t horizon)
    -> std::expected<Records, std::string>
{
    auto local = TRY(load_normalized(services.store));
    if (remote.authoritative) {
        // A sign-out while the queues went out leaves the list to nobody:
        // nothing is pruned for a user who has gone.
        TRY(services.session.ensure_same_user());
        if (remote.complete)
            local = TRY(purge_absent(services.store, std::move(local), remote, horizon));
    }
    // The store holds each id once, so without a server list there is nothing to merge.
    auto merged = remote.records.empty() ? std::move(local) : merge(std::move(local), std::move(remote.records));
    return P::finish_list(services, records::drop_tombstoned(sorted_for_list(std::move(merged)), tombstones), false,
                          remote.authoritative);
}

// A legacy answer is given a version only when it is the same for every list
// that finds the same count and the same server list: nothing was written
// since the count before the tombstones were read, and the prune, which
// depends on the clock, has nothing to take.
template <CollectionPolicy P>
auto SyncedCollection<P>::legacy_stops_unchanged(const Services& services, const RemoteSide& remote,
                                                 std::int64_t counter_before, ListAsk& ask)
    -> std::expected<bool, std::string>
{
    const std::int64_t counter = TRY(local_store::read_change_counter(services.store, P::collection));
    if (counter != counter_before || !prunes_nothing(remote))
        return false;
    if (!ask.settle(false, P::collection, counter, TRY(remote_basis(remote))))
        return false;
    return hands_over_unchanged(services, ask);
}

// Whether the prune of this list has nothing to take: every local record
// live before the fetch is on the server's list (a row written since is
// never pruned by this list).
template <CollectionPolicy P>
auto SyncedCollection<P>::prunes_nothing(const RemoteSide& remote) -> bool
{
    if (P::prune == PruneRule::never || !remote.authoritative || !remote.complete)
        return true;
    std::unordered_set<std::string_view> listed;
    listed.reserve(remote.records.size());
    for (const auto& record : remote.records)
        listed.insert(record.id);
    return std::ranges::all_of(remote.rows_before_fetch,
                               [&](const auto& row) { return row.second.deleted || listed.contains(row.first); });
}

// The server's list as the version names it: whether this call fetched it,
// and a digest of the records.
template <CollectionPolicy P>
auto SyncedCollection<P>::remote_basis(const RemoteSide& remote) -> std::expected<std::string, std::string>
{
    std::string text;
    append_records(text, remote.records, 0, remote.records.size(), 0);
    return fmt::format("{}{}.{}", remote.authoritative ? "fetched" : "kept", remote.complete ? "" : "-partial",
                       local_store::text_digest(text));
}

template <CollectionPolicy P>
auto SyncedCollection<P>::merge(Records local, Records remote) -> Records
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
template <CollectionPolicy P>
auto SyncedCollection<P>::tombstones_for(local_store::UserStore& store, const RemoteSide& remote)
    -> std::expected<sync_engine::Tombstones, std::string>
{
    if (!remote.authoritative && remote.records.empty())
        return sync_engine::Tombstones{};
    return local_store::list_tombstones(store, P::collection);
}

// The policy's order; ties fall back to the id so that equal stamps list
// the same way every time.
template <CollectionPolicy P>
auto SyncedCollection<P>::listed_before(const Record& a, const Record& b) -> bool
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
template <CollectionPolicy P>
auto SyncedCollection<P>::sorted_for_list(Records records) -> Records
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
template <CollectionPolicy P>
auto SyncedCollection<P>::settle_deletes(const Services& services, const Records& remote,
                                         const sync_engine::Tombstones& tombstones) -> void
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
template <CollectionPolicy P>
auto SyncedCollection<P>::flush_one(const Services& services, const std::string& id, const Records& remote,
                                    Records& sent, const MergeTurn& turn) -> Status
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
        if (const Record* server_copy = find_by_id(remote, id)) {  // edited since elsewhere: both edits go out
            // What this device removed before the write was queued stays removed.
            auto agreed = TRY(agreed_copy(store, id, turn));
            record = agreed ? P::merge_concurrent_from(std::move(record), *server_copy, *agreed)
                            : P::merge_concurrent(std::move(record), *server_copy);
        }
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
    if constexpr (P::merges_concurrent_edits)
        TRY(remember_agreed(store, outgoing, turn));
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
template <CollectionPolicy P>
auto SyncedCollection<P>::write_back_unless_changed(local_store::UserStore& store, const Record& copy,
                                                    const local_store::ExpectedRow& seen)
    -> std::expected<local_store::Applied, std::string>
{
    return local_store::store_pulled_object(store, P::collection, copy.id, json::to_value(copy), 0, seen);
}

// Removes the id's queue entry while its row is still the one `seen`
// describes; a write that landed meanwhile keeps the id queued, so that
// it goes out too.
template <CollectionPolicy P>
auto SyncedCollection<P>::dequeue_unless_changed(local_store::UserStore& store, const std::string& id,
                                                 const local_store::ExpectedRow& seen) -> Status
{
    auto dequeued = TRY(local_store::purge_queue_entry_if_unchanged(store, P::collection, id, P::push_queue, seen));
    if (dequeued.written)
        return {};
    return enqueue_push(store, P::push_queue, id);
}

template <CollectionPolicy P>
auto SyncedCollection<P>::shadowed_by_tombstone(local_store::UserStore& store, const Record& record)
    -> std::expected<bool, std::string>
{
    auto tombstone = local_store::read_tombstone_updated_at(store, P::collection, record.id);
    if (!tombstone)
        return std::unexpected(tombstone.error());
    return *tombstone && **tombstone >= record.updatedAt;
}

template <CollectionPolicy P>
auto SyncedCollection<P>::queue_push_then_fail(local_store::UserStore& store, const std::string& id, std::string error)
    -> Status
{
    TRY(enqueue_push(store, P::push_queue, id));
    if constexpr (!P::reports_unsent_save)
        return {};
    return std::unexpected(std::move(error));
}

template <CollectionPolicy P>
auto SyncedCollection<P>::queue_delete_then_fail(local_store::UserStore& store, const std::string& id,
                                                 std::string error) -> Status
{
    if (auto queued = sync_engine::queue_pending_delete(store, P::collection, id); !queued)
        return queued;
    return std::unexpected(std::move(error));
}

// Tasks and overlays: the write lands locally and is queued until the
// server takes a copy stamped past its own.
template <CollectionPolicy P>
auto SyncedCollection<P>::save_legacy_stamped(const Services& services, const Record& record,
                                              const local_store::ExpectedRow& over) -> std::expected<bool, std::string>
{
    auto& store = services.store;
    const auto turn = take_merge_turn(store);
    std::optional<Record> agreed;
    if constexpr (P::merges_concurrent_edits)
        agreed = TRY(agreed_copy(store, record.id, turn));
    const auto stored = TRY(store_queued_if_unchanged(store, record.id, TRY(P::serialize(record)), over));
    if (!stored.written)
        return false;
    if (P::holds_push(record))
        return true;
    TRY(send_stamped(services, record, agreed, stored.row_after, turn));
    return true;
}

// The copy a stamped save sends: for a collection that merges, judged
// against the copy both sides last agreed on when this device knows it,
// so that what the save removed is not brought back by the server's copy.
template <CollectionPolicy P>
auto SyncedCollection<P>::stamped_for_push(Record record, const Records& remote, const std::optional<Record>& agreed)
    -> Record
{
    if constexpr (P::merges_concurrent_edits) {
        const Record* server_copy = find_by_id(remote, record.id);
        if (server_copy && agreed)
            return P::merge_concurrent_from(std::move(record), *server_copy, *agreed);
    }
    return P::stamp_for_push(std::move(record), remote);
}

template <CollectionPolicy P>
auto SyncedCollection<P>::send_stamped(const Services& services, Record record, const std::optional<Record>& agreed,
                                       const local_store::ExpectedRow& seen, const MergeTurn& turn) -> Status
{
    auto& store = services.store;
    if (auto imported = import_once(services); !imported)
        return queue_push_then_fail(store, record.id, imported.error());
    auto remote = fetch_remote(services);
    if (!remote)
        return queue_push_then_fail(store, record.id, remote.error());
    (void)flush_pending_pushes_except(services, *remote, record.id, turn);
    Record outgoing = stamped_for_push(std::move(record), *remote, agreed);
    auto written = TRY(write_back_unless_changed(store, outgoing, seen));
    if (!written.written)  // a later save, a delete or a list's flush has sent or queued the row
        return {};
    if (auto sent = backend_workspace::put_workspace_object(services.session, P::collection, outgoing.id, outgoing);
        !sent)
        return queue_push_then_fail(store, outgoing.id, sent.error());
    if constexpr (P::merges_concurrent_edits)
        TRY(remember_agreed(store, outgoing, turn));
    return dequeue_unless_changed(store, outgoing.id, written.row_after);
}

// Stores the record's text with its queue entry in one transaction, while
// the row is still the version `seen`. It stays queued until the server has
// taken it: a list running meanwhile must not take the row for deleted
// elsewhere because the server does not list it yet, and a run that ends
// early leaves it to the next flush.
template <CollectionPolicy P>
auto SyncedCollection<P>::store_queued_if_unchanged(local_store::UserStore& store, const std::string& id,
                                                    const std::string& text, const local_store::ExpectedRow& seen)
    -> std::expected<local_store::Applied, std::string>
{
    // The key is read before the turn: the first read of a run asks the credential store.
    TRY(store.vault_key());
    auto transaction = TRY(local_store::WriteTransaction::begin(store));
    auto applied = TRY(local_store::put_object_text_if_unchanged(store, P::collection, id, text, std::nullopt,
                                                                 local_store::PushQueue::leave_clean, seen));
    if (applied.written) {
        TRY(enqueue_push(store, P::push_queue, id));
        TRY(transaction.commit());
    }
    return applied;
}

// Stores the record with its queue entry in one transaction, as
// store_queued_if_unchanged does, unless a delete at least as new stands
// against it, or the policy drops saves older than the stored copy and one
// stored meanwhile is newer (false then). The row is written only while it
// is still the version checked, so a delete or a newer copy stored by
// another run while this one talked to the server is never written over.
template <CollectionPolicy P>
auto SyncedCollection<P>::store_queued_unless_stored_newer(local_store::UserStore& store, const Record& record)
    -> std::expected<bool, std::string>
{
    const auto text = TRY(P::serialize(record));
    for (int attempt = 0; attempt < save_attempts; ++attempt) {
        const auto seen = TRY(unshadowed_row(store, record));
        if (!seen)
            return false;
        if constexpr (P::drops_saves_older_than_stored) {
            auto stored = TRY(local_store::get_object<P>(store, P::collection, record.id));
            if (stored && P::newer(*stored, record))
                return false;
        }
        if (TRY(store_queued_if_unchanged(store, record.id, text, *seen)).written)
            return true;
    }
    return std::unexpected(kept_changing(record.id));
}

// A collection that merges three ways keeps, device-local, the server's copy
// of each record as listed or taken by a push: the base that a later save
// from an older copy is judged against, so that what another device removed
// since is not brought back. (A legacy list stores nothing else.) A record
// whose own write was waiting to go out when the list was fetched keeps the
// copy agreed before that write: the server's copy is not agreed until the
// flush has merged the write into it.
template <CollectionPolicy P>
auto SyncedCollection<P>::remember_listed(local_store::UserStore& store, const RemoteSide& remote) -> Status
{
    if constexpr (P::merges_concurrent_edits) {
        auto transaction = TRY(local_store::WriteTransaction::begin(store));
        for (const Record& record : remote.records)
            if (!remote.queued_before_fetch.contains(record.id))
                TRY(remember_agreed(store, record, *remote.turn));
        return transaction.commit();
    }
    return {};
}

template <CollectionPolicy P>
auto SyncedCollection<P>::remember_agreed(local_store::UserStore& store, const Record& server_copy, const MergeTurn&)
    -> Status
{
    return sync_engine::remember_base(store, P::collection, server_copy.id, json::to_value(server_copy),
                                      sync_engine::BaseKept::whole);
}

// What the server held of the record when this device last saw it: the base
// a list or a push kept, else the stored copy while nothing of it waits to
// go out.
template <CollectionPolicy P>
auto SyncedCollection<P>::agreed_copy(local_store::UserStore& store, const std::string& id, const MergeTurn&)
    -> std::expected<std::optional<Record>, std::string>
{
    auto kept = TRY(sync_engine::read_base(store, P::collection, id, sync_engine::BaseKept::whole));
    if (kept) {
        if (auto read = json::read_value<Record>(*kept)) {
            P::normalize(*read);
            return std::optional<Record>(std::move(*read));
        }
    }
    return last_synced_copy(store, id);
}

// The stored copy while nothing of it waits to go out: what the server held
// when this device last synced the record.
template <CollectionPolicy P>
auto SyncedCollection<P>::last_synced_copy(local_store::UserStore& store, const std::string& id)
    -> std::expected<std::optional<Record>, std::string>
{
    auto stored = TRY(local_store::get_object<P>(store, P::collection, id));
    if (!stored)
        return std::nullopt;
    auto queued = TRY(queued_push_ids(store, P::push_queue));
    if (std::ranges::find(queued, id) != queued.end())
        return std::nullopt;
    return stored;
}

// Stores the record merged with the copy stored before it, queued, while
// that copy is still the one merged with.
template <CollectionPolicy P>
auto SyncedCollection<P>::store_queued_merged(local_store::UserStore& store, const Record& record)
    -> std::expected<std::optional<StoredMerge>, std::string>
{
    for (int attempt = 0; attempt < save_attempts; ++attempt) {
        const auto unshadowed = TRY(unshadowed_row(store, record));
        if (!unshadowed)
            return std::nullopt;
        const auto& seen = *unshadowed;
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
    return std::unexpected(kept_changing(record.id));
}

// Conversations: a save made from an older copy, here or on another
// device, is merged with the stored copy and the server's instead of
// dropped, so that messages added on either side are all kept.
template <CollectionPolicy P>
auto SyncedCollection<P>::save_legacy_merged(const Services& services, const Record& record) -> Status
{
    auto& store = services.store;
    const auto turn = take_merge_turn(store);
    auto agreed = TRY(agreed_copy(store, record.id, turn));
    auto stored = TRY(store_queued_merged(store, record));
    if (!stored)  // a delete at least as new stands
        return {};
    if (auto imported = import_once(services); !imported)
        return queue_push_then_fail(store, record.id, imported.error());
    auto remote = fetch_remote(services);
    if (!remote)
        return queue_push_then_fail(store, record.id, remote.error());
    Record outgoing = std::move(stored->record);
    const Record* server_copy = find_by_id(*remote, record.id);
    if (server_copy)
        outgoing = agreed ? P::merge_concurrent_from(std::move(outgoing), *server_copy, *agreed)
                          : P::merge_concurrent(std::move(outgoing), *server_copy);
    auto written = TRY(write_back_unless_changed(store, outgoing, stored->row_after));
    if (!written.written)  // a later save has stored and queued the row
        return {};
    if (server_copy && *server_copy == outgoing) {  // nothing the server lacks
        TRY(remember_agreed(store, outgoing, turn));
        return dequeue_unless_changed(store, outgoing.id, written.row_after);
    }
    if (auto sent = backend_workspace::put_workspace_object(services.session, P::collection, outgoing.id, outgoing);
        !sent)
        return queue_push_then_fail(store, outgoing.id, sent.error());
    TRY(remember_agreed(store, outgoing, turn));
    return dequeue_unless_changed(store, outgoing.id, written.row_after);
}

// Categories, zones and the like: the front end's record is sent as it
// is, unless the server holds a strictly newer copy. The save stays queued
// until the server has taken it, so that a list running meanwhile never
// prunes it as gone from the server, and a write the server did not take
// is resent by the next list.
template <CollectionPolicy P>
auto SyncedCollection<P>::save_legacy_unless_newer(const Services& services, const Record& record) -> Status
{
    if constexpr (P::merges_concurrent_edits)
        return save_legacy_merged(services, record);
    auto& store = services.store;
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
    if (auto sent = backend_workspace::put_workspace_object(services.session, P::collection, record.id, record); !sent)
        return queue_push_then_fail(store, record.id, sent.error());
    return dequeue_unless_changed(store, record.id, seen);
}

}  // namespace sync_collection
