#pragma once
// The sync v2 pull: the server's changes of one collection come into the
// store page by page from the stored cursor, which advances after each page
// applied in full. A pending share reset or an expired cursor makes it read
// the whole feed again from 0 and then remove every clean local object that
// the server no longer lists. Dirty objects are never overwritten or removed.
// A change whose id has the shape of a chunk row's id names no object this
// store can hold: it is passed over as applied. A change of the signed-in
// user stops the pull before the page in hand is applied.
#include "local_store/guarded_write.hpp"
#include "local_store/user_store.hpp"
#include "sync_engine/dirty_merge.hpp"
#include "sync_engine/server_base.hpp"
#include "sync_engine/transport.hpp"
#include "sync_engine/wire.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace sync_engine {

enum class PulledChangeAction {
    KeepLocal,  // the local row is dirty: the push settles it
    AlreadyCurrent,  // the local row already holds this version or a later one
    ApplyWrite,  // store the server's copy
    ApplyDelete,  // remove the local copy
};

struct PlannedChange {
    PulledChangeAction action = PulledChangeAction::KeepLocal;
    // The row as the plan saw it; the apply only writes over that very version.
    local_store::ExpectedRow seen;
};

// One action per change, in page order, judged against the rows as they
// were before the page.
std::expected<std::vector<PlannedChange>, std::string> plan_pulled_changes(local_store::UserStore& store,
                                                                           std::string_view collection,
                                                                           const std::vector<ChangeEntry>& changes);

// With `merge`, a change of an object with an unpushed local edit is merged
// into that edit instead of being left to the push. Each copy stored keeps
// its base as `kept` says (the whole copy with `merge`).
std::expected<void, std::string> pull_changes(local_store::UserStore& store, SyncTransport& transport,
                                              std::string_view collection, const DirtyMerge& merge = {},
                                              BaseKept kept = BaseKept::nothing);

// The full re-read from cursor 0.
std::expected<void, std::string> pull_change_pages(local_store::UserStore& store, SyncTransport& transport,
                                                   std::string_view collection, const DirtyMerge& merge = {},
                                                   BaseKept kept = BaseKept::nothing);

}  // namespace sync_engine
