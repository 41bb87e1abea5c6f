#pragma once
// Running an approved manifest with the built-in tools. Each step is rendered
// again first and must come out byte for byte as approved; the first step that
// does not, or that fails, stops the run (its deviation). Every change is
// journaled so that the run can be undone.
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "records/shell.hpp"

namespace shell_manifests {

struct RunOutcome {
    std::vector<records::RecordedStep> steps;  // carried out completely
    records::Journal journal;  // every change, those of a failed step too
    std::optional<records::RunDeviation> deviation;
};

RunOutcome run_manifest_steps(const std::filesystem::path& folder, std::span<const records::ShellManifestStep> steps);

// The same on a thread of its own that the kernel confines to the folder, as
// the agent's commands are (Landlock binds one thread), so that a tool led
// astray reaches nothing outside either. Where this system has no Landlock the
// steps run under the path jail alone, as every manifest waits for the user.
RunOutcome run_confined_manifest_steps(const std::filesystem::path& folder,
                                       std::span<const records::ShellManifestStep> steps);

// The reason of a step that covers other files than when it was approved.
std::string changed_files_reason(std::string_view approved, std::string_view now);

}  // namespace shell_manifests
