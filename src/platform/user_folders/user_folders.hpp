#pragma once
// The user's well-known folders, as the desktop's user-dirs configuration names
// them (they are localised and may be moved, so never assume "~/Downloads").
#include <expected>
#include <filesystem>
#include <string>

namespace platform {

enum class UserFolder { downloads, documents };

// The folder's path when it exists. Where the desktop names no such folder, the
// conventional one under $HOME is used. Nothing is created: a folder that is not
// there fails with "unknown path".
std::expected<std::filesystem::path, std::string> user_folder(UserFolder folder);

// The user's home folder ($HOME, else the password database's entry).
std::expected<std::filesystem::path, std::string> home_folder();

}  // namespace platform
