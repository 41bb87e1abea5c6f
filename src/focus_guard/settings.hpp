#pragma once
// The bounds every stored, loaded or applied guard setting satisfies.
#include <string>
#include <vector>

#include "records/focus.hpp"

namespace focus_guard {

// Trimmed, without blank entries, ASCII-lower-cased, sorted byte-wise and
// without repeats.
std::vector<std::string> normalize_focus_list(std::vector<std::string> entries);

// Idempotent: clamping clamped settings changes nothing.
records::FocusGuardSettings clamp_focus_guard_settings(records::FocusGuardSettings settings);

}  // namespace focus_guard
