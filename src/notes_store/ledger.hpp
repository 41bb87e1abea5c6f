#pragma once
// What one call's writes of notes came to, and the handler through which the
// sync v2 push hands stale and deleted acknowledgements of notes to the
// conflict rules.
#include "local_store/user_store.hpp"
#include "records/events.hpp"
#include "sync_engine/push.hpp"

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace notes_store {

// Whether a note is being edited live with other devices right now.
using CollabCheck = std::function<bool(std::string_view note_id)>;

// What one command call's writes of notes came to: the conflict copies its
// pushes and writes made, as (note id, copy id) pairs in the order made, and
// the notes whose own write reached the server. A save answers from it.
class CallLedger {
public:
    void record_conflict_copy(std::string note_id, std::string copy_id);
    void record_reached_server(std::string note_id);
    std::size_t conflict_copies_made() const;
    // A conflict naming the first copy made for the note; else synced once
    // its write reached the server; else saved on this device.
    records::NoteSaveResult answer_for(std::string_view note_id) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> copies_;
    std::vector<std::string> reached_server_;
};

// The server's copy wins the note's id; a different local edit is kept as a
// conflict copy, unless the note is being edited live, in which case the
// local version is stamped past the server's and pushed again.
class NotesStaleAckHandler final : public sync_engine::StaleAckHandler {
public:
    NotesStaleAckHandler(CallLedger& ledger, CollabCheck collab)
        : ledger_(ledger)
        , collab_(std::move(collab))
    {
    }

    std::expected<bool, std::string> on_stale_write(local_store::UserStore& store, std::string_view collection,
                                                    std::string_view object_id,
                                                    std::optional<json::Value>& object) override;
    std::expected<void, std::string> on_remote_delete(local_store::UserStore& store, std::string_view collection,
                                                      std::string_view object_id) override;
    // Kept as a conflict copy: the edit saved meanwhile holds the id.
    std::expected<void, std::string> on_server_copy_not_stored(local_store::UserStore& store,
                                                               std::string_view collection, std::string_view object_id,
                                                               const json::Value& object) override;
    // A note's write names the server copy it was made from.
    sync_engine::BaseKept kept_base() const override { return sync_engine::BaseKept::stamp; }

private:
    CallLedger& ledger_;
    CollabCheck collab_;
};

}  // namespace notes_store
