#pragma once
#include <set>
#include <string>
#include <vector>

#include "platform/shortcuts/global_shortcuts.hpp"

namespace platform {

// Registers in memory; combinations in `taken` fail as another program's would.
class FakeGlobalShortcuts final : public GlobalShortcuts {
public:
    void set_handler(ShortcutHandler handler) override { handler_ = std::move(handler); }
    bool is_registered(const Hotkey& hotkey) const override { return registered.contains(hotkey); }
    std::expected<void, std::string> register_hotkey(const Hotkey& hotkey) override;
    std::expected<void, std::string> unregister_hotkey(const Hotkey& hotkey) override;
    // Delivers an event as the system would.
    void fire(const Hotkey& hotkey, PressState state)
    {
        if (handler_ && is_registered(hotkey))
            handler_(hotkey, state);
    }

    std::set<Hotkey> registered;
    std::set<Hotkey> taken;
    std::vector<std::string> calls;  // "register Control+Alt+KeyO", "unregister …"

private:
    ShortcutHandler handler_;
};

}  // namespace platform
