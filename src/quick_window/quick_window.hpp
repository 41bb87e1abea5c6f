#pragma once
// The quick-prompt window `quick`: shown by its hotkey, the tray and its commands,
// placed where the user last left it (or centred near the bottom of the screen the
// first time), hidden on close with its place remembered. The voice chat reuses it in
// a "voice" layout where the mouse passes through everywhere but the regions the page
// reports as clickable, and dictation in a "dictation" layout that only its pill fills:
// one page serves all three, so that no other page waits hidden for a shortcut.
#include <atomic>
#include <condition_variable>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "command/command.hpp"
#include "platform/window_placement/window_placement.hpp"
#include "records/window.hpp"

namespace quick_window {

inline constexpr const char* label = "quick";

class QuickWindow {
public:
    // `identifier` names the folder of the geometry file. Main thread for every call
    // except enter_voice_layout, which any thread may make.
    QuickWindow(command::AppHandle app, platform::WindowPlacement& placement, std::string identifier);
    ~QuickWindow();
    QuickWindow(const QuickWindow&) = delete;
    QuickWindow& operator=(const QuickWindow&) = delete;

    void show();
    std::expected<void, std::string> hide();
    void toggle();
    void save_geometry();
    void set_hit_regions(std::vector<records::HitRect> regions);

    // For the voice chat: switches to the voice layout and makes sure the
    // click-through watcher runs. The page is told of the layout by the voice chat.
    void enter_voice_layout();
    bool in_voice_layout() const { return layout_ == Layout::voice; }
    bool in_dictation_layout() const { return layout_ == Layout::dictation; }
    bool ignoring_cursor() const { return ignoring_cursor_; }

    // The voice chat's start: the voice layout in the bottom right corner, shown on top
    // without taking the focus. Main thread.
    void show_for_voice();

    // The dictation's pill. A window showing the prompt or the voice chat stays as it is,
    // and its page draws the pill over them; otherwise the window takes the dictation
    // layout at `place` (physical pixels, from the window's monitor) and shows on top
    // without taking the focus. Main thread.
    using Placer = std::function<platform::Rect(const platform::Monitor&)>;
    void show_for_dictation(const Placer& place);
    // Hides the window when it shows the pill alone. Main thread.
    void hide_after_dictation();

    // Ends the click-through watcher; for the end of the process, before the main
    // thread's loop goes away.
    void stop_click_through();

    // One step of the click-through watcher, on the main thread; public for tests.
    void update_click_through();

private:
    enum class Layout { prompt, voice, dictation };

    bool restore_saved_place();
    void leave_dictation_layout();
    std::optional<platform::Monitor> monitor_of_window();
    void place_by_default();
    void run_click_through();
    void start_click_through();

    command::AppHandle app_;
    platform::WindowPlacement& placement_;
    std::string identifier_;

    std::mutex regions_mutex_;
    std::vector<records::HitRect> regions_;

    // Read by the click-through watcher's thread.
    std::atomic<Layout> layout_ = Layout::prompt;
    std::atomic<bool> ignoring_cursor_ = false;
    std::atomic<bool> click_through_started_ = false;
    std::atomic<bool> probe_pending_ = false;
    std::mutex wake_mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;  // guarded by wake_mutex_
    std::thread click_through_;
};

}  // namespace quick_window
