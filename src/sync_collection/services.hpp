#pragma once
// The store and backend steps that every synced collection shares and that do
// not depend on the record type: the legacy push queue, the sync v2 push and
// pull over the workspace API, and the hand-over of unsent work
// when the sync mode changes.
#include "backend_auth/run_session.hpp"
#include "local_store/user_store.hpp"
#include "sync_engine/dirty_merge.hpp"
#include "sync_engine/server_base.hpp"
#include "json/value.hpp"

#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace sync_collection {

using Status = std::expected<void, std::string>;

// What one run of a collection flow works with: the store of the user the
// run started for, opened once, and the session of that same user, which
// every backend request of the run is sent with.
struct Services {
    local_store::UserStore& store;
    backend_auth::Session& session;
};

// The services of a run begun with `backend_auth::Run::begin`.
inline Services services_of(backend_auth::Run& run) { return {run.store, run.session}; }

// The id of a record given as a JSON value: an "id" string that is not blank,
// returned as it stands; otherwise "{label} is missing a string id".
std::expected<std::string, std::string> extract_record_id(const json::Value& value, std::string_view label);

// Queues the id in the legacy push queue (at most once).
Status enqueue_push(local_store::UserStore& store, std::string_view queue, std::string_view id);
// Removes the id's entry, if any.
Status dequeue_push(local_store::UserStore& store, std::string_view queue, std::string_view id);
// The ids queued, newest entry first.
std::expected<std::vector<std::string>, std::string> queued_push_ids(local_store::UserStore& store,
                                                                     std::string_view queue);

// The ids of a collection whose last write still waits for the server: marked
// dirty for the sync v2 push, or queued in the legacy `queue` (none for a
// collection synced by v2 alone); each id once.
std::expected<std::vector<std::string>, std::string>
unpushed_ids(local_store::UserStore& store, std::string_view collection, std::string_view queue = {});

// Whether the object's last write still waits for the server, as `unpushed_ids`
// would tell, from the object's own rows alone (its row and its queue entry),
// so that the answer costs the same however much else waits.
std::expected<bool, std::string> waits_for_push(local_store::UserStore& store, std::string_view collection,
                                                std::string_view queue, std::string_view id);

// The reply of a synced save, so the page can tell whether its change reached
// the server: {"status":"synced"|"savedLocally","waiting":n}, the status of
// `id` and how many of the collection's changes (`unpushed`) are still to go.
json::Value save_reply(const std::vector<std::string>& unpushed, std::string_view id);

// Held by a collection's one-time import from its marker check to its marker
// write, so that two commands at once never both upload the local records.
std::unique_lock<std::mutex> lock_import(local_store::UserStore& store, std::string_view import_marker);

// A collection that merges three ways judges the server's copy of a record
// against the copy both sides last agreed on, and each exchange that reaches
// the server moves that copy. Its saves, flushes and fetched lists take turns
// from that read to that write: a removal saved while another send of the same
// record is still out must be judged against what that send agreed, or the
// removed part comes back as the other side's addition. The flows that read or
// move the agreed copy take a turn as a parameter, so none can forget it. For
// any other collection a turn holds nothing.
class MergeTurn {
public:
    MergeTurn(local_store::UserStore& store, std::string_view collection, bool merges);

private:
    std::unique_lock<std::mutex> lock_;
};

// The sync v2 exchanges of one collection. Without `merge` a stale
// acknowledgement takes the server's copy; with it, the server's copy is
// merged into the local edit, by the push and by the pull alike.
Status push_dirty(const Services& services, std::string_view collection, const sync_engine::DirtyMerge& merge = {});
// The pull keeps of each copy it stores what `kept` says as its base.
Status pull(const Services& services, std::string_view collection, const sync_engine::DirtyMerge& merge = {},
            sync_engine::BaseKept kept = sync_engine::BaseKept::nothing);

// A list serves the local state whatever its exchange with the server does;
// what failed is written to the log, as "{exchange} failed, serving local state: {error}".
void log_serving_local(std::string_view exchange, const Status& outcome);

// Where the legacy mode keeps the writes of a collection that the server has
// not taken yet.
enum class UnsentWrites {
    push_queue,  // in the collection's push queue
    by_remote_version,  // found by a row stored past the server's copy it was last confirmed at
};

// Reads the mode of one call and moves the queued writes and deletes to it.
std::expected<bool, std::string> enter_mode(local_store::UserStore& store, std::string_view collection,
                                            std::string_view push_queue, bool global_flag_only,
                                            UnsentWrites unsent = UnsentWrites::push_queue);

}  // namespace sync_collection
