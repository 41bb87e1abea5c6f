#pragma once
// A global key combination: a set of modifiers and one key, compared by value. Keys
// are named as the web's KeyboardEvent.code names them ("KeyO", "Space", "Digit1",
// "F5"), so that the pages and the native side share one spelling.
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace platform {

enum Modifier : std::uint8_t {
    modifier_shift = 1,
    modifier_control = 2,
    modifier_alt = 4,
    modifier_super = 8,
};

struct Hotkey {
    std::uint8_t modifiers = 0;
    std::string code;
    bool operator==(const Hotkey&) const = default;
    auto operator<=>(const Hotkey&) const = default;
};

// "Control+Alt+Space", "ctrl+shift+KeyD", "Alt+O": modifiers in any order and letter
// case, the key last. A bare letter or digit is read as its KeyX or DigitN code.
std::expected<Hotkey, std::string> parse_hotkey(std::string_view text);

// "Control+Alt+KeyO".
std::string to_string(const Hotkey& hotkey);

enum class PressState { pressed, released };

}  // namespace platform
