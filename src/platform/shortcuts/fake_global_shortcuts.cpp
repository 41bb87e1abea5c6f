/*
 * Keeps hotkeys in a set and logs each attempt in calls before judging it, so failed attempts are
 * logged too; a combination in taken is refused first, even when it is also registered.
 */
#include "platform/shortcuts/fake_global_shortcuts.hpp"

namespace platform {

std::expected<void, std::string> FakeGlobalShortcuts::register_hotkey(const Hotkey& hotkey)
{
    calls.push_back("register " + to_string(hotkey));
    if (taken.contains(hotkey))
        return std::unexpected(to_string(hotkey) + " is already taken by another program");
    if (registered.contains(hotkey))
        return std::unexpected(to_string(hotkey) + " is already registered");
    registered.insert(hotkey);
    return {};
}

std::expected<void, std::string> FakeGlobalShortcuts::unregister_hotkey(const Hotkey& hotkey)
{
    calls.push_back("unregister " + to_string(hotkey));
    // erase returns how many it removed, 0 or 1.
    if (registered.erase(hotkey) == 0)
        return std::unexpected(to_string(hotkey) + " is not registered");
    return {};
}

}  // namespace platform
