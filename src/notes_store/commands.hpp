#pragma once
// The front end's note commands: `notes_list`, `note_save` (`note`) and
// `note_delete` (`id`): the generic flows of a synced collection under the
// notes' policy (conflict copies, a save that answers how it went). The
// notebooks' list, save and delete come with them: a generic synced
// collection (note_folders.hpp).
#include "command/command.hpp"
#include "notes_store/ledger.hpp"

#include <vector>

namespace notes_store {

std::vector<command::CommandEntry> commands();

// Whether a note is being edited live, known while the collaboration registry runs.
CollabCheck collab_check(const command::AppHandle& app);

}  // namespace notes_store
