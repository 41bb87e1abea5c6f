/*
 * Expands a pattern into the files it names by walking its components from left to right. A list
 * of candidates, written relative to the grant, carries the state: a plain component is appended
 * to each candidate, and a component with wildcards replaces each candidate by its matching folder
 * entries. Existence and the manifest jail are checked only for the finished candidates. A single
 * refusal there refuses the whole operand, so the caller gets a complete list or none.
 */
#include "shell_jail/pattern_expansion.hpp"

#include <algorithm>
#include <system_error>

#include "shell_jail/manifest_jail.hpp"
#include "shell_syntax/glob.hpp"

namespace shell_jail {
namespace {

std::vector<std::string> components(std::string_view operand)
{
    std::vector<std::string> parts;
    while (true) {
        std::size_t separator = operand.find_first_of("/\\");
        if (std::string_view part = operand.substr(0, separator); !part.empty())
            parts.emplace_back(part);
        if (separator == std::string_view::npos)
            return parts;
        operand.remove_prefix(separator + 1);
    }
}

std::string joined(const std::string& candidate, std::string_view name)
{
    // The empty candidate stands for the grant itself. A "/" put before the name would make it
    // absolute, and `granted / candidate` would then drop the grant.
    return candidate.empty() ? std::string(name) : candidate + "/" + std::string(name);
}

// The entries of one candidate folder that the component matches, sorted.
std::vector<std::string> matches_in(const std::filesystem::path& granted, const std::string& candidate,
                                    const std::string& component)
{
    std::vector<std::string> found;
    std::error_code error;
    std::filesystem::directory_iterator entries(granted / candidate, error);
    if (error)
        return found;
    for (const auto& entry : entries) {
        std::string name = entry.path().filename().string();
        if (name.starts_with('.') && !component.starts_with('.'))
            continue;
        // Skips links only where a wildcard matches; a link named by a plain component stays and
        // is judged by the jail at the end.
        if (entry.is_symlink(error))
            continue;
        if (shell_syntax::glob_match(component, name))
            found.push_back(joined(candidate, name));
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

bool is_pattern(std::string_view operand) { return operand.find_first_of("*?[") != std::string_view::npos; }

PatternMatches expand_pattern_operand(const std::filesystem::path& granted, std::string_view operand)
{
    std::vector<std::string> candidates{""};
    for (const std::string& component : components(operand)) {
        std::vector<std::string> next;
        for (const std::string& candidate : candidates) {
            if (!is_pattern(component)) {
                next.push_back(joined(candidate, component));
                continue;
            }
            auto found = matches_in(granted, candidate, component);
            next.insert(next.end(), found.begin(), found.end());
        }
        // Counts the candidates after each component, not only the final ones: 2000 pass and 2001
        // are refused, even if a later component would have left few.
        if (next.size() > most_pattern_candidates)
            return shell_syntax::refusal::Unreadable{"the pattern names too many files to review; narrow it"};
        candidates = std::move(next);
    }
    std::vector<std::string> kept;
    for (const std::string& candidate : candidates) {
        std::error_code error;
        // Plain components were appended without a look at the disk, so names that do not exist
        // drop out here. An operand of separators alone leaves the empty candidate, which would
        // name the grant itself.
        if (candidate.empty() || !std::filesystem::exists(granted / candidate, error))
            continue;
        ResolvedPath resolved = resolve_manifest_path(granted, candidate);
        if (auto* refusal = std::get_if<shell_syntax::CommandRefusal>(&resolved))
            return std::move(*refusal);
        kept.push_back(candidate);
    }
    if (kept.empty())
        return shell_syntax::refusal::Unreadable{"the pattern matched no files"};
    // Sorting within each folder is not enough: "a" comes before "a-b", but "a-b/x" comes before
    // "a/x".
    std::sort(kept.begin(), kept.end());
    return kept;
}

}  // namespace shell_jail
