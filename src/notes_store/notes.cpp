#include "notes_store/notes.hpp"

#include "backend_workspace/collections.hpp"
#include "local_store/collection_loader.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "notes_store/content.hpp"
#include "notes_store/records.hpp"
#include "records/conversions.hpp"
#include "result/try.hpp"
#include "sqlite/transaction.hpp"
#include "sync_engine/merge.hpp"

#include <map>
#include <unordered_map>

namespace notes_store {
namespace {

using records::Note;
using Notes = std::vector<Note>;
using Kind = NoteSyncOutcome::Kind;

// What the merge knows of each local row before it asks the server.
struct LocalRows {
    std::unordered_map<std::string, local_store::ExpectedRow> seen;
    std::unordered_map<std::string, std::int64_t> base;

    local_store::ExpectedRow seen_of(const std::string& id) const
    {
        auto found = seen.find(id);
        return found == seen.end() ? local_store::ExpectedRow{} : found->second;
    }
    std::int64_t base_of(const std::string& id) const
    {
        auto found = base.find(id);
        return found == base.end() ? 0 : found->second;
    }
};

// Read before the notes themselves, so that a note saved in between looks
// changed to every guarded write and is never replaced.
std::expected<LocalRows, std::string> read_local_rows(local_store::UserStore& store)
{
    LocalRows rows;
    for (auto& state : TRY(local_store::list_row_states(store, notes_collection)))
        rows.seen.emplace(std::move(state.object_id), std::move(state.version));
    for (const auto& version : TRY(local_store::list_live_object_versions(store, notes_collection)))
        rows.base.emplace(version.object_id, version.remote_version);
    return rows;
}

class LegacyMerge {
public:
    // `listing_complete`: every note the server listed could be read, so a note
    // missing from the list is missing from the server.
    LegacyMerge(const NotesServices& services, LocalRows rows, bool listing_complete)
        : services_(services)
        , rows_(std::move(rows))
        , listing_complete_(listing_complete)
    {
    }

    std::expected<void, std::string> merge(Note local, std::map<std::string, Note>& remote)
    {
        auto found = remote.find(local.id);
        if (found == remote.end())
            return local_only(std::move(local));
        Note server = std::move(found->second);
        remote.erase(found);
        return both(std::move(local), std::move(server));
    }

    // A server note this device lacks, or deleted before the server's last edit.
    std::expected<void, std::string> remote_only(Note server)
    {
        auto seen = rows_.seen_of(server.id);
        return adopt(std::move(server), seen);
    }

    Notes take_answer() { return std::move(answer_); }

private:
    std::expected<void, std::string> local_only(Note local)
    {
        if (NotesPolicy::is_shared(local)) {
            if (!listing_complete_) {  // perhaps only passed over as unreadable
                answer_.push_back(std::move(local));
                return {};
            }
            // The share has ended: the owner's note is no longer ours to keep.
            TRY(local_store::purge_if_unchanged(services_.store, notes_collection, local.id, rows_.seen_of(local.id)));
            return {};
        }
        return resolving_push(std::move(local), std::nullopt);
    }

    std::expected<void, std::string> both(Note local, Note server)
    {
        const auto base = rows_.base_of(local.id);
        if (base <= 0) {
            // No base: the later stamp wins, a tie goes to this device.
            if (local.updatedAt >= server.updatedAt)
                return resolving_push(std::move(local), std::move(server));
            return adopt(std::move(server), rows_.seen_of(local.id));
        }
        const bool local_changed = local.updatedAt > base;
        if (server.updatedAt == base) {
            if (!local_changed) {
                answer_.push_back(std::move(local));
                return {};
            }
            return resolving_push(std::move(local), std::move(server));
        }
        if (!local_changed || note_content_equal(local, server))
            return adopt(std::move(server), rows_.seen_of(local.id));
        if (services_.has_collab_session && services_.has_collab_session(local.id)) {
            TRY(local_store::set_remote_version(services_.store, notes_collection, local.id, server.updatedAt));
            return resolving_push(std::move(local), std::move(server));
        }
        auto copy = TRY(push_note_conflict_copy(services_, local));
        TRY(adopt(std::move(server), rows_.seen_of(local.id)));
        answer_.push_back(std::move(copy));
        return {};
    }

    // Stores the server's copy unless the note was saved meanwhile; the answer
    // holds what the store holds.
    std::expected<void, std::string> adopt(Note server, const local_store::ExpectedRow& seen)
    {
        auto adopted = TRY(adopt_server_copy(services_.store, server, seen));
        if (adopted.written) {
            answer_.push_back(std::move(server));
            return {};
        }
        if (auto current = TRY(local_store::get_object<NotePolicy>(services_.store, notes_collection, server.id)))
            answer_.push_back(std::move(*current));
        return {};
    }

