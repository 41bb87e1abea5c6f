/*
 * Decides which folders may be granted. check_folder_grantable runs its tests from general to
 * specific and returns the first refusal as text for the user. They rest on is_within_folder,
 * which compares paths part by part without touching the disk, so protected places are resolved
 * first while the folder is compared as given.
 */
#include "shell_jail/containment.hpp"

#include <algorithm>
#include <array>
#include <system_error>

namespace shell_jail {

// Whole components are compared, so "/home/ab" is not within "/home/a". A folder is within itself.
bool is_within_folder(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    auto path_part = path.begin();
    for (const std::filesystem::path& folder_part : folder) {
        // A trailing separator leaves an empty last component; it names nothing.
        if (folder_part.empty())
            continue;
        if (path_part == path.end() || path_part->native() != folder_part.native())
            return false;
        ++path_part;
    }
    return true;
}

std::filesystem::path canonical_or_same(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(path, error);
    // canonical fails for a path that does not exist; the path is then compared as given.
    return error ? path : canonical;
}

namespace {

constexpr std::array system_folders{"/etc", "/usr",  "/var", "/boot", "/proc", "/sys", "/dev",
                                    "/bin", "/sbin", "/opt", "/root", "/run",  "/srv"};

bool overlaps(const std::filesystem::path& folder, const std::filesystem::path& place)
{
    // Both directions count: a folder inside a protected place, and one that contains it.
    return is_within_folder(folder, place) || is_within_folder(place, folder);
}

// A system folder, its link target (/bin is often /usr/bin) or a /lib* folder.
bool touches_system_folder(const std::filesystem::path& folder)
{
    for (std::string_view system : system_folders) {
        std::filesystem::path place(system);
        if (overlaps(folder, place) || overlaps(folder, canonical_or_same(place)))
            return true;
    }
    // For an absolute path the first component is the root, so this is the name below it, such as
    // "lib64". The folder must not be empty, or stepping past its first component would be
    // invalid; the earlier check for a relative part ensures that.
    auto top = std::next(folder.begin());
    return top != folder.end() && top->native().starts_with("lib");
}

}  // namespace

std::expected<void, std::string> check_folder_grantable(const std::filesystem::path& folder,
                                                        const ProtectedPlaces& places)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return std::unexpected("that is not a folder");
    // A root has no relative part: "/" gives an empty path.
    if (folder.relative_path().empty())
        return std::unexpected("a whole drive is too broad to grant");
    if (places.home) {
        std::filesystem::path home = canonical_or_same(*places.home);
        // Being within each other means both are the same folder. Testing this before plain
        // containment gives the home folder its own message; folders inside home pass on to the
        // next tests.
        if (is_within_folder(folder, home) && is_within_folder(home, folder))
            return std::unexpected("your home folder is too broad to grant; pick one inside it");
        if (is_within_folder(folder, home))
            return std::unexpected("that folder contains your home folder, which is too broad");
    }
    if (places.data_folder && overlaps(folder, canonical_or_same(*places.data_folder)))
        return std::unexpected("Zintra's own data folder cannot be granted");
    if (touches_system_folder(folder))
        return std::unexpected("system folders cannot be granted");
    return {};
}

}  // namespace shell_jail
