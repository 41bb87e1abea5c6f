#pragma once
// Replacing a file's whole content so that a failure, or a crash, leaves the old
// content intact: the bytes go to a temporary file beside it, reach the disk, and
// are renamed over it.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace atomic_file {

enum class Permissions {
    keep,  // an existing file's; a new file gets the usual ones of a user's file
    owner_only,  // read and write for the owner alone (0600), for secrets
};

// A link at `path` is written through, not replaced by a plain file. On failure the
// temporary file is removed and `path` is untouched; the error is the system's text.
std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes,
                                              Permissions permissions = Permissions::keep);
std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                              Permissions permissions = Permissions::keep);

}  // namespace atomic_file
