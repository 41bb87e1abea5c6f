#pragma once
// The command `save_file_as`: the page hands over a file it produced and the user
// chooses where it goes.
#include <cstdint>
#include <string>
#include <vector>

#include "command/command.hpp"
#include "platform/file_dialog/file_dialogs.hpp"

namespace save_file {

// Answers the written path, null when the user cancelled, or an error text.
// Blocks its (worker) thread until the dialog answers.
command::CommandResult save_file_as(command::State<platform::FileDialogs> dialogs, std::string name,
                                    std::vector<std::uint8_t> bytes);

}  // namespace save_file
