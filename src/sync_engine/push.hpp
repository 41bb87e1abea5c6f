#pragma once
// The sync v2 push: every dirty object of one collection goes to the server,
// one request per object, oldest local change first, and each
// acknowledgement is applied to the store. A collection that keeps the
// stamp of its base sends it with each write, so that a server that checks it
// answers with its own copy instead of overwriting an edit the write never saw. One object's failure never stops
// the others; the push reports the first failure. A change of the signed-in
// user stops the push at once, before the reply in hand is applied.
#include "local_store/user_store.hpp"
#include "sync_engine/dirty_merge.hpp"
#include "sync_engine/server_base.hpp"
#include "sync_engine/transport.hpp"
#include "json/value.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace sync_engine {

// What a collection does when the server answers a write with its own copy
// (stale) or says the object is deleted. Notes keep a conflict copy; every
// other collection uses NoopStaleAckHandler.
class StaleAckHandler {
public:
    virtual ~StaleAckHandler() = default;
    // true: the handler has dealt with the object and the push leaves the row
    // alone. It may take the server's copy out of `object`; answering false
    // then keeps the local content and only records the server's sequence.
    virtual std::expected<bool, std::string> on_stale_write(local_store::UserStore& store, std::string_view collection,
                                                            std::string_view object_id,
                                                            std::optional<json::Value>& object) = 0;
    // Called before the push removes an object the server reports deleted;
    // a failure keeps the object.
    virtual std::expected<void, std::string>
    on_remote_delete(local_store::UserStore& store, std::string_view collection, std::string_view object_id) = 0;
    // The server's copy of a stale acknowledgement that could not be stored
    // under the id, the row having changed while the write was out.
    virtual std::expected<void, std::string> on_server_copy_not_stored(local_store::UserStore&, std::string_view,
                                                                       std::string_view, const json::Value&)
    {
        return {};
    }
    // What the collection keeps of each server copy the push learns of, as
    // the base of its next write or merge.
    virtual BaseKept kept_base() const { return BaseKept::nothing; }
};

class NoopStaleAckHandler final : public StaleAckHandler {
public:
    std::expected<bool, std::string> on_stale_write(local_store::UserStore&, std::string_view, std::string_view,
                                                    std::optional<json::Value>&) override
    {
        return false;
    }
    std::expected<void, std::string> on_remote_delete(local_store::UserStore&, std::string_view,
                                                      std::string_view) override
    {
        return {};
    }
};

// For collections that merge: the server's copy is merged into the local
// edit, which stays dirty and goes out with the next push.
class MergingStaleAckHandler final : public StaleAckHandler {
public:
    explicit MergingStaleAckHandler(DirtyMerge merge)
        : merge_(std::move(merge))
    {
    }
    std::expected<bool, std::string> on_stale_write(local_store::UserStore& store, std::string_view collection,
                                                    std::string_view object_id,
                                                    std::optional<json::Value>& object) override;
    std::expected<void, std::string> on_remote_delete(local_store::UserStore&, std::string_view,
                                                      std::string_view) override
    {
        return {};
    }
    BaseKept kept_base() const override { return BaseKept::whole; }

private:
    DirtyMerge merge_;
};

std::expected<void, std::string> push_dirty_objects(local_store::UserStore& store, SyncTransport& transport,
                                                    std::string_view collection, StaleAckHandler& handler);

// The step for one dirty object (a tombstone when `deleted`).
std::expected<void, std::string> push_one_object(local_store::UserStore& store, SyncTransport& transport,
                                                 std::string_view collection, std::string_view object_id, bool deleted,
                                                 StaleAckHandler& handler);

}  // namespace sync_engine
