#pragma once
// Synthesised key input into whatever window has the keyboard focus, and the state of
// the physical keys. Callable from any thread.
#include <expected>
#include <string>
#include <string_view>

#include "platform/shortcuts/hotkey.hpp"

namespace platform {

enum class KeysHeld { yes, no, unknown };

class KeyboardInput {
public:
    virtual ~KeyboardInput() = default;

    // Whether every key of the hotkey is down now; unknown when its key cannot be
    // tested and it has no modifier.
    virtual KeysHeld hotkey_held(const Hotkey& hotkey) = 0;
    // Lets go of every modifier key that is down, so that typed keys arrive plain.
    virtual void release_modifiers() = 0;
    // Types the text as the user would. Line feeds press Enter and tabs Tab; other
    // control characters never reach the keyboard (see keyboard_text()).
    virtual std::expected<void, std::string> type_text(std::string_view text) = 0;
    // Control+V.
    virtual std::expected<void, std::string> send_paste() = 0;
};

// The text as it is typed: carriage returns and every control character other than
// line feed and tab are dropped, and invalid UTF-8 becomes U+FFFD.
std::u32string keyboard_text(std::string_view text);

}  // namespace platform
