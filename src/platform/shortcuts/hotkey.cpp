/*
 * Turns shortcut texts into Hotkey values and back. parse_hotkey cuts the text at the plus signs:
 * the parts before the last must name modifiers, through modifier_named, and the last goes to
 * key_code, which accepts several spellings and gives back one. Because of that single spelling,
 * hotkeys typed differently compare equal, and what to_string prints for a parsed hotkey parses to
 * the same value again. Failures come back as texts that quote the input.
 */
#include "platform/shortcuts/hotkey.hpp"

#include <array>
#include <cctype>
#include <utility>

#include <fmt/format.h>

#include "result/try.hpp"
#include "text/ascii.hpp"

namespace platform {
namespace {

// Matches whole names in any letter case; 0 means no such modifier, as no real one has that value.
// Mixed names such as CmdOrCtrl count as Control, while a plain Cmd is Super.
std::uint8_t modifier_named(std::string_view name)
{
    std::string word = text::ascii_lower(name);
    if (word == "control" || word == "ctrl" || word == "cmdorctrl" || word == "cmdorcontrol" ||
        word == "commandorctrl" || word == "commandorcontrol")
        return modifier_control;
    if (word == "alt" || word == "option")
        return modifier_alt;
    if (word == "shift")
        return modifier_shift;
    if (word == "super" || word == "meta" || word == "cmd" || word == "command")
        return modifier_super;
    return 0;
}

// Codes accepted in any letter case and returned in the spelling given here. The size must follow
// the list: too small does not compile, too large leaves empty names at the end.
constexpr std::array<std::string_view, 50> named_keys = {"Space",
                                                         "Enter",
                                                         "Tab",
                                                         "Escape",
                                                         "Backspace",
                                                         "Delete",
                                                         "Insert",
                                                         "Home",
                                                         "End",
                                                         "PageUp",
                                                         "PageDown",
                                                         "ArrowUp",
                                                         "ArrowDown",
                                                         "ArrowLeft",
                                                         "ArrowRight",
                                                         "Minus",
                                                         "Equal",
                                                         "BracketLeft",
                                                         "BracketRight",
                                                         "Backslash",
                                                         "Semicolon",
                                                         "Quote",
                                                         "Backquote",
                                                         "Comma",
                                                         "Period",
                                                         "Slash",
                                                         "CapsLock",
                                                         "NumLock",
                                                         "ScrollLock",
                                                         "Pause",
                                                         "PrintScreen",
                                                         "ContextMenu",
                                                         "Numpad0",
                                                         "Numpad1",
                                                         "Numpad2",
                                                         "Numpad3",
                                                         "Numpad4",
                                                         "Numpad5",
                                                         "Numpad6",
                                                         "Numpad7",
                                                         "Numpad8",
                                                         "Numpad9",
                                                         "NumpadEnter",
                                                         "MediaPlayPause",
                                                         "MediaStop",
                                                         "MediaTrackNext",
                                                         "MediaTrackPrevious",
                                                         "AudioVolumeUp",
                                                         "AudioVolumeDown",
                                                         "AudioVolumeMute"};

// Shorter names that shortcut texts may use for some keys.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> key_aliases = {{
    {"esc", "Escape"},
    {"return", "Enter"},
    {"up", "ArrowUp"},
    {"down", "ArrowDown"},
    {"left", "ArrowLeft"},
    {"right", "ArrowRight"},
    {"num0", "Numpad0"},
    {"num1", "Numpad1"},
    {"num2", "Numpad2"},
    {"num3", "Numpad3"},
    {"num4", "Numpad4"},
    {"num5", "Numpad5"},
    {"num6", "Numpad6"},
    {"num7", "Numpad7"},
    {"num8", "Numpad8"},
    {"num9", "Numpad9"},
    {"volumeup", "AudioVolumeUp"},
    {"volumedown", "AudioVolumeDown"},
    {"volumemute", "AudioVolumeMute"},
    {"mediaplaypause", "MediaPlayPause"},
}};

