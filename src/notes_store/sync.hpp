#pragma once
// Bringing notes and the workspace server together: the one-time upload, the
// sync v2 push with its conflict rules, and the legacy conditional write of
// one note that ends in a conflict copy instead of lost text.
#include "backend_auth/run_session.hpp"
#include "local_store/guarded_write.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/record_policy.hpp"
#include "local_store/user_store.hpp"
#include "notes_store/ledger.hpp"
#include "records/note.hpp"
#include "sync_collection/collection.hpp"

#include <expected>
#include <string>
#include <vector>

namespace notes_store {

// What a notes operation works with: the store and the session of the user
// the run began for (see sync_collection::Services), which notes are being
// edited live, and what the call's writes came to. Made for one call.
struct NotesServices : sync_collection::Services {
    NotesServices(local_store::UserStore& store, backend_auth::Session& session, CollabCheck collab = {})
        : Services{store, session}
        , has_collab_session(std::move(collab))
    {
    }
    // A call that knows of no note being edited live.
    explicit NotesServices(const sync_collection::Services& run)
        : NotesServices(run.store, run.session)
    {
    }

    CollabCheck has_collab_session;
    // Filled by the call's flows, which see the services as const.
    mutable CallLedger ledger;
};

// Notes as a synced collection: the generic mode switch, list, save, delete
// and one-time upload, with the notes' own conflict rules in the sync v2 push,
// the legacy list and the legacy save (notes.cpp). Shared notes are their
// owner's to upload.
struct NotesPolicy : sync_collection::CheckedCollection<records::Note, 2> {
    static constexpr auto prune = sync_collection::PruneRule::never;
    // A legacy write is confirmed by the server's stamp stored with the note.
    static constexpr auto unsent_writes = sync_collection::UnsentWrites::by_remote_version;
    using CallServices = NotesServices;
    // A note's write names the server copy it was made from.
    static constexpr auto kept_base = sync_engine::BaseKept::stamp;
    // Until the one-time upload has gone through, nothing is pushed or pulled.
    static constexpr bool v2_list_waits_for_import = true;
    // The legacy list merges note by note, and the legacy save is a write
    // conditional on the note's base (notes.cpp).
    static constexpr bool lists_legacy_itself = true;
    static constexpr bool saves_legacy_itself = true;

    static std::expected<void, std::string> migrate(local_store::UserStore& store);
    static bool may_import(const records::Note& note) { return !is_shared(note); }
    static bool is_shared(const records::Note& note) { return note.share && !note.share->is_null(); }
    // A blank note is kept on this device until it holds some text.
    static bool kept_here(const records::Note& note);
    // Through the notes' conflict rules (push_notes).
    static sync_collection::Status push_changes(const NotesServices& services, const sync_engine::DirtyMerge&);
    // A saved note no longer marked once its push has run has reached the server.
    static sync_collection::Status record_push_outcome(const NotesServices& services, const records::Note& note);
    static std::expected<std::vector<records::Note>, std::string> list_legacy(const NotesServices& services);
    static std::expected<bool, std::string> save_legacy(const NotesServices& services, const records::Note& note,
                                                        const local_store::ExpectedRow& over);
    // Newest first, ties in the store's order.
    static std::expected<std::vector<records::Note>, std::string>
    finish_list(const sync_collection::Services&, std::vector<records::Note> listed, bool v2, bool fetched);
};

using NotesCollection = sync_collection::SyncedCollection<NotesPolicy>;

// The local notes uploaded once (after the legacy file's migration); two
// first calls at once upload once.
std::expected<void, std::string> import_notes_to_workspace(const NotesServices& services);

// Pushes every dirty note, and once more when that made conflict copies, so
// that they reach the server in the same call; the copies go in the call's
// ledger. Failures stay queued.
void push_notes(const NotesServices& services);

// The notes of the store, newest `updatedAt` first, ties in the store's order.
std::expected<std::vector<records::Note>, std::string> load_notes_newest_first(local_store::UserStore& store);
void sort_newest_first(std::vector<records::Note>& notes);

struct NoteSyncOutcome {
    enum class Kind { synced, saved_locally, conflict } kind = Kind::saved_locally;
    std::optional<records::Note> copy;  // with a conflict
};

// One conditional write of the note against the base the server last
// confirmed. A different server copy takes the note's id locally and the
// local edit becomes a conflict copy, unless the note is being edited live.
// The server's copy is stored only over the row `seen` describes (by default
// the row as it is when the write goes out), never over a later edit.
std::expected<NoteSyncOutcome, std::string>
push_note_resolving_conflict(const NotesServices& services, const records::Note& note,
                             std::optional<local_store::ExpectedRow> seen = std::nullopt);

// The legacy conflict copy: stored, then uploaded once; a failed upload
// leaves it on this device until a later list sends it.
std::expected<records::Note, std::string> push_note_conflict_copy(const NotesServices& services,
                                                                  const records::Note& local);

// Stores the server's copy over the note's row, with its `updatedAt` as the
// base of later writes, if the row is still the one `seen` describes.
std::expected<local_store::Applied, std::string>
adopt_server_copy(local_store::UserStore& store, const records::Note& server, const local_store::ExpectedRow& seen);

}  // namespace notes_store
