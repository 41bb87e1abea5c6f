#pragma once
// The folders the user granted to the assistant's local tools, each under a
// short alias that is the only name the assistant uses. Grants are kept in the
// user's local store and stay on this device: they are never queued for sync.
// A grant is checked against the too-broad rules again at every use.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "local_store/context.hpp"
#include "local_store/user_store.hpp"
#include "records/shell.hpp"
#include "shell_jail/containment.hpp"

namespace granted_folders {

using records::GrantedRoot;

inline constexpr std::string_view grants_collection = "shellRoots";

// The home folder and the program's data folder of this installation.
shell_jail::ProtectedPlaces protected_places(const local_store::StoreContext& context);

// Every grant, sorted by alias (byte order).
std::expected<std::vector<GrantedRoot>, std::string> list_grants(local_store::UserStore& store);

// Grants the picked folder, or answers the grant that already covers the same
// folder; refuses a folder that is too broad.
std::expected<GrantedRoot, std::string> grant_folder(local_store::UserStore& store, const std::filesystem::path& picked,
                                                     const shell_jail::ProtectedPlaces& places);

// The folder's current canonical path, if it is still the granted one and may
// still be granted.
std::expected<std::filesystem::path, std::string>
resolve_granted_root(local_store::UserStore& store, std::string_view alias, const shell_jail::ProtectedPlaces& places);

std::expected<void, std::string> revoke_grant(local_store::UserStore& store, std::string_view alias);

// The folder name lower-cased, each character other than an ASCII letter or
// digit made "-", "-" trimmed from both ends; "folder" when nothing is left.
std::string base_alias(const std::filesystem::path& folder);

}  // namespace granted_folders