    std::expected<void, std::string> resolving_push(Note local, std::optional<Note> server)
    {
        auto pushed = TRY(push_note_resolving_conflict(services_, local, rows_.seen_of(local.id)));
        if (pushed.kind != Kind::conflict) {
            answer_.push_back(std::move(local));
            return {};
        }
        if (auto current = TRY(local_store::get_object<NotePolicy>(services_.store, notes_collection, local.id)))
            answer_.push_back(std::move(*current));
        else if (server)
            answer_.push_back(std::move(*server));
        answer_.push_back(std::move(*pushed.copy));
        return {};
    }

    const NotesServices& services_;
    LocalRows rows_;
    bool listing_complete_;
    Notes answer_;
};

std::expected<backend_workspace::ListedCollection<Note>, std::string> fetch_after_import(const NotesServices& services)
{
    TRY(import_notes_to_workspace(services));
    return backend_workspace::list_workspace_collection<Note>(services.session, notes_collection);
}

// Stores the note over the row `over` describes and answers the row's
// version as this write left it, so that no later save can pass for this
// one; nullopt, with nothing stored, when the row had moved.
std::expected<std::optional<local_store::ExpectedRow>, std::string>
store_note(local_store::UserStore& store, const Note& note, const local_store::ExpectedRow& over)
{
    const auto text = TRY(NotePolicy::serialize(note));
    auto applied = TRY(local_store::put_object_text_if_unchanged(store, notes_collection, note.id, text, std::nullopt,
                                                                 local_store::PushQueue::leave_clean, over));
    if (!applied.written)
        return std::nullopt;
    return applied.row_after;
}

}  // namespace

// Each note merged against its base: see LegacyMerge.
std::expected<std::vector<records::Note>, std::string> NotesPolicy::list_legacy(const NotesServices& services)
{
    auto& store = services.store;
    // Without the server's list the local notes are the answer, as loaded.
    auto remote = fetch_after_import(services);
    if (!remote)
        return local_store::load_collection<NotePolicy>(store, notes_collection);
    auto rows = TRY(read_local_rows(store));
    auto local = TRY(local_store::load_collection<NotePolicy>(store, notes_collection));
    auto tombstones = TRY(local_store::list_tombstones(store, notes_collection));
    NotesCollection::settle_deletes(services, remote->records, tombstones);

    std::map<std::string, Note> remote_by_id;
    for (auto& note : remote->records)
        remote_by_id.try_emplace(note.id, std::move(note));
    LegacyMerge merge(services, std::move(rows), remote->unreadable == 0);
    for (auto& note : local)
        TRY(merge.merge(std::move(note), remote_by_id));
    for (auto& [id, note] : remote_by_id) {
        if (!sync_engine::is_tombstoned(note, tombstones))
            TRY(merge.remote_only(std::move(note)));
    }
    auto answer = merge.take_answer();
    sort_newest_first(answer);
    return records::drop_tombstoned(std::move(answer), tombstones);
}

// The write conditional on the note's base; its outcome goes in the call's ledger.
std::expected<bool, std::string> NotesPolicy::save_legacy(const NotesServices& services, const Note& note,
                                                          const local_store::ExpectedRow& over)
{
    // The server's copy may replace this save's row, never one a later save
    // stored while the one-time upload or the write was out.
    auto written = TRY(store_note(services.store, note, over));
    if (!written)
        return false;
    if (!import_notes_to_workspace(services))
        return true;
    auto pushed = TRY(push_note_resolving_conflict(services, note, *written));
    switch (pushed.kind) {
    case Kind::synced:
        services.ledger.record_reached_server(note.id);
        break;
    case Kind::conflict:
        services.ledger.record_conflict_copy(note.id, pushed.copy->id);
        break;
    case Kind::saved_locally:
        break;
    }
    return true;
}

std::expected<std::vector<records::Note>, std::string> notes_list(const NotesServices& services)
{
    return NotesCollection::list(services);
}

std::expected<records::NoteSaveResult, std::string> note_save(const NotesServices& services, const records::Note& note)
{
    TRY(NotesCollection::save(services, note));
    return services.ledger.answer_for(note.id);
}

std::expected<void, std::string> note_delete(const NotesServices& services, const std::string& id)
{
    return NotesCollection::remove(services, id);
}

}  // namespace notes_store
