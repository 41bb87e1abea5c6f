#pragma once
// The file tools' commands: `agent_files_read` (`streamId`, `folder`, `path`,
// `offset`, `limit`, `armed`), `agent_files_write` (`streamId`, `folder`, `path`,
// `content`, `armed`) and `agent_files_edit` (`streamId`, `folder`, `path`,
// `oldText`, `newText`, `replaceAll`, `armed`). Held changes are approved and
// declined through the agent terminal's `agent_terminal_approve` and
// `agent_terminal_decline`. They need the local store's context and
// PendingFileChanges as managed state.
#include <vector>

#include "command/command.hpp"

namespace agent_files {

std::vector<command::CommandEntry> commands();

}  // namespace agent_files
