#include "platform/shortcuts/x11_keysyms.hpp"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <array>
#include <charconv>

namespace platform {
namespace {

struct NamedKey {
    std::string_view code;
    std::uint32_t symbol;
};

constexpr std::array<NamedKey, 50> named_symbols = {{
    {"Space", XK_space},
    {"Enter", XK_Return},
    {"Tab", XK_Tab},
    {"Escape", XK_Escape},
    {"Backspace", XK_BackSpace},
    {"Delete", XK_Delete},
    {"Insert", XK_Insert},
    {"Home", XK_Home},
    {"End", XK_End},
    {"PageUp", XK_Page_Up},
    {"PageDown", XK_Page_Down},
    {"ArrowUp", XK_Up},
    {"ArrowDown", XK_Down},
    {"ArrowLeft", XK_Left},
    {"ArrowRight", XK_Right},
    {"Minus", XK_minus},
    {"Equal", XK_equal},
    {"BracketLeft", XK_bracketleft},
    {"BracketRight", XK_bracketright},
    {"Backslash", XK_backslash},
    {"Semicolon", XK_semicolon},
    {"Quote", XK_apostrophe},
    {"Backquote", XK_grave},
    {"Comma", XK_comma},
    {"Period", XK_period},
    {"Slash", XK_slash},
    {"CapsLock", XK_Caps_Lock},
    {"NumLock", XK_Num_Lock},
    {"ScrollLock", XK_Scroll_Lock},
    {"Pause", XK_Pause},
    {"PrintScreen", XK_Print},
    {"ContextMenu", XK_Menu},
    {"Numpad0", XK_KP_0},
    {"Numpad1", XK_KP_1},
    {"Numpad2", XK_KP_2},
    {"Numpad3", XK_KP_3},
    {"Numpad4", XK_KP_4},
    {"Numpad5", XK_KP_5},
    {"Numpad6", XK_KP_6},
    {"Numpad7", XK_KP_7},
    {"Numpad8", XK_KP_8},
    {"Numpad9", XK_KP_9},
    {"MediaPlayPause", XF86XK_AudioPlay},
    {"MediaStop", XF86XK_AudioStop},
    {"MediaTrackNext", XF86XK_AudioNext},
    {"MediaTrackPrevious", XF86XK_AudioPrev},
    {"AudioVolumeUp", XF86XK_AudioRaiseVolume},
    {"AudioVolumeDown", XF86XK_AudioLowerVolume},
    {"AudioVolumeMute", XF86XK_AudioMute},
    {"NumpadEnter", XK_KP_Enter},
}};

}  // namespace

std::uint32_t x11_keysym(std::string_view code)
{
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return XK_a + (code[3] - 'A');
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
        return XK_0 + (code[5] - '0');
    if (code.size() >= 2 && code[0] == 'F') {
        int number = 0;
        auto [end, error] = std::from_chars(code.data() + 1, code.data() + code.size(), number);
        if (error == std::errc() && end == code.data() + code.size() && number >= 1 && number <= 24)
            return XK_F1 + (number - 1);
        return 0;
    }
    for (const NamedKey& key : named_symbols)
        if (key.code == code)
            return key.symbol;
    return 0;
}

}  // namespace platform
