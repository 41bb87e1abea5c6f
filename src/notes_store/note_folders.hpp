#pragma once
// Notebooks (note folders): a synced collection with the generic rules. A
// legacy save is dropped when the server holds a strictly newer copy, a tie
// in the legacy list goes to this device, and folders are never pruned.
#include "records/note.hpp"
#include "sync_collection/collection.hpp"

namespace notes_store {

struct NoteFoldersPolicy : sync_collection::CheckedCollection<records::NoteFolder> {
    static constexpr auto prune = sync_collection::PruneRule::never;
};

using NoteFolders = sync_collection::SyncedCollection<NoteFoldersPolicy>;

}  // namespace notes_store
