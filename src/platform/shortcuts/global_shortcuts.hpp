#pragma once
// System-wide hotkeys. Every press and release of a registered hotkey goes to the
// handler on the main thread; a key held down reports one press, not a stream.
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "platform/shortcuts/hotkey.hpp"

namespace platform {

using ShortcutHandler = std::function<void(const Hotkey&, PressState)>;

class GlobalShortcuts {
public:
    virtual ~GlobalShortcuts() = default;
    virtual void set_handler(ShortcutHandler handler) = 0;
    virtual bool is_registered(const Hotkey& hotkey) const = 0;
    // Fails when the combination is taken by another program or cannot be typed here.
    virtual std::expected<void, std::string> register_hotkey(const Hotkey& hotkey) = 0;
    virtual std::expected<void, std::string> unregister_hotkey(const Hotkey& hotkey) = 0;
};

}  // namespace platform
