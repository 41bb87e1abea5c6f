#include "platform/shortcuts/hotkey.hpp"

#include <array>
#include <cctype>

#include <fmt/format.h>

#include "result/try.hpp"
#include "text/ascii.hpp"

namespace platform {
namespace {

std::uint8_t modifier_named(std::string_view name)
{
    std::string word = text::ascii_lower(name);
    if (word == "control" || word == "ctrl")
        return modifier_control;
    if (word == "alt" || word == "option")
        return modifier_alt;
    if (word == "shift")
        return modifier_shift;
    if (word == "commandorcontrol" || word == "cmdorctrl")
        return modifier_control;
    if (word == "super" || word == "meta" || word == "cmd" || word == "command")
        return modifier_super;
    return 0;
}

constexpr std::array<std::string_view, 25> named_keys = {
    "Space",        "Enter",     "Tab",       "Escape",    "Backspace", "Delete",     "Insert", "Home",  "End",
    "PageUp",       "PageDown",  "ArrowUp",   "ArrowDown", "ArrowLeft", "ArrowRight", "Minus",  "Equal", "BracketLeft",
    "BracketRight", "Backslash", "Semicolon", "Quote",     "Backquote", "Comma",      "Period"};

std::expected<std::string, std::string> key_code(std::string_view text)
{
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
        for (char c : word.substr(1))
            number = std::isdigit(static_cast<unsigned char>(c)) ? number * 10 + (c - '0') : -1000;
        if (number >= 1 && number <= 24)
            return fmt::format("F{}", number);
    }
    for (std::string_view name : named_keys)
        if (text::ascii_lower(name) == word)
            return std::string(name);
    if (word == "esc")
        return std::string("Escape");
    if (word == "return")
        return std::string("Enter");
    return std::unexpected(fmt::format("unknown key \"{}\"", text));
}

}  // namespace

std::expected<Hotkey, std::string> parse_hotkey(std::string_view text)
{
    Hotkey hotkey;
    std::string_view rest = text;
    for (;;) {
        std::size_t plus = rest.find('+');
        std::string_view part = rest.substr(0, plus);
        if (part.empty())
            return std::unexpected(fmt::format("\"{}\" is not a key combination", text));
        if (plus == std::string_view::npos) {
            hotkey.code = TRY(key_code(part));
            return hotkey;
        }
        std::uint8_t modifier = modifier_named(part);
        if (modifier == 0)
            return std::unexpected(fmt::format("unknown modifier \"{}\" in \"{}\"", part, text));
        hotkey.modifiers |= modifier;
        rest.remove_prefix(plus + 1);
    }
}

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
