/*
 * Turns commands into manifest steps that pair the source text with its expansion, and answers
 * whether such steps would write. The folder is resolved first, since rendering and planning work
 * from its canonical path; the run resolves it through the same function.
 */
#include "shell_manifests/preparation.hpp"

#include <algorithm>
#include <ranges>

#include "result/try.hpp"
#include "shell_jail/manifest_jail.hpp"
#include "shell_review/manifest_review.hpp"

namespace shell_manifests {

std::expected<std::filesystem::path, shell_syntax::CommandRefusal> canonical_folder(const std::filesystem::path& folder)
{
    auto resolved = shell_jail::canonicalize_granted_folder(folder);
    if (auto* refusal = std::get_if<shell_syntax::CommandRefusal>(&resolved))
        return std::unexpected(std::move(*refusal));
    return std::get<std::filesystem::path>(std::move(resolved));
}

std::expected<std::vector<records::ShellManifestStep>, shell_syntax::CommandRefusal>
prepare_manifest_steps(const std::filesystem::path& folder, std::span<const std::string> commands)
{
    std::filesystem::path root = TRY(canonical_folder(folder));
    std::vector<records::ShellManifestStep> steps;
    // No command has run yet, so each one is rendered against the folder as it stands now, not as
    // the commands before it would leave it.
    for (const std::string& command : commands) {
        std::string expanded = TRY(shell_review::render_manifest_command(root, command));
        // Only a refusal matters here. The plan itself is dropped, and the run makes a new one
        // from the expanded text.
        TRY(shell_review::plan_manifest_command(root, expanded));
        steps.push_back({command, std::move(expanded)});
    }
    return steps;
}

bool steps_write(std::span<const records::ShellManifestStep> steps, const std::filesystem::path& folder)
{
    // Judged by the approved expansions rather than the source commands, since the expansions are
    // what gets planned and run.
    auto expanded = steps | std::views::transform(&records::ShellManifestStep::expanded);
    std::vector<std::string> rendered(expanded.begin(), expanded.end());
    return shell_review::manifest_writes(rendered, folder);
}

}  // namespace shell_manifests
