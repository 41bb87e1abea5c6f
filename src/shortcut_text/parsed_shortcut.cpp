/*
 * Typed text is trimmed, given to the platform's hotkey parser, and both texts of the result are
 * then written from the parsed hotkey, not from what was typed. Spellings that parse to equal
 * hotkeys therefore end with the same canonical text and label. The two writers test the same four
 * modifier bits, but in different orders and with different words.
 */
#include "shortcut_text/parsed_shortcut.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

namespace shortcut_text {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 10> key_labels = {{
    {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"},
    {"MediaPlayPause", "Play/Pause"},
    {"MediaTrackNext", "Next Track"},
    {"MediaTrackPrevious", "Previous Track"},
    {"AudioVolumeUp", "Volume Up"},
    {"AudioVolumeDown", "Volume Down"},
    {"AudioVolumeMute", "Volume Mute"},
}};

std::string key_label(std::string_view code)
{
    // The length test limits the cut to one-character keys: "Digit7" has six characters and gives
    // "7", "KeyD" has four and gives "D".
    if (code.size() == 6 && code.starts_with("Digit"))
        return std::string(code.substr(5));
    if (code.size() == 4 && code.starts_with("Key"))
        return std::string(code.substr(3));
    for (const auto& [name, label] : key_labels)
        if (name == code)
            return std::string(label);
    // A code without a shorter name is shown as it is.
    return std::string(code);
}

// Compared character by character, so the locale plays no part and bytes of non-ASCII text are not
// blanks.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string canonical_text(const platform::Hotkey& hotkey)
{
    std::string text;
    if (hotkey.modifiers & platform::modifier_shift)
        text += "shift+";
    if (hotkey.modifiers & platform::modifier_control)
        text += "control+";
    if (hotkey.modifiers & platform::modifier_alt)
        text += "alt+";
    if (hotkey.modifiers & platform::modifier_super)
        text += "super+";
    return text + hotkey.code;
}

// Control, shift and Digit7 give "Ctrl+Shift+7" here but "shift+control+Digit7" from
// canonical_text, so the two texts are not interchangeable.
std::string shortcut_label(const platform::Hotkey& hotkey)
{
    std::string label;
    if (hotkey.modifiers & platform::modifier_control)
        label += "Ctrl+";
    if (hotkey.modifiers & platform::modifier_alt)
        label += "Alt+";
    if (hotkey.modifiers & platform::modifier_shift)
        label += "Shift+";
    if (hotkey.modifiers & platform::modifier_super)
        label += "Win+";
    return label + key_label(hotkey.code);
}

std::expected<ParsedShortcut, std::string> parse_shortcut(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    // Text of nothing but blanks also ends here, before the parser could report it as
    // misunderstood.
    if (text.empty())
        return std::unexpected(std::string("Press a key combination."));
    auto hotkey = platform::parse_hotkey(text);
    if (!hotkey)
        return std::unexpected(fmt::format("That shortcut could not be understood: {}", hotkey.error()));
    return ParsedShortcut{canonical_text(*hotkey), *hotkey, shortcut_label(*hotkey)};
}

ParsedShortcut parse_default(std::string_view text, const char* what)
{
    auto parsed = parse_shortcut(text);
    if (!parsed) {
        std::fprintf(stderr, "zintra: %s\n", what);
        // A default that does not parse ends the program, so callers get a plain value and need no
        // error path.
        std::abort();
    }
    return *parsed;
}

}  // namespace shortcut_text
