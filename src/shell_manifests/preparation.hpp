#pragma once
// Preparing a manifest: every command rendered into the exact text the user
// approves and checked that it can be planned. Nothing in the folder changes.
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "records/shell.hpp"
#include "shell_syntax/refusal.hpp"

namespace shell_manifests {

// The granted folder with its links followed, or the refusal that it is gone.
std::expected<std::filesystem::path, shell_syntax::CommandRefusal>
canonical_folder(const std::filesystem::path& folder);

// The steps in order, or the first command's refusal (the commands after it
// are not looked at).
std::expected<std::vector<records::ShellManifestStep>, shell_syntax::CommandRefusal>
prepare_manifest_steps(const std::filesystem::path& folder, std::span<const std::string> commands);

// Whether running the prepared steps could change the folder.
bool steps_write(std::span<const records::ShellManifestStep> steps, const std::filesystem::path& folder);

}  // namespace shell_manifests
