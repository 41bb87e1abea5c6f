/*
 * Drives the shell object that connects the tray, the global hotkeys and the main and quick
 * windows, using fakes for the platform services. The fixture wires the fakes into an app handle
 * and fills in hooks that write to one log, so a test checks either the state of a fake or the
 * order of log entries. Tests adjust hooks and fakes first, build the shell with make_shell(), and
 * then call setup() or feed it events directly. Several tests send events without calling setup(),
 * so the handlers have to work on a freshly built shell. The icon test at the end needs none of
 * this.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fake/fake_services.hpp"
#include "platform/fake/fake_windows.hpp"
#include "platform/shortcuts/fake_global_shortcuts.hpp"
#include "platform/tray/fake_tray.hpp"
#include "platform/window_placement/fake_window_placement.hpp"
#include "shell_setup/app_icon.hpp"
#include "shell_setup/shell.hpp"
#include "temporary_folder/temporary_folder.hpp"

namespace {

using platform::Hotkey;
using platform::PressState;
using platform::TrayIconEvent;
using shell_setup::Shell;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Anything looked up through XDG_CONFIG_HOME now lands in the temporary folder and not in
        // the user's own settings. This has to precede building the quick window, and the final
        // argument 1 replaces a value that is already set.
        config = temporary.path().string();
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // Both fakes have to know both labels. The bare subscript on placement.windows is there
        // for its side effect of inserting a default entry.
        for (const char* label : {"main", "quick"}) {
            windows.add(label);
            placement.windows[label];
        }
        placement.linked = &windows;
        placement.monitor_list = {{{0, 0, 1920, 1080}, 1}};
        placement.primary = 0;
        app.windows = &windows;
        app.events = &events;
        app.main_thread = &main_thread;
        // The window is handed `app`, so the pointers above have to be filled in first.
        quick = std::make_unique<quick_window::QuickWindow>(app, placement, "com.zintra.test");

        // The predicates decide which hook gets a key: an event leads to a log entry only if its
        // key equals one of the two defaults. The lambdas capture the fixture, so the hooks must
        // not be called after it is gone.
        hooks.is_dictation_shortcut = [](const Hotkey& h) { return h == shell_setup::default_dictation_hotkey(); };
        hooks.on_dictation_shortcut_pressed = [this] { log.push_back("dictation pressed"); };
        hooks.on_dictation_shortcut_released = [this] { log.push_back("dictation released"); };
        hooks.is_voice_shortcut = [](const Hotkey& h) { return h == shell_setup::default_voice_hotkey(); };
        hooks.toggle_voice_session = [this] { log.push_back("voice toggled"); };
        hooks.close_terminal_panes = [this] { log.push_back("terminals closed"); };
    }
    void TearDown() override
    {
        // Work still queued may refer to the quick window, so it is run before the window is
        // destroyed. The count is taken once, up front, so tasks queued by these tasks are not
        // included.
        main_thread.run(main_thread.pending());
        quick.reset();
    }

    // Uses `hooks` as it stands at this moment, so a test has to change its hooks before the call.
    // Configuring the web views and exiting are replaced by log entries, which lets a test choose
    // `quit` without ending the test process.
    Shell make_shell()
    {
        return Shell({app, tray, shortcuts, placement, *quick, [this] { log.push_back("web views configured"); },
                      [this](int status) { log.push_back("exit " + std::to_string(status)); }},
                     hooks);
    }

    temporary_folder::TemporaryFolder temporary{"zintra-shell"};  // removed after the teardown
    std::string config;
    platform::FakeWindows windows;
    platform::FakeWindowPlacement placement;
    platform::RecordingEvents events;
    platform::QueuedMainThread main_thread;
    platform::FakeTray tray;
    platform::FakeGlobalShortcuts shortcuts;
    // Holds the addresses of `windows`, `events` and `main_thread`. It is declared after them and
    // is therefore destroyed before them.
    command::AppHandle app;
    std::unique_ptr<quick_window::QuickWindow> quick;
    shell_setup::SubsystemHooks hooks;
    // Hooks, background tasks and the exit callback all write here, so comparing the whole vector
    // checks their order and that none ran twice.
    std::vector<std::string> log;
};

TEST_F(ShellTest, SetupBuildsTheTrayRegistersHotkeysAndShowsMain)
{
    hooks.background_tasks = {[this] { log.push_back("focus monitor"); }, [this] { log.push_back("realtime"); },
                              [this] { log.push_back("mcp"); }};
    Shell shell = make_shell();
    ASSERT_TRUE(shell.setup({}));

    // Has to be fatal, because the next line indexes the first element.
    ASSERT_EQ(tray.created.size(), 1u);
    const auto& definition = tray.created[0];
    EXPECT_EQ(definition.id, "main-tray");
    EXPECT_EQ(definition.tooltip, "Zintra");
    EXPECT_FALSE(definition.menu_on_left_click);
    EXPECT_EQ(definition.icon.width, 256);
    // 256 × 256 pixels at four bytes each make 262,144 bytes.
    EXPECT_EQ(definition.icon.rgba.size(), 262'144u);
    // Collecting the items as tuples compares ids, labels, enabled flags and menu order at once.
    // The voice entry is expected to be disabled, so it only displays its hotkey.
    std::vector<std::tuple<std::string, std::string, bool>> items;
    for (const auto& item : definition.items)
        items.emplace_back(item.id, item.label, item.enabled);
    EXPECT_EQ(items, (std::vector<std::tuple<std::string, std::string, bool>>{
                         {"show_main", "Open Zintra", true},
                         {"show_quick", "Quick prompt (Ctrl+Alt+O)", true},
                         {"voice_shortcut", "Tap to talk (Ctrl+Alt+Space)", false},
                         {"quit", "Quit", true}}));

    EXPECT_EQ(shortcuts.registered,
              (std::set<Hotkey>{shell_setup::quick_prompt_hotkey(), shell_setup::default_voice_hotkey(),
                                shell_setup::default_dictation_hotkey()}));
    // The web views come before the first background task, and the tasks keep the order of the
    // list. All have run by the time setup() returns, without the queued main thread being run.
    EXPECT_EQ(log, (std::vector<std::string>{"web views configured", "focus monitor", "realtime", "mcp"}));
    EXPECT_TRUE(placement.windows["main"].has_icon);
    EXPECT_TRUE(windows.state("main").visible);
    EXPECT_TRUE(windows.state("main").focused);
}

TEST_F(ShellTest, BackgroundStartShowsNoWindow)
{
    Shell shell = make_shell();
    shell_setup::SetupInputs inputs;
    inputs.start_in_background = true;
    ASSERT_TRUE(shell.setup(inputs));
    EXPECT_FALSE(windows.state("main").visible);
    EXPECT_FALSE(windows.state("quick").visible);
    // With no window on screen the tray icon is still needed, since it is a way to open one.
    EXPECT_EQ(tray.created.size(), 1u);
}

TEST_F(ShellTest, TakenHotkeyWarnsAndTheOthersStillRegister)
{
    // Stands for a hotkey held by another program, which must cost a warning and not the whole
    // setup.
    shortcuts.taken.insert(shell_setup::quick_prompt_hotkey());
    shortcuts.registered.insert(shell_setup::default_voice_hotkey());  // a leftover of our own
    Shell shell = make_shell();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(shell.setup({}));
    std::string warnings = testing::internal::GetCapturedStderr();
    // The exact comparison also shows that the leftover voice hotkey caused no warning of its own.
    EXPECT_EQ(warnings,
              "Warning: could not register quick shortcut: Control+Alt+KeyO is already taken by another program\n");
    EXPECT_TRUE(shortcuts.is_registered(shell_setup::default_voice_hotkey()));
    EXPECT_TRUE(shortcuts.is_registered(shell_setup::default_dictation_hotkey()));
    // The leftover is released first, so that registering the same key again does not fail as
    // taken.
    EXPECT_EQ(shortcuts.calls[1], "unregister Control+Alt+Space");

    shell.on_tray_menu_event("show_quick");  // the tray still opens the quick prompt
    EXPECT_TRUE(windows.state("quick").visible);
}

TEST_F(ShellTest, FocusModeOrTrayFailureFailsTheSetup)
{
    hooks.prepare_focus_mode = [] { return std::expected<void, std::string>(std::unexpected("focus store broken")); };
    Shell failing_focus = make_shell();
    auto failed = failing_focus.setup({});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "focus store broken");
    EXPECT_TRUE(shortcuts.registered.empty()) << "nothing after the focus step runs";

    // An empty hook means the step is skipped, so this setup gets past the focus mode and reaches
    // the failing tray.
    hooks.prepare_focus_mode = nullptr;
    tray.failure = "no tray";
    Shell failing_tray = make_shell();
    failed = failing_tray.setup({});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "no tray");
    // A failed tray must end the setup before the main window is shown.
    EXPECT_FALSE(windows.state("main").visible);
}

TEST_F(ShellTest, LeftClickReleaseRevealsTheMainWindowNothingElseDoes)
{
    Shell shell = make_shell();
    // Starting minimized makes the final click prove that revealing also restores the window, not
    // just shows it.
    windows.state("main").minimized = true;
    using K = TrayIconEvent::Kind;
    using B = TrayIconEvent::Button;
    using S = TrayIconEvent::ButtonState;
    // Each event differs from the accepted click, left, up: the first in its state, the next two
    // in the button, the fourth in its kind, and the last in both kind and state. If the press
    // counted too, one click would reveal the window twice.
    for (TrayIconEvent ignored : {TrayIconEvent{K::click, B::left, S::down}, TrayIconEvent{K::click, B::right, S::up},
                                  TrayIconEvent{K::click, B::middle, S::up}, TrayIconEvent{K::other, B::left, S::up},
                                  TrayIconEvent{K::double_click, B::left, S::down}})
        shell.on_tray_icon_event(ignored);
    EXPECT_FALSE(windows.state("main").visible);
    shell.on_tray_icon_event({K::click, B::left, S::up});
    EXPECT_TRUE(windows.state("main").visible);
    EXPECT_FALSE(windows.state("main").minimized);
    EXPECT_TRUE(windows.state("main").focused);
}

TEST_F(ShellTest, TrayMenuItems)
{
    Shell shell = make_shell();
    // The disabled entry and an id the menu does not have are both ignored, without a log entry or
    // a window.
    shell.on_tray_menu_event("voice_shortcut");
    shell.on_tray_menu_event("unknown");
    EXPECT_FALSE(windows.state("main").visible);
    EXPECT_TRUE(log.empty());

    shell.on_tray_menu_event("show_main");
    EXPECT_TRUE(windows.state("main").visible);
    shell.on_tray_menu_event("show_quick");
    EXPECT_TRUE(windows.state("quick").visible);

    shell.on_tray_menu_event("quit");
    // The terminal panes have to be closed before the exit is requested; the other order fails
    // this comparison.
    EXPECT_EQ(log, (std::vector<std::string>{"terminals closed", "exit 0"}));
}

TEST_F(ShellTest, GlobalShortcutsGoToTheirOwners)
{
    Shell shell = make_shell();
    const Hotkey quick_key = shell_setup::quick_prompt_hotkey();
    shell.on_global_shortcut(quick_key, PressState::released);
    EXPECT_FALSE(windows.state("quick").visible) << "releasing the quick hotkey does nothing";
    shell.on_global_shortcut(quick_key, PressState::pressed);
    EXPECT_TRUE(windows.state("quick").visible);
    shell.on_global_shortcut(quick_key, PressState::pressed);
    EXPECT_FALSE(windows.state("quick").visible) << "a second press hides the focused prompt";

    // Four events give three entries. Dictation hears both press and release, while voice toggles
    // on the press alone, so its release, sent first here, leaves no trace.
    shell.on_global_shortcut(shell_setup::default_dictation_hotkey(), PressState::pressed);
    shell.on_global_shortcut(shell_setup::default_dictation_hotkey(), PressState::released);
    shell.on_global_shortcut(shell_setup::default_voice_hotkey(), PressState::released);
    shell.on_global_shortcut(shell_setup::default_voice_hotkey(), PressState::pressed);
    EXPECT_EQ(log, (std::vector<std::string>{"dictation pressed", "dictation released", "voice toggled"}));
}

TEST_F(ShellTest, QuickHotkeyWinsOverAnEqualDictationHotkey)
{
    // Claims each key for dictation, so the quick prompt key has two candidates. The empty log
    // below shows that the event went to one owner and not to both.
    hooks.is_dictation_shortcut = [](const Hotkey&) { return true; };
    Shell shell = make_shell();
    shell.on_global_shortcut(shell_setup::quick_prompt_hotkey(), PressState::pressed);
    EXPECT_TRUE(windows.state("quick").visible);
    EXPECT_TRUE(log.empty());
}

TEST_F(ShellTest, SecondLaunchRevealsMainUnlessItCameFromLogin)
{
    Shell shell = make_shell();
    // The flag is found directly after the program path as well as behind another argument. It has
    // to match exactly: `--Background` and `--background=1` further down count as an ordinary
    // launch.
    shell.on_second_instance({"/usr/bin/zintra", "--background"}, "/");
    shell.on_second_instance({"/usr/bin/zintra", "x", "--background"}, "/");
    EXPECT_FALSE(windows.state("main").visible);
    windows.state("main").minimized = true;
    shell.on_second_instance({"/usr/bin/zintra", "--Background", "--background=1"}, "/");
    EXPECT_TRUE(windows.state("main").visible);
    EXPECT_FALSE(windows.state("main").minimized);
    EXPECT_TRUE(windows.state("main").focused);
}

TEST(AppIcon, IsAnOpaqueShapeOnATransparentCorner)
{
    auto icon = shell_setup::application_icon();
    // Fatal because the checks below index into the pixels.
    ASSERT_EQ(icon.rgba.size(), 256u * 256u * 4u);
    // Byte 3 is the alpha value of the first pixel, the top left corner.
    EXPECT_EQ(icon.rgba[3], 0) << "the corner is outside the rounded square";
    // Row 128, column 128 is pixel 128 × 256 + 128 = 32,896; its alpha is at byte 32,896 × 4 + 3 =
    // 131,587.
    EXPECT_EQ(icon.rgba[(128 * 256 + 128) * 4 + 3], 255);
}

}  // namespace
