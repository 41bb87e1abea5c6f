#pragma once
// The audit logs are JSON Lines files in the program's data folder, only ever
// appended to: each line is written by its own open, one write and close, so
// lines of runs that end together never interleave within a line.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace shell_audit {

// Creates the folder when it is missing, then appends `json_text` and a line feed.
std::expected<void, std::string> append_json_line(const std::filesystem::path& folder, std::string_view file_name,
                                                  std::string_view json_text);

}  // namespace shell_audit
