#include "shell_setup/desktop_citizen.hpp"

#include <chrono>

#include "changelog/changelog.hpp"
#include "notification_window/notification_window.hpp"
#include <cstdio>

#include "platform/autostart/autostart.hpp"
#include "platform/desktop_input/x11_desktop_input.hpp"
#include "platform/file_dialog/file_dialogs.hpp"
#include "platform/process/process_control.hpp"
#include "platform/shortcuts/x11_global_shortcuts.hpp"
#include "platform/tray/gtk_tray.hpp"
#include "platform/updater/updater.hpp"
#include "platform/webview_permissions/microphone.hpp"
#include "platform/window_placement/gtk_window_placement.hpp"
#include "quick_window/quick_window.hpp"
#include "result/try.hpp"
#include "shell_plugins/commands.hpp"
#include "shell_windows/window_events.hpp"

namespace shell_setup {
namespace {

constexpr auto handover_wait = std::chrono::seconds(4);
constexpr const char* program_windows[] = {"main", "quick", "notification"};

}  // namespace

DesktopCitizen::DesktopCitizen(CitizenOptions options)
    : options_(std::move(options))
{
}

DesktopCitizen::~DesktopCitizen() { stop(); }

// The listener calls back into this object and the watcher posts to the main thread:
// both end here.
void DesktopCitizen::end_hand_overs()
{
    {
        std::lock_guard lock(handover_mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    if (instance_)
        instance_->release();
}

void DesktopCitizen::stop()
{
    end_hand_overs();
    if (quick_)
        quick_->stop_click_through();
}

std::expected<Claim, std::string> DesktopCitizen::claim(CitizenOptions options)
{
    auto folder = platform::instance_folder(options.identifier);
    if (!folder)
        return std::unexpected("single instance: " + folder.error());
    auto citizen = std::make_unique<DesktopCitizen>(options);
    platform::Handover self{options.arguments, options.working_directory};
    auto role = platform::claim_single_instance(*folder, self, [raw = citizen.get()](platform::Handover handover) {
        return raw->on_handover(std::move(handover));
    });
    if (!role)
        return std::unexpected("single instance: " + role.error());
    if (std::holds_alternative<platform::HandedOver>(*role))
        return Claim(platform::HandedOver{});
    citizen->instance_ = std::move(std::get<std::unique_ptr<platform::PrimaryInstance>>(*role));
    return Claim(std::move(citizen));
}

// Hand-overs arrive on the listener's thread; the callback runs on the main thread.
// One that arrives while this instance is still starting waits for the setup step (a
// while), so that the second launch ends only once the first is ready for the user.
// Once running, the second launch is answered only when the main thread has taken its
// arguments: an instance whose event loop ends first says no, and the launch starts
// afresh rather than ending with nothing shown.
bool DesktopCitizen::on_handover(platform::Handover handover)
{
    // One wait in all, shorter than the second launch waits for its answer.
    auto deadline = std::chrono::steady_clock::now() + handover_wait;
    std::unique_lock lock(handover_mutex_);
    ready_.wait_until(lock, deadline, [&] { return main_thread_ != nullptr || stopping_; });
    if (stopping_)
        return false;
    if (!main_thread_) {
        early_handovers_.push_back(std::move(handover));
        return true;
    }
    auto taken = std::make_shared<bool>(false);
    main_thread_->post([this, taken, handover = std::move(handover)] {
        if (shell_)
            shell_->on_second_instance(handover.arguments, handover.working_directory);
        {
            std::lock_guard lock(handover_mutex_);
            *taken = true;
        }
        ready_.notify_all();
    });
    // A main thread busy past the wait still has the hand-over queued: it counts as taken.
    ready_.wait_until(lock, deadline, [&] { return *taken || stopping_; });
    return *taken || !stopping_;
}

std::expected<void, std::string> DesktopCitizen::start(platform::DesktopShell& shell, const command::AppHandle& app,
                                                       const SetupInputs& inputs, SubsystemHooks hooks)
{
    command::ManagedState& state = *app.state;

    // The shell services, in the order start-up installs them.
    state.manage<platform::Updater>(std::make_shared<platform::Updater>(
        platform::default_updater_settings(std::string(changelog::release_location()), options_.version)));
    auto close_terminals = hooks.close_terminal_panes;
    state.manage<platform::ProcessControl>(platform::exec_process_control(options_.arguments, [this, close_terminals] {
        if (close_terminals)
            close_terminals();
        end_hand_overs();
    }));
    state.manage<platform::FileDialogs>(platform::file_dialogs(*app.main_thread));
    state.manage<platform::Autostart>(platform::xdg_autostart(
        {options_.identifier, options_.product_name, platform::current_executable(), {"--background"}}));
    state.manage(std::make_shared<shell_plugins::AppVersion>(shell_plugins::AppVersion{options_.version}));

    tray_ = platform::gtk_tray();
    shortcuts_ = platform::x11_global_shortcuts();
    placement_ = platform::gtk_window_placement(shell);
    state.manage(shortcuts_);
    state.manage(placement_);
    // The foreground window, keys and clipboard of other programs, for dictation and
    // focus mode; without them those features say so when used.
    if (auto desktop = platform::open_x11_desktop_input()) {
        state.manage(desktop->foreground);
        state.manage(desktop->keyboard);
        state.manage(desktop->clipboard);
    } else {
        std::fprintf(stderr, "Warning: other programs' windows, keys and clipboard are out of reach: %s\n",
                     desktop.error().c_str());
    }
    quick_ = std::make_shared<quick_window::QuickWindow>(app, *placement_, options_.identifier);
    state.manage(quick_);
    state.manage(std::make_shared<notification_window::NotificationWindow>(app, *placement_));

    auto configure_web_views = [app, &shell] {
        for (const char* label : program_windows)
            if (app.windows->exists(label))
                shell_windows::disable_webview_browser_keys(app, label);
        platform::allow_microphone_for_app_pages(shell);
    };
    shell_ = std::make_unique<Shell>(ShellServices{app, *tray_, *shortcuts_, *placement_, *quick_, configure_web_views,
                                                   [&shell](int status) { shell.quit(status); }},
                                     std::move(hooks), quick_prompt_hotkey());
    shortcuts_->set_handler([this](const platform::Hotkey& hotkey, platform::PressState pressed) {
        shell_->on_global_shortcut(hotkey, pressed);
    });

    TRY(shell_->setup(inputs));

    {
        std::lock_guard lock(handover_mutex_);
        main_thread_ = app.main_thread;
        for (auto& handover : early_handovers_)
            main_thread_->post([this, handover = std::move(handover)] {
                shell_->on_second_instance(handover.arguments, handover.working_directory);
            });
        early_handovers_.clear();
    }
    ready_.notify_all();
    return {};
}

void DesktopCitizen::hide_quick_window()
{
    if (quick_)
        (void)quick_->hide();
}

}  // namespace shell_setup
