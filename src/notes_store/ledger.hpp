#pragma once
// The conflict copies one notes push made, and the handler through which the
// sync v2 push hands stale and deleted acknowledgements of notes to the
// conflict rules.
#include "local_store/user_store.hpp"
#include "sync_engine/push.hpp"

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

// (note id, conflict copy id) pairs, in the order the copies were made. One
// ledger serves one command call.
class ConflictCopyLedger {
public:
    void record_conflict_copy(std::string note_id, std::string copy_id);
    // The copy of the first pair for the note.
    std::optional<std::string> find_conflict_copy(std::string_view note_id) const;
    bool conflict_copies_pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> copies_;
};

// The server's copy wins the note's id; a different local edit is kept as a
// conflict copy, unless the note is being edited live, in which case the
// local version is stamped past the server's and pushed again.
class NotesStaleAckHandler final : public sync_engine::StaleAckHandler {
public:
    NotesStaleAckHandler(ConflictCopyLedger& ledger, CollabCheck collab)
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
    ConflictCopyLedger& ledger_;
    CollabCheck collab_;
};

}  // namespace notes_store
