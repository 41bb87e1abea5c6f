/*
 * Connects the desktop's events with the application's windows and subsystems. `setup` runs the
 * start-up steps, registers the hotkeys and creates the tray; afterwards tray clicks, hotkey
 * presses and second launches arrive at the `on_` methods, which show a window, toggle the quick
 * prompt or call a hook. Hooks may be left empty and are tested before each call. Most failures of
 * window or hotkey calls are tolerated, while a failed focus-mode preparation or tray ends `setup`
 * with an error.
 */
#include "shell_setup/shell.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "shell_setup/app_icon.hpp"

namespace shell_setup {
namespace {

constexpr const char* main_label = "main";
constexpr const char* tray_id = "main-tray";
constexpr const char* tray_tooltip = "Zintra";
// Display texts only: the voice item tells the default hotkey and does not follow
// the user's choice.
constexpr const char* quick_item_label = "Quick prompt (Ctrl+Alt+O)";
constexpr const char* voice_shortcut_text = "Ctrl+Alt+Space";

// Text that can't be parsed gives a default-built `Hotkey` and no error, so check the literals
// below with care when changing them.
platform::Hotkey must_parse(std::string_view text)
{
    auto hotkey = platform::parse_hotkey(text);
    return hotkey ? *hotkey : platform::Hotkey{};
}

}  // namespace

platform::Hotkey quick_prompt_hotkey() { return {platform::modifier_control | platform::modifier_alt, "KeyO"}; }
platform::Hotkey default_voice_hotkey() { return must_parse("Control+Alt+Space"); }
platform::Hotkey default_dictation_hotkey() { return must_parse("Control+Alt+KeyD"); }

Shell::Shell(ShellServices services, SubsystemHooks hooks, platform::Hotkey quick_shortcut)
    : services_(std::move(services))
    , hooks_(std::move(hooks))
    , quick_shortcut_(std::move(quick_shortcut))
{
}

// The first field is the id that `on_tray_menu_event` compares, so the two must change together.
// "voice_shortcut" has no branch there: the item only displays the hotkey.
std::vector<platform::TrayMenuItem> Shell::tray_menu_items()
{
    return {
        {"show_main", "Open Zintra", true},
        {"show_quick", quick_item_label, true},
        {"voice_shortcut", fmt::format("Tap to talk ({})", voice_shortcut_text), false},
        {"quit", "Quit", true},
    };
}

std::expected<void, std::string> Shell::setup(const SetupInputs& inputs)
{
    // Runs before anything else has started, so an error here returns with no task, hotkey or tray
    // to undo.
    if (hooks_.prepare_focus_mode) {
        if (auto prepared = hooks_.prepare_focus_mode(); !prepared)
            return prepared;
    }
    if (services_.configure_web_views)
        services_.configure_web_views();
    for (const auto& start : hooks_.background_tasks)
        if (start)
            start();

    // This must be the same combination as the constructor's `quick_shortcut`:
    // `on_global_shortcut` compares presses with that one, not with the inputs.
    register_hotkey(inputs.quick_shortcut, "quick");
    register_hotkey(inputs.voice_shortcut, "voice");
    register_hotkey(inputs.dictation_shortcut, "dictation");

    if (services_.app.windows->exists(main_label))
        (void)services_.placement.set_icon(main_label, application_icon());

    // Comes before the window is shown, so a failure returns with `main` not yet revealed by this
    // step. In a background start the tray is a way for the user to open it.
    if (auto tray = create_tray(); !tray)
        return tray;

    if (!inputs.start_in_background && services_.app.windows->exists(main_label)) {
        (void)services_.app.windows->show(main_label);
        (void)services_.app.windows->focus(main_label);
    }
    return {};
}

// A leftover registration of our own is renewed silently; a combination another
// program holds costs one warning line and the other hotkeys still register.
void Shell::register_hotkey(const platform::Hotkey& hotkey, std::string_view name)
{
    // The result is ignored because the registration that follows reports any trouble that
    // remains.
    if (services_.shortcuts.is_registered(hotkey))
        (void)services_.shortcuts.unregister_hotkey(hotkey);
    // A `string_view` need not end in a null character, so the name is printed with an explicit
    // length, which `printf` takes as an `int`.
    if (auto registered = services_.shortcuts.register_hotkey(hotkey); !registered)
        std::fprintf(stderr, "Warning: could not register %.*s shortcut: %s\n", static_cast<int>(name.size()),
                     name.data(), registered.error().c_str());
}

std::expected<void, std::string> Shell::create_tray()
{
    platform::TrayDefinition tray;
    tray.id = tray_id;
    tray.tooltip = tray_tooltip;
    tray.icon = application_icon();
    tray.items = tray_menu_items();
    // Keeps the left click free for `on_tray_icon_event`, which opens the main window.
    tray.menu_on_left_click = false;
    // Both callbacks hold `this`, so the shell must stay alive and in place for as long as the
    // tray can call them.
    tray.on_menu = [this](const std::string& id) { on_tray_menu_event(id); };
    tray.on_icon = [this](const platform::TrayIconEvent& event) { on_tray_icon_event(event); };
    return services_.tray.create(std::move(tray));
}

void Shell::reveal_main_window()
{
    // The window may be hidden, minimised or merely behind others, so all three calls are made,
    // focus last; a failure of one does not stop the next.
    platform::Windows& windows = *services_.app.windows;
    if (!windows.exists(main_label))
        return;
    (void)windows.show(main_label);
    (void)windows.unminimize(main_label);
    (void)windows.focus(main_label);
}

void Shell::on_tray_menu_event(std::string_view item_id)
{
    if (item_id == "show_quick") {
        services_.quick.toggle();
    } else if (item_id == "show_main") {
        reveal_main_window();
    } else if (item_id == "quit") {
        // Terminal panes are closed first, since nothing after `exit_process` can be relied on to
        // run. An id without a branch does nothing.
        if (hooks_.close_terminal_panes)
            hooks_.close_terminal_panes();
        services_.exit_process(0);
    }
}

void Shell::on_tray_icon_event(const platform::TrayIconEvent& event)
{
    using Event = platform::TrayIconEvent;
    // Reacts to the release only, so a click reported as both down and up reveals the window once.
    if (event.kind == Event::Kind::click && event.button == Event::Button::left &&
        event.state == Event::ButtonState::up)
        reveal_main_window();
}

void Shell::on_global_shortcut(const platform::Hotkey& hotkey, platform::PressState state)
{
    bool pressed = state == platform::PressState::pressed;
    // Tested in the order quick, dictation, voice, and the first match ends the search: a
    // combination shared by two of them reaches only the earlier one. The release of the quick
    // hotkey is consumed without effect.
    if (hotkey == quick_shortcut_) {
        if (pressed)
            services_.quick.toggle();
        return;
    }
    if (hooks_.is_dictation_shortcut && hooks_.is_dictation_shortcut(hotkey)) {
        // Dictation is the one shortcut that uses both edges, with a separate hook for press and
        // release.
        const auto& step = pressed ? hooks_.on_dictation_shortcut_pressed : hooks_.on_dictation_shortcut_released;
        if (step)
            step();
        return;
    }
    // Acts on the press alone; otherwise the release would toggle the session straight back.
    if (hooks_.is_voice_shortcut && hooks_.is_voice_shortcut(hotkey) && pressed && hooks_.toggle_voice_session)
        hooks_.toggle_voice_session();
}

// A launch at login ("--background") must not pull the running window forward.
void Shell::on_second_instance(const std::vector<std::string>& arguments, const std::string& /*working_directory*/)
{
    // The flag counts at any position, but only as the exact word.
    for (const std::string& argument : arguments)
        if (argument == "--background")
            return;
    reveal_main_window();
}

}  // namespace shell_setup
