/*
 * Sends a collection's dirty objects to the server one by one and settles each row by the reply.
 * For each item the row's version is read first, then the request goes out, and the reply changes
 * the row only if that version still stands; an edit made meanwhile thus stays for the next push.
 * Tombstones end in a purge, live objects in apply_write_ack, where the collection's
 * StaleAckHandler has its say on stale and deleted replies. The base kept for each object follows
 * what the server is known to hold.
 */
#include "sync_engine/push.hpp"

#include "local_store/guarded_write.hpp"
#include "local_store/json_value_policy.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "result/try.hpp"

namespace sync_engine {
namespace {

using local_store::Applied;
using local_store::ExpectedRow;
using local_store::UserStore;

// Drops the Applied result, so a write the guard refused counts as success: the row was edited
// meanwhile and remains for the next push.
std::expected<void, std::string> done(const std::expected<Applied, std::string>& applied)
{
    if (!applied)
        return std::unexpected(applied.error());
    return {};
}

// Removes the object and its base while the row is still as expected.
std::expected<void, std::string> purge_with_base(UserStore& store, std::string_view collection,
                                                 std::string_view object_id, const ExpectedRow& expected, BaseKept kept)
{
    auto purged = TRY(local_store::purge_if_unchanged(store, collection, object_id, expected));
    // A refused purge leaves a live row behind, and that row still needs its base.
    if (purged.written)
        TRY(forget_base(store, collection, object_id, kept));
    return {};
}

// The version read before the request guards the purge after it. If the object is brought back
// while the delete is out, the versions differ and the new content stays in the store.
std::expected<void, std::string> push_tombstone(UserStore& store, SyncTransport& transport, std::string_view collection,
                                                std::string_view object_id, BaseKept kept)
{
    auto version = local_store::read_row_version(store, collection, object_id);
    if (!version)
        return std::unexpected(version.error());
    // Brought back to life (or purged) since the work list was read: the next push sends what is there now.
    if (!*version || !(*version)->deleted)
        return {};
    auto ack = transport.delete_object(collection, object_id);
    if (!ack)
        return std::unexpected(ack.error());
    TRY(store.ensure_same_user());
    return purge_with_base(store, collection, object_id, *version, kept);
}

// A deleted reply takes precedence over a stale one and ends in a guarded purge. A stale reply
// with a copy goes to the handler first; if that answers false, it is settled like an accepted
// write. `ack` is taken by value because the handler may empty its object.
std::expected<void, std::string> apply_write_ack(UserStore& store, std::string_view collection,
                                                 std::string_view object_id, WriteAck ack,
                                                 const ExpectedRow& sent_version, StaleAckHandler& handler)
{
    const auto kept = handler.kept_base();
    // Noted before the handler runs, since the handler may take the copy out. Testing `ack.object`
    // afterwards would confuse that with a reply that brought no copy.
    const bool arrived_with_object = ack.object.has_value();
    bool handled = false;
    if (ack.stale && !ack.deleted && arrived_with_object) {
        auto answer = handler.on_stale_write(store, collection, object_id, ack.object);
        if (!answer)
            return std::unexpected(answer.error());
        handled = *answer;
    } else if (ack.deleted) {
        if (auto answered = handler.on_remote_delete(store, collection, object_id); !answered)
            return answered;
        return purge_with_base(store, collection, object_id, sent_version, kept);
    }
    // Without a sequence or the server's copy the acknowledgement settles
    // nothing: the row stays dirty and goes out again with the next push.
    if (handled || !ack.seq || !arrived_with_object)
        return {};
    if (ack.object) {
        auto applied =
            TRY(local_store::store_pulled_object(store, collection, object_id, *ack.object, *ack.seq, sent_version));
        // A write the server took is its copy now, whether or not an edit
        // landed here meanwhile; a stale copy only once it is stored.
        if (applied.written || !ack.stale)
            TRY(remember_base(store, collection, object_id, *ack.object, kept));
        // The row holds a newer edit, so the server's copy has found no place under this id; the
        // handler gets the chance to keep it elsewhere.
        if (ack.stale && !applied.written)
            return handler.on_server_copy_not_stored(store, collection, object_id, *ack.object);
        return {};
    }
    // Reached only when the handler took the copy out and answered false: the local content stays
    // and just the sequence is recorded.
    return done(local_store::mark_clean_if_unchanged(store, collection, object_id, *ack.seq, sent_version));
}

std::expected<void, std::string> push_live_object(UserStore& store, SyncTransport& transport,
                                                  std::string_view collection, std::string_view object_id,
                                                  StaleAckHandler& handler)
{
    // The version is read before the content, so that an edit landing in
    // between makes the acknowledgement look stale to the guard, never the
    // other way round.
    auto version = local_store::read_row_version(store, collection, object_id);
    if (!version)
        return std::unexpected(version.error());
    // Deleted or purged since the work list was read. A deletion goes out as a tombstone with the
    // next push.
    if (!*version || (*version)->deleted)
        return {};
    auto object = local_store::get_object<local_store::JsonValuePolicy>(store, collection, object_id);
    if (!object)
        return std::unexpected(object.error());
    if (!*object)
        return {};
    std::optional<std::int64_t> base;
    // Only a stamp is sent along. With a kept stamp of 500 the write goes through
    // put_object_from_base with 500; with none stored, or another kind of base, it is a plain
    // put_object.
    if (handler.kept_base() == BaseKept::stamp)
        base = TRY(read_base_stamp(store, collection, object_id));
    auto ack = base ? transport.put_object_from_base(collection, object_id, **object, *base)
                    : transport.put_object(collection, object_id, **object);
    if (!ack)
        return std::unexpected(ack.error());
    TRY(store.ensure_same_user());
    return apply_write_ack(store, collection, object_id, std::move(*ack), *version, handler);
}

}  // namespace

// Reads the row's version afresh instead of using the one that was sent, so an edit made while the
// write was out is part of the merge. No sequence is passed, as the handler is not given one.
// `object` must hold a value, which apply_write_ack checks before calling.
std::expected<bool, std::string> MergingStaleAckHandler::on_stale_write(UserStore& store, std::string_view collection,
                                                                        std::string_view object_id,
                                                                        std::optional<json::Value>& object)
{
    auto version = TRY(local_store::read_row_version(store, collection, object_id));
    return merge_into_dirty_row(store, collection, object_id, *object, std::nullopt, version, merge_);
}

// Takes no lock itself. `deleted` comes from a list that may be out of date, so both paths read
// the row again and do nothing if it no longer fits.
std::expected<void, std::string> push_one_object(UserStore& store, SyncTransport& transport,
                                                 std::string_view collection, std::string_view object_id, bool deleted,
                                                 StaleAckHandler& handler)
{
    if (deleted)
        return push_tombstone(store, transport, collection, object_id, handler.kept_base());
    return push_live_object(store, transport, collection, object_id, handler);
}

std::expected<void, std::string> push_dirty_objects(UserStore& store, SyncTransport& transport,
                                                    std::string_view collection, StaleAckHandler& handler)
{
    auto serialised = store.lock_sync(collection);
    auto work = TRY(local_store::list_dirty_objects(store, collection));
    std::optional<std::string> first_failure;
    for (const auto& item : work) {
        auto pushed = push_one_object(store, transport, collection, item.object_id, item.deleted, handler);
        if (pushed)
            continue;
        // Tells a changed user, which ends the push, from a failure of this object alone. If the
        // second of three objects fails, the third is still sent and the second's error is
        // returned.
        TRY(store.ensure_same_user());
        if (!first_failure)
            first_failure = std::move(pushed.error());
    }
    if (first_failure)
        return std::unexpected(std::move(*first_failure));
    return {};
}

}  // namespace sync_engine
