#pragma once
// Where a path the assistant gives a file tool may lead: the agent shell's jail
// with the file tools' own wording. Only plain relative paths pass its textual
// rules; the part of the path that exists is resolved with its links followed,
// and the target must stay inside the granted folder. Unlike a manifest's
// operands, "*", "?" and "[" are ordinary characters of a name here.
#include <filesystem>
#include <string_view>

#include "shell_jail/manifest_jail.hpp"

namespace agent_files {

// `granted` is the folder's canonical path.
shell_jail::ResolvedPath resolve_agent_path(const std::filesystem::path& granted, std::string_view path);

}  // namespace agent_files
