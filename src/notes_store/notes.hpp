#pragma once
// The notes list, save and delete flows. Each reads the sync mode once:
//   - sync v2: the store is the truth, writes are marked dirty and pushed, and
//     the list pushes, pulls and answers from the store;
//   - legacy: a one-time upload, whole-collection fetches and a per-note merge
//     against the base each note was last confirmed at, with conditional
//     writes; deletes the server has not taken wait in a queue.
// Either way a note edited on two devices never loses text: the server's
// version keeps the id and the local edit lives on as a conflict copy.
#include "notes_store/sync.hpp"
#include "records/events.hpp"
#include "records/note.hpp"

#include <expected>
#include <string>
#include <vector>

namespace notes_store {

std::expected<std::vector<records::Note>, std::string> notes_list(const NotesServices& services);

// Stores the note as sent (no stamp is added) and tries to bring it to the
// server (the generic save of a synced collection, see NotesCollection); a
// blank id is refused, and a delete at least as new stands. Answers from the
// call's ledger.
std::expected<records::NoteSaveResult, std::string> note_save(const NotesServices& services, const records::Note& note);

// Replaces the note by a tombstone at once, then deletes it on the server now
// or later (the generic delete of a synced collection, see NotesCollection).
std::expected<void, std::string> note_delete(const NotesServices& services, const std::string& id);

}  // namespace notes_store
