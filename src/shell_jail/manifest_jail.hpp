#pragma once
// The jail of the paths a manifest step names: a textual check that lets only
// plain relative paths through, then a resolution that follows every link of
// the part that exists and keeps the target inside the granted folder, also
// when it does not exist yet. The agent file tools use the same jail with their
// own wording (`PathWording`).
#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>

#include "shell_syntax/refusal.hpp"

namespace shell_jail {

// The texts that differ between the two users of the jail.
struct PathWording {
    std::string_view absolute;
    std::string_view drive;
    std::string_view staging;
};

inline constexpr PathWording manifest_wording{"absolute, UNC and device paths are not addressable from a manifest",
                                              "drive-qualified paths are not addressable from a manifest",
                                              "the staging folder for deleted items is not addressable"};
inline constexpr PathWording file_tool_wording{"absolute, UNC and device paths are not addressable here",
                                               "drive-qualified paths are not addressable here",
                                               "the staging folder for previous versions is not addressable"};

// The name of the folder inside each grant where set-aside items are kept.
inline constexpr std::string_view staging_folder_name = ".zintra-trash";

// None when the text is a plain relative path.
std::optional<shell_syntax::CommandRefusal> validate_manifest_path(std::string_view path,
                                                                   const PathWording& wording = manifest_wording);

// The granted folder (canonical) followed by the target's components, or the
// refusal. Glob characters are refused: the caller expands patterns first.
using ResolvedPath = std::variant<std::filesystem::path, shell_syntax::CommandRefusal>;
ResolvedPath resolve_manifest_path(const std::filesystem::path& granted, std::string_view path,
                                   const PathWording& wording = manifest_wording);

// The resolution alone, for a text that passed the textual rules: the deepest
// part that exists with its links followed, the rest appended as written, and
// the target kept only when it lies inside the granted folder and not in its
// staging folder.
ResolvedPath resolve_within_grant(const std::filesystem::path& granted, std::string_view path,
                                  const PathWording& wording = manifest_wording);

// The canonical granted folder, or the refusal that it is gone.
ResolvedPath canonicalize_granted_folder(const std::filesystem::path& folder);

}  // namespace shell_jail
