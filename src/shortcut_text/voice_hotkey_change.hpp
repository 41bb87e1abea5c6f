#pragma once
// Moving the voice shortcut to another hotkey: the old one is given back when the new
// one cannot be registered, so the user is never left without a working shortcut.
// Call only when the two hotkeys differ.
#include <expected>
#include <string>

#include "platform/shortcuts/global_shortcuts.hpp"

namespace shortcut_text {

std::expected<void, std::string> change_voice_hotkey(platform::GlobalShortcuts& shortcuts,
                                                     const platform::Hotkey& registered, const platform::Hotkey& wanted,
                                                     bool session_running);

}  // namespace shortcut_text
