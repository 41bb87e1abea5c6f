/*
 * Decides whether a window may run one of the shell's commands: the command key must equal an
 * entry of a fixed list, and the window's label must match one of a few patterns. The two tests
 * are independent, so a listed command is open to whichever windows match. `guarded` puts this
 * decision in front of a command entry's bodies, so it is made anew at each call from the label
 * the call carries, and a refused call gets the text of `refusal` as its error. Both tables are
 * compile-time constants, so the decision depends on nothing but the key and the label.
 */
#include "shell_plugins/permission_table.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace shell_plugins {
namespace {

// The shell's default sets for the application, events, images, menus, paths,
// resources, the tray, web views and windows, the window operations the frameless
// windows need, autostart, restarting the process (never exiting it) and the updater.
// Dialogs, global shortcuts and the opener are used from native code only.
constexpr std::array<std::string_view, 104> commands = {
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|version",
    "plugin:app|shell_version",
    "plugin:autostart|disable",
    "plugin:autostart|enable",
    "plugin:autostart|is_enabled",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:process|restart",
    "plugin:resources|close",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:updater|check",
    "plugin:updater|download",
    "plugin:updater|download_and_install",
    "plugin:updater|install",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|available_monitors",
    "plugin:window|close",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|hide",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|maximize",
    "plugin:window|minimize",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|set_focus",
    "plugin:window|show",
    "plugin:window|start_dragging",
    "plugin:window|theme",
    "plugin:window|title",
    "plugin:window|unmaximize",
};

// A pattern without "*" matches only the identical label, with case counting. "shield-*" matches
// labels that begin with "shield-", "shield-" itself included. A pattern added here opens the
// whole command list to the windows it matches, not single commands.
constexpr std::array<std::string_view, 4> window_patterns = {"main", "notification", "quick", "shield-*"};

}  // namespace

// Walks pattern and label side by side and, on a mismatch, lets the last "*" swallow one character
// more. With "a*bc" and "abbc", "b" first pairs with the second character, "c" then fails on the
// third, so the star takes one "b" and the retry from the third character succeeds.
bool matches_window_pattern(std::string_view pattern, std::string_view label)
{
    // Iterative glob with one backtrack point: enough for "*" as the only wildcard.
    std::size_t p = 0, l = 0, star = std::string_view::npos, resume = 0;
    while (l < label.size()) {
        // Tested before the literal comparison, so a "*" that happens to stand in the label cannot
        // use up the wildcard as an ordinary character.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = l;
        } else if (p < pattern.size() && pattern[p] == label[l]) {
            ++p;
            ++l;
        } else if (star != std::string_view::npos) {
            // Going back to the latest star is enough, since it can absorb whatever an earlier one
            // would have taken. `resume` grows at each retry, so the loop ends.
            p = star + 1;
            l = ++resume;
        } else {
            return false;
        }
    }
    // The label is used up here, so what is left of the pattern must match nothing, which only
    // stars can do. An empty pattern therefore matches just the empty label.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The span refers to an array with static storage, so callers may keep it as long as the program
// runs.
std::span<const std::string_view> granted_commands() { return commands; }
std::span<const std::string_view> granted_window_patterns() { return window_patterns; }

bool is_granted(std::string_view command_key, std::string_view window_label)
{
    // An exact linear search, so the table needs no sorting. Its size is part of its type: a line
    // added without raising 104 does not compile, and one removed without lowering it leaves an
    // empty entry that an empty key would match.
    if (std::find(commands.begin(), commands.end(), command_key) == commands.end())
        return false;
    return std::any_of(window_patterns.begin(), window_patterns.end(),
                       [&](std::string_view pattern) { return matches_window_pattern(pattern, window_label); });
}

std::string refusal(std::string_view command_key, std::string_view window_label)
{
    return fmt::format("{} not allowed on window \"{}\"", command_key, window_label);
}

command::CommandEntry guarded(command::CommandEntry entry)
{
    // The key is the entry's own name, so an entry whose name is missing from the table is refused
    // on every window. It is copied because the entry keeps its name and the second wrapper needs
    // it too.
    entry.run = [key = entry.name,
                 run = std::move(entry.run)](const command::CallContext& call) -> command::CommandReply {
        if (!is_granted(key, call.window))
            return std::unexpected(refusal(key, call.window));
        return run(call);
    };
    // An absent `start` is left absent, since a wrapper would make it look present and then call
    // an empty function.
    if (entry.start)
        entry.start = [key = entry.name, start = std::move(entry.start)](const command::CallContext& call,
                                                                         command::Answer answer) {
            // The refusal goes through the same `answer` the body would have used, so the caller
            // is answered either way and `start` is not entered.
            if (!is_granted(key, call.window))
                return answer(std::unexpected(refusal(key, call.window)));
            start(call, std::move(answer));
        };
    return entry;
}

std::vector<command::CommandEntry> guarded(std::vector<command::CommandEntry> entries)
{
    // Each entry is moved out, wrapped and put back in its own slot, so the order stays as given.
    for (auto& entry : entries)
        entry = guarded(std::move(entry));
    return entries;
}

}  // namespace shell_plugins
