#pragma once
// Program names as every review compares them, and the block list.
#include <optional>
#include <string>
#include <string_view>

#include "shell_syntax/refusal.hpp"

namespace shell_syntax {

// Lower-cased (full Unicode mapping), and one trailing ".exe", ".com", ".cmd" or
// ".bat" removed when the result is at least four bytes long. A folder in the
// name stays.
std::string normalize_program_name(std::string_view name);

// The block list's verdict on a normalised name; none for every other name.
std::optional<BlockCategory> classify_program(std::string_view normalized);

// `cd`, `chdir`, `pushd` and the like: a normalised name that moves the shell.
bool changes_folder(std::string_view normalized);

// A one-letter option with its value glued on ("-flist", "-o../out"): the
// value may be a path just as a separate word would be.
bool is_short_option(std::string_view word);

}  // namespace shell_syntax