// Tries the forms in turn: one letter or digit, the KeyX and DigitN codes, F1 to F24, the named
// keys, then the aliases. So o, keyo and KEYO all give KeyO, and num5 gives Numpad5. The text is
// expected to be trimmed already.
std::expected<std::string, std::string> key_code(std::string_view text)
{
    // The cast matters: isalpha and its kin are undefined for a negative char, which a byte of a
    // non-ASCII letter can be.
    if (text.size() == 1 && std::isalpha(static_cast<unsigned char>(text[0])))
        return fmt::format("Key{}", static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
    if (text.size() == 1 && std::isdigit(static_cast<unsigned char>(text[0])))
        return fmt::format("Digit{}", text);
    std::string word = ::text::ascii_lower(text);
    if (word.size() == 4 && word.starts_with("key") && std::isalpha(static_cast<unsigned char>(word[3])))
        return fmt::format("Key{}", static_cast<char>(std::toupper(static_cast<unsigned char>(word[3]))));
    if (word.size() == 6 && word.starts_with("digit") && std::isdigit(static_cast<unsigned char>(word[5])))
        return fmt::format("Digit{}", word[5]);
    if (word.size() >= 2 && word.size() <= 3 && word[0] == 'f') {
        int number = 0;
        // A character that is no digit sets -1000, and a digit after it cannot bring the number
        // back into range: fx1 gives -1000, then -9999. f12 gives 1, then 12; f0 and f25 miss the
        // range and go on to the tables, where nothing matches.
        for (char c : word.substr(1))
            number = std::isdigit(static_cast<unsigned char>(c)) ? number * 10 + (c - '0') : -1000;
        if (number >= 1 && number <= 24)
            return fmt::format("F{}", number);
    }
    for (std::string_view name : named_keys)
        if (text::ascii_lower(name) == word)
            return std::string(name);
    // The aliases are compared with the lowered word as they stand, so they must be written in
    // lower case.
    for (const auto& [alias, code] : key_aliases)
        if (alias == word)
            return std::string(code);
    return std::unexpected(fmt::format("unknown key \"{}\"", text));
}

// Only narrows the view, so the result lives as long as the text it came from; a part made of
// spaces alone comes back empty.
std::string_view trimmed(std::string_view part)
{
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front())))
        part.remove_prefix(1);
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back())))
        part.remove_suffix(1);
    return part;
}

}  // namespace

// Walks the parts from left to right: "ctrl + shift + d" collects Control and Shift, then ends
// with KeyD. The last part is not tried as a modifier, so "Ctrl+Shift" fails on the unknown key
// Shift, and a text without a plus sign is a key with no modifiers.
std::expected<Hotkey, std::string> parse_hotkey(std::string_view text)
{
    Hotkey hotkey;
    std::string_view rest = text;
    for (;;) {
        std::size_t plus = rest.find('+');
        // With no plus sign left, npos makes substr take the whole rest.
        std::string_view part = trimmed(rest.substr(0, plus));
        // Catches an empty text, "Ctrl+" and "Ctrl++D" alike, so a plus sign cannot stand for a
        // key.
        if (part.empty())
            return std::unexpected(fmt::format("\"{}\" is not a key combination", text));
        if (plus == std::string_view::npos) {
            hotkey.code = TRY(key_code(part));
            return hotkey;
        }
        std::uint8_t modifier = modifier_named(part);
        if (modifier == 0)
            return std::unexpected(fmt::format("unknown modifier \"{}\" in \"{}\"", part, text));
        // A repeated modifier changes nothing: Ctrl+Control+D equals Ctrl+D.
        hotkey.modifiers |= modifier;
        rest.remove_prefix(plus + 1);
    }
}

// The order is fixed whatever was typed: shift+alt+o prints as Alt+Shift+KeyO.
std::string to_string(const Hotkey& hotkey)
{
    std::string out;
    if (hotkey.modifiers & modifier_control)
        out += "Control+";
    if (hotkey.modifiers & modifier_alt)
        out += "Alt+";
    if (hotkey.modifiers & modifier_shift)
        out += "Shift+";
    if (hotkey.modifiers & modifier_super)
        out += "Super+";
    return out + hotkey.code;
}

}  // namespace platform
