/*
 * Turns the text of the delivery setting into a method, then adjusts that choice for one target
 * window. The second step can only change a paste into typing, when the window's class is in the
 * terminal table.
 */
#include "dictation/delivery_method.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "text/ascii.hpp"

namespace dictation {

DeliveryMethod delivery_method(std::string_view text)
{
    return text == "keystrokes" ? DeliveryMethod::keystrokes : DeliveryMethod::paste;
}

namespace {

// WM_CLASS class names of the terminal emulators, lower-cased.
constexpr std::array<std::string_view, 31> terminal_classes{
    "xterm",
    "uxterm",
    "urxvt",
    "rxvt",
    "gnome-terminal",
    "gnome-terminal-server",
    "konsole",
    "xfce4-terminal",
    "mate-terminal",
    "lxterminal",
    "qterminal",
    "terminator",
    "tilix",
    "terminix",
    "alacritty",
    "kitty",
    "st",
    "st-256color",
    "wezterm",
    "org.wezfurlong.wezterm",
    "terminology",
    "sakura",
    "guake",
    "tilda",
    "foot",
    "kgx",
    "org.gnome.console",
    "eterm",
    "cool-retro-term",
    "deepin-terminal",
    "hyper",
};

}  // namespace

// Whole names are compared after lower-casing, so "XTerm" matches "xterm" and is typed into, while
// "xterm-extra" matches nothing and keeps the paste. Table entries must therefore be lower case.
DeliveryMethod delivery_method_for(DeliveryMethod chosen, std::optional<std::string_view> window_class)
{
    // Without a class there is nothing to look up, so the chosen method stands.
    if (chosen == DeliveryMethod::keystrokes || !window_class)
        return chosen;
    std::string lowered = text::ascii_lower(*window_class);
    bool terminal = std::ranges::find(terminal_classes, lowered) != terminal_classes.end();
    return terminal ? DeliveryMethod::keystrokes : chosen;
}

}  // namespace dictation
