#pragma once
// The window that has the user's attention, whichever program owns it. Callable from
// any thread.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A top-level window of any program, as the window system names it (an X11 window id).
using NativeWindow = std::uint64_t;

// Screen pixels, the top-left corner of the screen at 0, 0.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// Word from the window system that the active window may have changed, as it
// happens. Waited for by one thread at a time.
class ActiveWindowChanges {
public:
    virtual ~ActiveWindowChanges() = default;
    // Waits up to `timeout` for a change; whether one came.
    virtual bool wait(std::chrono::milliseconds timeout) = 0;
    // Ends the wait in progress, or the next one, at once and without a change, so
    // that the waiting thread can stop. Callable from any thread.
    virtual void interrupt() = 0;
};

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
    // The kind of program it belongs to, as the program names it ("XTerm"); none when
    // it does not say.
    virtual std::optional<std::string> window_class(NativeWindow window) = 0;
    // Asks the window manager to raise and focus it, and waits up to `wait` until it
    // is the foreground window.
    virtual std::expected<void, std::string> activate(NativeWindow window, std::chrono::milliseconds wait) = 0;
    // Asks the window manager to minimise it and waits up to `wait` until it has;
    // whether it is minimised then.
    virtual bool minimize(NativeWindow window, std::chrono::milliseconds wait) = 0;
    virtual bool is_minimized(NativeWindow window) = 0;
    // Where it lies on the screen; none when that cannot be read.
    virtual std::optional<ScreenRect> rect(NativeWindow window) = 0;
    // The top-level windows the window manager lists as the user's, oldest first.
    virtual std::vector<NativeWindow> client_windows() = 0;
    // Changes of the active window as they happen; none when the window system
    // cannot report them, and the caller has to look for itself.
    virtual std::unique_ptr<ActiveWindowChanges> watch_active_window() = 0;
    // Time since the user last used the keyboard or the mouse; none when unknown.
    virtual std::optional<std::chrono::milliseconds> idle_time() = 0;
};

}  // namespace platform
