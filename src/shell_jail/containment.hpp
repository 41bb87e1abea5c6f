#pragma once
// Whether one path lies inside another, and which folders are too broad to
// grant. Paths are compared component by component, byte for byte, as Linux
// names them; callers canonicalise (follow every link) before they ask, so a
// link never stands in for where it points.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace shell_jail {

// A folder is within itself and contains everything below it.
bool is_within_folder(const std::filesystem::path& folder, const std::filesystem::path& path);

// The user's folders that no grant may cover, looked up by the caller; an
// absent one is not checked.
struct ProtectedPlaces {
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> data_folder;
};

// Refuses, in this order: what is not a folder, "/", the home folder and its
// parents, the program's data folder with its parents and everything in it, and
// the system folders (/etc, /usr, /var, /boot, /proc, /sys, /dev, /bin, /sbin,
// /lib*, /opt, /root, /run, /srv) with everything in them. `folder` is canonical.
std::expected<void, std::string> check_folder_grantable(const std::filesystem::path& folder,
                                                        const ProtectedPlaces& places);

// The canonical form of a path (every link followed); the path as given when it
// cannot be resolved.
std::filesystem::path canonical_or_same(const std::filesystem::path& path);

}  // namespace shell_jail
