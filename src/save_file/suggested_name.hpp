#pragma once
// What the save dialog proposes for a file name the page suggests.
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_dialog/file_dialogs.hpp"

namespace save_file {

// The last component of `name` read as a Windows path ("/" and "\" both separate),
// or "download" when it has none.
std::string suggested_file_name(std::string_view name);

// One filter for the name's extension ("notes.md" gives "MD" for "md"), or none
// when the last component has no extension.
std::optional<platform::FileFilter> extension_filter(std::string_view name);

}  // namespace save_file
