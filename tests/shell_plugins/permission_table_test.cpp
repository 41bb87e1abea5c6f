/*
 * Pins down which window may call which plugin command. A grant needs two matches: the exact
 * command key, written as plugin, a colon, the group, a bar and the command, and a window label
 * that fits a pattern in which a star stands for any run of characters. The counts are fixed here,
 * so adding or removing a grant has to be repeated in this test.
 */
#include <gtest/gtest.h>

#include <set>

#include "shell_plugins/permission_table.hpp"

namespace {

using shell_plugins::is_granted;

TEST(WindowPattern, StarMatchesAnyRun)
{
    struct Case {
        const char* pattern;
        const char* label;
        bool matches;
    };
    // A pattern must cover the whole label, so main2 and xshield-1 fail, while a star may also
    // match nothing, as in "shield-". For "aXbYbZc" the second star takes in "YbZ", a further b
    // included; "aXbYbZ" fails because no c is left for the end.
    const Case cases[] = {
        {"main", "main", true},           {"main", "main2", false},
        {"main", "mai", false},           {"shield-*", "shield-", true},
        {"shield-*", "shield-0", true},   {"shield-*", "shield", false},
        {"shield-*", "xshield-1", false}, {"*", "", true},
        {"a*b*c", "aXbYbZc", true},       {"a*b*c", "aXbYbZ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell_plugins::matches_window_pattern(c.pattern, c.label), c.matches) << c.pattern << " " << c.label;
}

TEST(PermissionTable, Grants104CommandsEachOnce)
{
    auto granted = shell_plugins::granted_commands();
    EXPECT_EQ(granted.size(), 104u);
    std::set<std::string_view> unique(granted.begin(), granted.end());
    // A set drops duplicates, so equal sizes mean that no command is listed twice.
    EXPECT_EQ(unique.size(), granted.size());
    std::map<std::string_view, int> per_group;
    // The prefix "plugin:" is 7 characters long. In "plugin:app|version" the bar is at 10, so 10 -
    // 7 = 3 characters are taken, giving "app".
    for (auto key : granted)
        per_group[key.substr(7, key.find('|') - 7)]++;
    // The groups add up to the 104 above. Counting per group also catches a grant that moved from
    // one group to another and left the total unchanged.
    const std::map<std::string_view, int> expected = {{"app", 7},   {"autostart", 3}, {"event", 4},   {"image", 5},
                                                      {"menu", 22}, {"path", 8},      {"process", 1}, {"resources", 1},
                                                      {"tray", 11}, {"updater", 4},   {"webview", 4}, {"window", 34}};
    EXPECT_EQ(per_group, expected);
}

TEST(PermissionTable, EveryProgramWindowHasTheSameRights)
{
    const char* shell_commands[] = {"plugin:updater|check",    "plugin:updater|download_and_install",
                                    "plugin:process|restart",  "plugin:autostart|is_enabled",
                                    "plugin:autostart|enable", "plugin:autostart|disable",
                                    "plugin:app|version",      "plugin:window|start_dragging",
                                    "plugin:event|listen",     "plugin:event|emit"};
    // The last two labels are matched by their prefix, so what follows the dash may be digits or
    // letters.
    for (const char* label : {"main", "quick", "notification", "shield-1", "shield-abc"})
        for (const char* key : shell_commands)
            EXPECT_TRUE(is_granted(key, label)) << key << " for " << label;
}

TEST(PermissionTable, RefusesWhatNoPageMayDo)
{
    // Several of these belong to groups that do have grants, such as window, webview and app, so a
    // granted group does not open its other commands. The last entry shows that keys are
    // case-sensitive.
    const char* refused[] = {"plugin:process|exit",
                             "plugin:dialog|save",
                             "plugin:dialog|open",
                             "plugin:global-shortcut|register",
                             "plugin:opener|open_url",
                             "plugin:window|set_size",
                             "plugin:window|set_always_on_top",
                             "plugin:webview|create_webview_window",
                             "plugin:app|set_app_theme",
                             "plugin:app|app_hide",
                             "plugin:updater|CHECK"};
    for (const char* key : refused)
        EXPECT_FALSE(is_granted(key, "main")) << key;
    // Near misses: "shield" lacks the dash, "Main" differs in case, and "mainx" goes on past the
    // full name.
    for (const char* label : {"other", "shield", "Main", "", "mainx"})
        EXPECT_FALSE(is_granted("plugin:updater|check", label)) << label;
}

}  // namespace
