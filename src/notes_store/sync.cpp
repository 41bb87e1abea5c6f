/*
 * Moves notes between the local store and the workspace server. Dirty notes go out in bulk through
 * push_notes, where the ledger shared by the call tells whether a second round is needed. A single
 * note goes through push_note_resolving_conflict, which sends it against the last confirmed server
 * version and settles a refusal by adopting the server's copy, overwriting it or writing a
 * conflict copy. That path relies on order: the local row is noted before the request, and the
 * local text is saved elsewhere before the server's copy replaces it.
 */
#include "notes_store/sync.hpp"

#include "backend_workspace/collections.hpp"
#include "backend_workspace/conditional_put.hpp"
#include "local_store/collection_loader.hpp"
#include "local_store/database.hpp"
#include "local_store/object_rows.hpp"
#include "notes_store/conflict_copy.hpp"
#include "notes_store/content.hpp"
#include "notes_store/legacy_file.hpp"
#include "notes_store/records.hpp"
#include "result/try.hpp"
#include "sync_engine/backend_transport.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

#include <algorithm>

namespace notes_store {
namespace {

// A stored version of 0 or below counts as no base, so the write goes out with nullopt instead of
// a stamp: 0 gives nullopt, 1700 gives 1700.
std::optional<std::int64_t> positive(std::int64_t base)
{
    if (base > 0)
        return base;
    return std::nullopt;
}

std::expected<std::int64_t, std::string> read_base(local_store::UserStore& store, std::string_view id)
{
    auto& connection = store.connection();
    return local_store::read_remote_version(connection, notes_collection, id);
}

// One conditional PUT: nothing for written, the server's copy for a conflict,
// an error for every failure to reach or convince the server.
std::expected<std::optional<json::Value>, std::string>
put_if_unchanged(const NotesServices& services, const records::Note& note, std::optional<std::int64_t> base)
{
    return backend_workspace::put_workspace_object_if_unchanged(services.session, base, notes_collection, note.id,
                                                                json::write_text(note));
}

NoteSyncOutcome outcome(NoteSyncOutcome::Kind kind) { return NoteSyncOutcome{kind, std::nullopt}; }

// A live session: the local version is sent again over the server's.
std::expected<NoteSyncOutcome, std::string>
push_over_server_copy(const NotesServices& services, const records::Note& note, const records::Note& server)
{
    // The server's stamp becomes the base before the second write, so if that write fails, the
    // next attempt already starts from the copy seen here.
    TRY(local_store::set_remote_version(services.store, notes_collection, note.id, server.updatedAt));
    auto sent = put_if_unchanged(services, note, server.updatedAt);
    // An unreachable server and a second conflict end alike: the note stays local. There is one
    // resend and no loop, even if the server's copy keeps changing.
    if (!sent || *sent)
        return outcome(NoteSyncOutcome::Kind::saved_locally);
    TRY(local_store::set_remote_version(services.store, notes_collection, note.id, note.updatedAt));
    return outcome(NoteSyncOutcome::Kind::synced);
}

}  // namespace

std::expected<void, std::string> NotesPolicy::migrate(local_store::UserStore& store)
{
    return migrate_notes_json(store);
}

bool NotesPolicy::kept_here(const records::Note& note) { return is_blank_note(note); }

// push_notes drops its errors, so this reports success even when nothing could be sent;
// record_push_outcome finds out per note whether the push got through.
sync_collection::Status NotesPolicy::push_changes(const NotesServices& services, const sync_engine::DirtyMerge&)
{
    push_notes(services);
    return {};
}

sync_collection::Status NotesPolicy::record_push_outcome(const NotesServices& services, const records::Note& note)
{
    // A note still waiting is not an error here. It is just left out of the ledger's record of
    // notes that reached the server.
    if (!TRY(sync_collection::waits_for_push(services.store, notes_collection, {}, note.id)))
        services.ledger.record_reached_server(note.id);
    return {};
}

std::expected<std::vector<records::Note>, std::string>
NotesPolicy::finish_list(const sync_collection::Services&, std::vector<records::Note> listed, bool, bool)
{
    sort_newest_first(listed);
    return listed;
}

std::expected<void, std::string> import_notes_to_workspace(const NotesServices& services)
{
    // Once the marker is stored, later calls end here without running the migration or taking the
    // import's lock.
    if (TRY(local_store::has_sync_meta_key(services.store, NotesPolicy::import_marker)))
        return {};
    // Runs the migration, then reads the marker again under the import's lock.
    return NotesCollection::import_to_workspace(services);
}

void push_notes(const NotesServices& services)
{
    sync_engine::BackendSyncTransport transport(services.session);
    NotesStaleAckHandler handler(services.ledger, services.has_collab_session);
    // The ledger counts over the whole call, so only growth during this push matters: 2 before and
    // 3 after starts the second round, 2 and 2 does not.
    const auto copies_before = services.ledger.conflict_copies_made();
    // Failures leave the notes dirty for the next push.
    (void)sync_engine::push_dirty_objects(services.store, transport, notes_collection, handler);
    // Conflict copies come into being while the first round runs, so they need a round of their
    // own. Copies made by the second round wait for the next push.
    if (services.ledger.conflict_copies_made() > copies_before)
        (void)sync_engine::push_dirty_objects(services.store, transport, notes_collection, handler);
}

void sort_newest_first(std::vector<records::Note>& notes)
{
    auto newer = [](const records::Note& a, const records::Note& b) { return a.updatedAt > b.updatedAt; };
    // An already ordered list skips the sort. The comparison must stay strict: with >= equal
    // stamps would no longer count as ties, and the ordering would be invalid for the sort.
    if (!std::ranges::is_sorted(notes, newer))
        std::ranges::stable_sort(notes, newer);
}

std::expected<std::vector<records::Note>, std::string> load_notes_newest_first(local_store::UserStore& store)
{
    auto notes = TRY(local_store::load_collection<NotePolicy>(store, notes_collection));
    sort_newest_first(notes);
    return notes;
}

// The row is written clean because its text came from the server; marking it dirty would queue the
// same copy to be sent back. The result tells the caller whether the row still matched `seen`.
std::expected<local_store::Applied, std::string>
adopt_server_copy(local_store::UserStore& store, const records::Note& server, const local_store::ExpectedRow& seen)
{
    auto text = TRY(NotePolicy::serialize(server));
    return local_store::put_object_text_if_unchanged(store, notes_collection, server.id, text, server.updatedAt,
                                                     local_store::PushQueue::leave_clean, seen);
}

// Only a failure of the local store or an unreadable conflict payload is returned as an error. A
// failed request gives saved_locally, so callers must look at the kind to know whether the server
// has the note.
std::expected<NoteSyncOutcome, std::string> push_note_resolving_conflict(const NotesServices& services,
                                                                         const records::Note& note,
                                                                         std::optional<local_store::ExpectedRow> seen)
{
    if (is_blank_note(note))
        return outcome(NoteSyncOutcome::Kind::saved_locally);
    // Read before the request goes out. Read afterwards, it would describe an edit saved in the
    // meantime, and the server's copy would then overwrite that edit.
    if (!seen)
        seen = TRY(local_store::read_row_version(services.store, notes_collection, note.id));
    const auto base = positive(TRY(read_base(services.store, note.id)));
    auto sent = put_if_unchanged(services, note, base);
    if (!sent)
        return outcome(NoteSyncOutcome::Kind::saved_locally);
    if (!*sent) {
        // The server now holds this note, so its `updatedAt` becomes the base that the next
        // conditional write names.
        TRY(local_store::set_remote_version(services.store, notes_collection, note.id, note.updatedAt));
        return outcome(NoteSyncOutcome::Kind::synced);
    }
    auto server = json::read_value<records::Note>(**sent);
    if (!server)
        return std::unexpected("conflict payload was not a note: " + server.error());
    // The two sides differ in version but not in content, so no conflict copy is made; the local
    // row takes over the server's copy and stamp.
    if (note_content_equal(note, *server)) {
        TRY(adopt_server_copy(services.store, *server, *seen));
        return outcome(NoteSyncOutcome::Kind::synced);
    }
    // The check may be empty, as it is for services built from a plain run, and then no note
    // counts as being edited live.
    if (services.has_collab_session && services.has_collab_session(note.id))
        return push_over_server_copy(services, note, *server);
    // The copy is stored before the server's version takes over the row. If storing it fails, TRY
    // returns here and the note's own row still holds the local text.
    auto copy = TRY(push_note_conflict_copy(services, note));
    // An edit saved while the server was asked stays under the note's id;
    // its next write meets the server's copy again.
    TRY(adopt_server_copy(services.store, *server, *seen));
    return NoteSyncOutcome{NoteSyncOutcome::Kind::conflict, std::move(copy)};
}

std::expected<records::Note, std::string> push_note_conflict_copy(const NotesServices& services,
                                                                  const records::Note& local)
{
    auto copy = TRY(write_conflict_copy(services.store, local, false));
    // A failed upload is not an error: the copy is returned either way, and only a successful one
    // records a remote version for it.
    if (backend_workspace::put_workspace_object(services.session, notes_collection, copy.id, copy))
        TRY(local_store::set_remote_version(services.store, notes_collection, copy.id, copy.updatedAt));
    return copy;
}

}  // namespace notes_store
