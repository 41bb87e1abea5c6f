#pragma once
// `note_files_sync` (`noteId`, `attachmentIds`): always answers null.
#include "command/command.hpp"

#include <vector>

namespace note_files {

std::vector<command::CommandEntry> commands();

}  // namespace note_files
