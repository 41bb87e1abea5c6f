#pragma once
// The staging folder inside each granted folder, where what the assistant's tools
// replace is kept instead of being destroyed. An entry is named after the moment
// it was set aside and the item's own name ("1765000000000-report.txt"), with a
// counter after the moment when that name is taken ("1765000000000-1-report.txt").
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "records/shell.hpp"
#include "shell_syntax/refusal.hpp"

namespace shell_staging {

inline constexpr std::string_view staging_folder_name = ".zintra-trash";

// Copies the file at `path` into the staging folder of `granted` (created when
// missing); the file stays where it is. The error says what failed: "could not
// prepare the staging folder: ..." or "could not set the previous version aside: ...".
std::expected<void, std::string> set_aside_previous_version(const std::filesystem::path& granted,
                                                            const std::filesystem::path& path);

// Moves the file or folder at `path` into the staging folder of `root` and
// journals it (`Trashed`); the staged path, or `Failed` with the system's text,
// in which case nothing moved and nothing is journaled.
std::expected<std::filesystem::path, shell_syntax::CommandRefusal>
set_aside_item(const std::filesystem::path& root, const std::filesystem::path& path, records::Journal& journal);

// The first free entry for `name` set aside at `millis`.
std::filesystem::path free_entry(const std::filesystem::path& staging, std::int64_t millis, std::string_view name);

}  // namespace shell_staging
