#pragma once
// A shortcut text as the user types it ("Control+Alt+KeyD", "ctrl + alt + d"): its
// hotkey, the canonical text kept in the settings and the label shown in status lines.
#include <expected>
#include <string>
#include <string_view>

#include "platform/shortcuts/hotkey.hpp"

namespace shortcut_text {

struct ParsedShortcut {
    std::string text;  // "control+alt+KeyD"
    platform::Hotkey hotkey;
    std::string label;  // "Ctrl+Alt+D"
};

// Errors: "Press a key combination." and "That shortcut could not be understood: {}".
std::expected<ParsedShortcut, std::string> parse_shortcut(std::string_view text);

// Modifiers in the order shift, control, alt, super as lower-case words, then the code.
std::string canonical_text(const platform::Hotkey& hotkey);
// Modifiers in the order Ctrl, Alt, Shift, Win, then the key's short label.
std::string shortcut_label(const platform::Hotkey& hotkey);

// For built-in defaults, which always parse.
ParsedShortcut parse_default(std::string_view text, const char* what);

}  // namespace shortcut_text
