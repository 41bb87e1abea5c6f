/*
 * Swaps one registered hotkey for another in a fixed order: refuse, remove the old, add the new,
 * and on failure put the old one back. The refusals come before the first change, so they leave
 * the registrations as they were.
 */
#include "shortcut_text/voice_hotkey_change.hpp"

#include <fmt/format.h>

namespace shortcut_text {

std::expected<void, std::string> change_voice_hotkey(platform::GlobalShortcuts& shortcuts,
                                                     const platform::Hotkey& registered, const platform::Hotkey& wanted,
                                                     bool session_running)
{
    if (session_running)
        return std::unexpected(std::string("Voice shortcut can be changed after the current session ends."));
    if (shortcuts.is_registered(wanted))
        return std::unexpected(std::string("That shortcut is already used by Zintra."));
    // An old hotkey that is not registered is skipped, as there is nothing to remove.
    if (shortcuts.is_registered(registered)) {
        if (auto removed = shortcuts.unregister_hotkey(registered); !removed)
            return std::unexpected(fmt::format("Voice shortcut could not be changed: {}", removed.error()));
    }
    auto added = shortcuts.register_hotkey(wanted);
    if (added)
        return {};
    // Stays empty when the old hotkey is back; otherwise its leading space joins it to the first
    // message, so both errors are reported.
    std::string note;
    if (auto restored = shortcuts.register_hotkey(registered); !restored)
        note = fmt::format(" The previous shortcut could not be restored: {}", restored.error());
    return std::unexpected(fmt::format("Voice shortcut could not be changed: {}{}", added.error(), note));
}

}  // namespace shortcut_text
