#pragma once
// The files a pattern operand of a manifest step names inside the granted
// folder, so that the user approves the very files a step will touch.
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell_syntax/refusal.hpp"

namespace shell_jail {

// At most this many candidates at any component of a pattern.
inline constexpr std::size_t most_pattern_candidates = 2000;

// True when the operand holds `*`, `?` or `[`.
bool is_pattern(std::string_view operand);

// The existing matches, relative to the folder and sorted by text, each inside
// the folder by the manifest jail. Hidden entries match only a component that
// begins with "."; links are never followed while matching.
using PatternMatches = std::variant<std::vector<std::string>, shell_syntax::CommandRefusal>;
PatternMatches expand_pattern_operand(const std::filesystem::path& granted, std::string_view operand);

}  // namespace shell_jail
