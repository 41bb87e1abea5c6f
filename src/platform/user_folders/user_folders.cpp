/*
 * Finds the user's folders through GLib and the HOME variable. user_folder() maps the enum to a
 * GLib directory and a fallback name, picks one path and then requires it to be an existing
 * directory; home_folder() returns its path without that test.
 */
#include "platform/user_folders/user_folders.hpp"

#include <cstdlib>
#include <optional>

#include <glib.h>

namespace platform {
namespace {

struct FolderNames {
    GUserDirectory directory;
    const char* conventional_name;
};

FolderNames names_of(UserFolder folder)
{
    switch (folder) {
    case UserFolder::downloads:
        return {G_USER_DIRECTORY_DOWNLOAD, "Downloads"};
    case UserFolder::documents:
        return {G_USER_DIRECTORY_DOCUMENTS, "Documents"};
    }
    // Reached only by a value outside the enum; a new enumerator needs its own case above.
    std::abort();
}

std::optional<std::filesystem::path> configured_or_conventional(FolderNames names)
{
    // The string belongs to GLib and is not freed here. A configured folder that does not exist is
    // not replaced by the conventional one.
    if (const char* configured = g_get_user_special_dir(names.directory); configured && *configured)
        return std::filesystem::path(configured);
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return std::nullopt;
    return std::filesystem::path(home) / names.conventional_name;
}

}  // namespace

std::expected<std::filesystem::path, std::string> user_folder(UserFolder folder)
{
    auto path = configured_or_conventional(names_of(folder));
    std::error_code error;
    // The overload taking an error code returns false instead of throwing when the path cannot be
    // examined.
    if (!path || !std::filesystem::is_directory(*path, error))
        return std::unexpected("unknown path");
    return *path;
}

std::expected<std::filesystem::path, std::string> home_folder()
{
    const char* home = g_get_home_dir();
    if (!home || !*home)
        return std::unexpected("unknown path");
    return std::filesystem::path(home);
}

}  // namespace platform
