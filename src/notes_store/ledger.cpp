/*
 * Applies the conflict rules when the push reports that the server holds another version of a note
 * or has deleted it, and collects the outcomes for one call. The handler compares contents, stores
 * the version that would lose the id as a conflict copy, and records that copy in the ledger.
 * Saves later take their answer from the ledger, whose lists are guarded by one mutex.
 */
#include "notes_store/ledger.hpp"

#include "local_store/guarded_write.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/random.hpp"
#include "notes_store/conflict_copy.hpp"
#include "notes_store/content.hpp"
#include "notes_store/records.hpp"
#include "result/try.hpp"
#include "sync_collection/policy.hpp"
#include "sync_engine/server_base.hpp"
#include "json/read.hpp"

#include <algorithm>

namespace notes_store {

void CallLedger::record_conflict_copy(std::string note_id, std::string copy_id)
{
    std::lock_guard lock(mutex_);
    copies_.emplace_back(std::move(note_id), std::move(copy_id));
}

void CallLedger::record_reached_server(std::string note_id)
{
    std::lock_guard lock(mutex_);
    reached_server_.push_back(std::move(note_id));
}

std::size_t CallLedger::conflict_copies_made() const
{
    std::lock_guard lock(mutex_);
    return copies_.size();
}

records::NoteSaveResult CallLedger::answer_for(std::string_view note_id) const
{
    std::lock_guard lock(mutex_);
    auto copy = std::ranges::find_if(copies_, [&](const auto& pair) { return pair.first == note_id; });
    if (copy != copies_.end())
        return {records::NoteSaveStatus::conflict, copy->second};
    if (std::ranges::find(reached_server_, note_id) != reached_server_.end())
        return {records::NoteSaveStatus::synced, std::nullopt};
    return {};
}

// Returns true when the local edit keeps the id and is to be sent again, false when the server's
// copy may take it. The object must hold a value, as it is read without a check.
std::expected<bool, std::string> NotesStaleAckHandler::on_stale_write(local_store::UserStore& store,
                                                                      std::string_view collection,
                                                                      std::string_view object_id,
                                                                      std::optional<json::Value>& object)
{
    // Read before the note, so that a save landing between the two reads makes the guarded write
    // below refuse.
    auto seen = TRY(local_store::read_row_version(store, collection, object_id));
    auto local = TRY(local_store::get_object<NotePolicy>(store, collection, object_id));
    if (!local)
        return false;
    auto server = json::read_value<records::Note>(*object);
    if (!server)
        return std::unexpected("stale ack payload was not a note: " + server.error());
    // Both sides already say the same, so a copy would only duplicate the note.
    if (note_content_equal(*local, *server))
        return false;
    if (collab_ && collab_(object_id)) {
        // Taking the larger value covers a slow clock: with the server at 5000 and this device at
        // 4000, the clock alone would leave the edit older than the copy it should replace.
        local->updatedAt = std::max(local_store::now_epoch_ms(), sync_collection::one_past(server->updatedAt));
        auto text = TRY(NotePolicy::serialize(*local));
        // An edit saved meanwhile is newer still and is already queued.
        TRY(local_store::put_object_text_if_unchanged(store, collection, object_id, text, std::nullopt,
                                                      local_store::PushQueue::mark_dirty, seen));
        // Sent again over the server's copy.
        TRY(sync_engine::remember_base(store, collection, object_id, *object, kept_base()));
        return true;
    }
    // The local edit is stored under its own id before false is returned, since the server's
    // version may then replace the row it came from.
    auto copy = TRY(store_conflict_copy(store, *local));
    ledger_.record_conflict_copy(std::string(object_id), copy.id);
    return false;
}

// The roles are reversed from on_stale_write: here the server's version becomes the copy, and the
// local row is left alone.
std::expected<void, std::string> NotesStaleAckHandler::on_server_copy_not_stored(local_store::UserStore& store,
                                                                                 std::string_view collection,
                                                                                 std::string_view object_id,
                                                                                 const json::Value& object)
{
    auto server = json::read_value<records::Note>(object);
    if (!server)
        return std::unexpected("stale ack payload was not a note: " + server.error());
    auto local = TRY(local_store::get_object<NotePolicy>(store, collection, object_id));
    // A note that is gone locally also leads to a copy, as there is no local content to match the
    // server's text.
    if (!local || !note_content_equal(*local, *server)) {
        auto copy = TRY(store_conflict_copy(store, *server));
        ledger_.record_conflict_copy(std::string(object_id), copy.id);
    }
    // The server's text is kept here: the edit under the id goes out over it.
    return sync_engine::remember_base(store, collection, object_id, object, kept_base());
}

// Saves the local text before the remote delete takes effect. The copy has an id of its own, so a
// delete of the original id does not reach it; a missing or blank note leaves nothing to save.
std::expected<void, std::string> NotesStaleAckHandler::on_remote_delete(local_store::UserStore& store,
                                                                        std::string_view collection,
                                                                        std::string_view object_id)
{
    auto local = TRY(local_store::get_object<NotePolicy>(store, collection, object_id));
    if (!local || is_blank_note(*local))
        return {};
    auto copy = TRY(store_conflict_copy(store, *local));
    ledger_.record_conflict_copy(std::string(object_id), copy.id);
    return {};
}

}  // namespace notes_store
