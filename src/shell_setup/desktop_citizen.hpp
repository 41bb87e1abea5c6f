#pragma once
// The desktop-citizen half of the shell in one place for start-up:
//
//   auto claimed = shell_setup::DesktopCitizen::claim(options);      // before the display opens
//   if (!claimed) fatal; if (handed over) return 0;
//   ... window events: hooks.hide_quick_window = [&] { citizen->hide_quick_window(); }
//   citizen->start(shell, app, inputs, subsystem_hooks);              // after the windows exist
//   shell.run(); citizen->stop();
//
// start() builds the Linux services (tray, X11 hotkeys, window placement, the desktop
// input of other programs, save dialogs, autostart, updater, restart), registers what
// the commands need as managed state and runs the setup step, which shows `main` unless
// started with "--background".
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "command/app_handle.hpp"
#include "platform/gtk/desktop_shell.hpp"
#include "platform/single_instance/single_instance.hpp"
#include "shell_setup/shell.hpp"

namespace platform {
class Tray;
class GlobalShortcuts;
class WindowPlacement;
}  // namespace platform

namespace shell_setup {

struct CitizenOptions {
    std::string identifier;  // names the runtime, configuration and autostart entries
    std::string product_name;
    std::string version;
    std::vector<std::string> arguments;  // as launched, the program path first
    std::string working_directory;
};

class DesktopCitizen;
using Claim = std::variant<std::unique_ptr<DesktopCitizen>, platform::HandedOver>;

class DesktopCitizen {
public:
    // Takes the single-instance role, or hands this launch over to the running
    // instance (then start-up ends with status 0).
    static std::expected<Claim, std::string> claim(CitizenOptions options);

    ~DesktopCitizen();

    // Once, on the main thread, after the windows exist and before the event loop.
    std::expected<void, std::string> start(platform::DesktopShell& shell, const command::AppHandle& app,
                                           const SetupInputs& inputs, SubsystemHooks hooks);

    // For the window-event handler's close request of `quick`.
    void hide_quick_window();

    // As soon as the event loop has ended: the single-instance claim is given up, so
    // that a launch from then on starts afresh instead of handing its arguments to a
    // process that is ending.
    void end_hand_overs();

    // After the event loop has ended and before the shell goes away: no more hand-overs
    // or window work from other threads.
    void stop();

    explicit DesktopCitizen(CitizenOptions options);

private:
    bool on_handover(platform::Handover handover);

    CitizenOptions options_;
    std::unique_ptr<platform::PrimaryInstance> instance_;

    std::mutex handover_mutex_;
    std::condition_variable ready_;
    platform::MainThread* main_thread_ = nullptr;  // set by start()
    bool stopping_ = false;
    std::vector<platform::Handover> early_handovers_;

    std::unique_ptr<platform::Tray> tray_;
    std::shared_ptr<platform::GlobalShortcuts> shortcuts_;
    std::shared_ptr<platform::WindowPlacement> placement_;
    std::shared_ptr<quick_window::QuickWindow> quick_;
    std::unique_ptr<Shell> shell_;
};

}  // namespace shell_setup
