#pragma once
// The desktop citizen: the setup step that runs once before the event loop (web-view
// permissions, background tasks, the three hotkeys, the main window's icon, the tray
// icon `main-tray`), and the callbacks the shell runs afterwards on the main thread:
// tray menu, tray icon, global shortcut and second launch.
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "command/app_handle.hpp"
#include "platform/shortcuts/global_shortcuts.hpp"
#include "platform/tray/tray.hpp"
#include "platform/window_placement/window_placement.hpp"
#include "quick_window/quick_window.hpp"

namespace shell_setup {

// Control+Alt+O.
platform::Hotkey quick_prompt_hotkey();
// The voice and dictation runtimes' defaults, "Control+Alt+Space" and "Control+Alt+KeyD";
// start-up hands over the runtimes' current hotkeys once those exist.
platform::Hotkey default_voice_hotkey();
platform::Hotkey default_dictation_hotkey();

struct SetupInputs {
    platform::Hotkey quick_shortcut = quick_prompt_hotkey();
    platform::Hotkey voice_shortcut = default_voice_hotkey();
    platform::Hotkey dictation_shortcut = default_dictation_hotkey();
    bool start_in_background = false;
};

// Where the subsystems that arrive with later issues plug in. An unset hook does
// nothing: no stand-in pretends to be the subsystem.
struct SubsystemHooks {
    // Focus mode: loads the focus guard and activity states and registers them; an
    // error fails the setup, and with it the start-up.
    std::function<std::expected<void, std::string>()> prepare_focus_mode;
    // Tasks that live as long as the process, started in this order without waiting:
    // the focus monitor, the realtime change channel, the MCP server's start.
    std::vector<std::function<void()>> background_tasks;
    // Dictation: push-to-talk on its hotkey.
    std::function<bool(const platform::Hotkey&)> is_dictation_shortcut;
    std::function<void()> on_dictation_shortcut_pressed;
    std::function<void()> on_dictation_shortcut_released;
    // Voice chat: its hotkey toggles a session on press.
    std::function<bool(const platform::Hotkey&)> is_voice_shortcut;
    std::function<void()> toggle_voice_session;
    // Terminal panes: before the program quits, end every pane's process group and
    // wait for it a bounded time.
    std::function<void()> close_terminal_panes;
};

struct ShellServices {
    command::AppHandle app;
    platform::Tray& tray;
    platform::GlobalShortcuts& shortcuts;
    platform::WindowPlacement& placement;
    quick_window::QuickWindow& quick;
    // Runs the web-view steps on every web view: browser keys off, microphone allowed.
    std::function<void()> configure_web_views;
    // Ends the event loop and the process with this status.
    std::function<void(int status)> exit_process;
};

class Shell {
public:
    // `quick_shortcut`: the global-shortcut handler's own copy of the quick hotkey.
    Shell(ShellServices services, SubsystemHooks hooks, platform::Hotkey quick_shortcut = quick_prompt_hotkey());

    std::expected<void, std::string> setup(const SetupInputs& inputs);

    void on_tray_menu_event(std::string_view item_id);
    void on_tray_icon_event(const platform::TrayIconEvent& event);
    void on_global_shortcut(const platform::Hotkey& hotkey, platform::PressState state);
    void on_second_instance(const std::vector<std::string>& arguments, const std::string& working_directory);

    // Shows, restores and focuses `main`, ignoring each step's failure.
    void reveal_main_window();

    // The tray's items, in menu order.
    static std::vector<platform::TrayMenuItem> tray_menu_items();

private:
    void register_hotkey(const platform::Hotkey& hotkey, std::string_view name);
    std::expected<void, std::string> create_tray();

    ShellServices services_;
    SubsystemHooks hooks_;
    platform::Hotkey quick_shortcut_;
};

}  // namespace shell_setup
