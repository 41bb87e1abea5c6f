#pragma once
// Replacing a file's whole content so that a failure leaves the old content intact.
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace save_file {

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it
// over `path`. An existing file keeps its permissions; a new one gets the usual
// permissions for a user's file. On failure the temporary file is removed and
// `path` is untouched; the error is the system's text.
std::expected<void, std::string> replace_file(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace save_file
