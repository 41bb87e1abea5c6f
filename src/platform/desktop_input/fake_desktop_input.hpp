#pragma once
// The desktop input services in memory, for tests: a foreground window the test sets,
// a keyboard that records what it types into that window, and a clipboard whose text
// a paste (Control+V on the fake keyboard) hands to the foreground window.
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop_input/clipboard.hpp"
#include "platform/desktop_input/foreground.hpp"
#include "platform/desktop_input/keyboard.hpp"

namespace platform {

class FakeDesktop final : public ForegroundWindows, public KeyboardInput, public Clipboard {
public:
    // --- what the test arranges ---
    void open_window(NativeWindow window, std::string title = {}, std::optional<std::uint32_t> pid = std::nullopt);
    void set_window_class(NativeWindow window, std::string name);
    void close_window(NativeWindow window);
    void set_foreground(std::optional<NativeWindow> window);
    void set_rect(NativeWindow window, ScreenRect rect);
    // The window manager leaves this window as it is when asked to minimise it.
    void refuse_minimize(NativeWindow window);
    void set_keys_held(KeysHeld held);
    // Another program's clipboard: text, and whether it also holds something else.
    void set_clipboard(std::optional<std::string> text, bool other_content = false);
    void fail_clipboard_reads(bool fail);
    void fail_keys(std::optional<std::string> error);
    // A paste is taken by the window only when it accepts pastes (default: yes).
    void accept_pastes(bool accept);

    // --- what the test reads ---
    // Text that reached each window, by typing and by pasting, in order.
    std::string received(NativeWindow window);
    std::vector<std::string> actions();  // "type …", "paste", "release modifiers", "activate N"
    std::optional<std::string> clipboard_text();

    // ForegroundWindows
    std::optional<NativeWindow> foreground() override;
    bool exists(NativeWindow window) override;
    std::optional<std::string> title(NativeWindow window) override;
    std::optional<std::uint32_t> process_id(NativeWindow window) override;
    std::optional<std::string> window_class(NativeWindow window) override;
    std::expected<void, std::string> activate(NativeWindow window, std::chrono::milliseconds wait) override;
    bool minimize(NativeWindow window, std::chrono::milliseconds wait) override;
    bool is_minimized(NativeWindow window) override;
    std::optional<ScreenRect> rect(NativeWindow window) override;
    std::vector<NativeWindow> client_windows() override;
    // Without it, the caller looks for changes itself.
    void report_active_window_changes(bool report);
    std::unique_ptr<ActiveWindowChanges> watch_active_window() override;
    std::optional<std::chrono::milliseconds> idle_time() override;

    // KeyboardInput
    KeysHeld hotkey_held(const Hotkey& hotkey) override;
    void release_modifiers() override;
    std::expected<void, std::string> type_text(std::string_view text) override;
    std::expected<void, std::string> send_paste() override;

    // Clipboard
    std::expected<ClipboardContents, std::string> read() override;
    std::expected<void, std::string> set_text(std::string text) override;
    void await_paste_by(std::optional<NativeWindow> target) override;
    bool wait_until_served(std::chrono::milliseconds timeout) override;

private:
    struct Window {
        std::string title;
        std::optional<std::uint32_t> pid;
        std::string received;
        std::optional<std::string> window_class{};
        std::optional<ScreenRect> rect{};
        bool minimized = false;
        bool refuses_minimize = false;
    };

    class Changes;

    std::mutex mutex_;
    std::condition_variable foreground_changed_;
    std::uint64_t foreground_changes_ = 0;
    bool report_changes_ = true;
    std::map<NativeWindow, Window> windows_;
    std::optional<NativeWindow> foreground_;
    KeysHeld held_ = KeysHeld::unknown;
    ClipboardContents clipboard_;
    bool clipboard_fails_ = false;
    bool served_ = false;
    bool accept_pastes_ = true;
    std::optional<std::string> key_error_;
    std::vector<std::string> actions_;
};

}  // namespace platform
