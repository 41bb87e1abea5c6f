#pragma once
// File-name patterns: `*`, `?` and `[...]` sets (negated by `!` or `^`, with
// ranges), compared after full Unicode lower-casing of both sides. No escapes.
#include <string_view>

namespace shell_syntax {

bool glob_match(std::string_view pattern, std::string_view name);

}  // namespace shell_syntax
