#pragma once
// The window that has the user's attention, whichever program owns it. Callable from
// any thread.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace platform {

// A top-level window of any program, as the window system names it (an X11 window id).
using NativeWindow = std::uint64_t;

class ForegroundWindows {
public:
    virtual ~ForegroundWindows() = default;

    // None when no window is active (or no window manager says which one is).
    virtual std::optional<NativeWindow> foreground() = 0;
    // The window still exists.
    virtual bool exists(NativeWindow window) = 0;
    // Its title; none when it has none.
    virtual std::optional<std::string> title(NativeWindow window) = 0;
    // The id of the process that owns it, when the program tells.
    virtual std::optional<std::uint32_t> process_id(NativeWindow window) = 0;
    // Asks the window manager to raise and focus it, and waits up to `wait` until it
    // is the foreground window.
    virtual std::expected<void, std::string> activate(NativeWindow window, std::chrono::milliseconds wait) = 0;
    // Time since the user last used the keyboard or the mouse; none when unknown.
    virtual std::optional<std::chrono::milliseconds> idle_time() = 0;
};

}  // namespace platform
