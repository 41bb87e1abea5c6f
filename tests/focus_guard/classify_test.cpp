/*
 * Pins the pure classification rules a foreground sample goes through: reading a host out of a
 * window title, then comparing process, title and host with the built-in catalogue, the user's
 * lists, the desktop's own programs and the current grants. Nothing here holds state, so cases may
 * run in any order. Names match without regard to letter case, but how much of a name must match
 * differs: list entries match as substrings, desktop programs as whole names.
 */
#include <gtest/gtest.h>

#include "focus_guard/classify.hpp"

namespace {

using namespace focus_guard;

TEST(HostFromWindowTitleTest, FindsTheFirstDottedWordWithAKnownEnding)
{
    struct Case {
        const char* title;
        std::optional<std::string> host;
    };
    // A word needs a dot, a known ending and well-formed labels, so "report.docx", "a..b.com" and
    // "under_score.com" give nothing. The search goes on past a rejected word: "example.invalid,"
    // is skipped and "wiki.example.org" is found once its curly quotes and semicolon are stripped.
    // Separators include the middle dot and the wide space U+3000, and the result is lower-cased.
    const std::vector<Case> cases{
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"owner/repo: Pull request #12 - Code review", std::nullopt},
        {"Quarterly report.docx - Writer", std::nullopt},
        {"(3) news.example.co.uk - Chrome", "news.example.co.uk"},
        {"localhost:3000 - Firefox", std::nullopt},
        {"Docs.Example.COM", "docs.example.com"},
        {"Watch \u2014 youtube.com \u2014 Browser", "youtube.com"},
        {"reddit.com\u00b7front page", "reddit.com"},
        {"a..b.com | site", std::nullopt},
        {"see example.invalid, then \u201cwiki.example.org\u201d;", "wiki.example.org"},
        {"under_score.com", std::nullopt},
        {"\u3000twitch.tv\u3000live", "twitch.tv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host_from_window_title(c.title), c.host) << c.title;
}

TEST(ClassifyTest, CatalogueAllowAndBlockListsMatchBySubstring)
{
    EXPECT_EQ(catalogue_matches("steamwebhelper", ""), std::vector<std::string>{"Steam"});
    EXPECT_EQ(catalogue_matches("gpg-agent", ""), std::vector<std::string>{"Battle.net"});
    EXPECT_EQ(catalogue_matches("firefox", "YouTube - Reddit thread"), (std::vector<std::string>{"YouTube", "Reddit"}));
    EXPECT_TRUE(catalogue_matches("code", "main.cpp").empty());

    records::FocusGuardSettings settings;
    EXPECT_FALSE(is_allowed("code", std::nullopt, settings));
    settings.allowProcesses = {"code"};
    settings.allowHosts = {"docs.example.com"};
    for (const char* process : {"Code.exe", "vscode.exe", "xcode.exe"})
        EXPECT_TRUE(is_allowed(process, std::nullopt, settings)) << process;
    EXPECT_TRUE(is_allowed("firefox", "docs.example.com", settings));
    // The listed entry must lie inside the observed host, not the reverse: "example.com" does not
    // contain "docs.example.com".
    EXPECT_FALSE(is_allowed("firefox", "example.com", settings));

    settings.blockProcesses = {"game", "steam"};
    settings.blockHosts = {"youtube"};
    // The result holds the list entries that matched, not the observed names, with process entries
    // before host entries.
    EXPECT_EQ(block_list_matches("SteamGame", "m.youtube.com", settings),
              (std::vector<std::string>{"game", "steam", "youtube"}));
    EXPECT_EQ(block_list_matches("steam", std::nullopt, settings), std::vector<std::string>{"steam"});
}

TEST(ClassifyTest, TheDesktopsOwnProgramsOfWindowsAndLinuxAreSystemShell)
{
    for (const char* process : {"DWM.exe", "LockApp.exe", "polkit-gnome-authentication-agent-1",
                                "polkit-kde-authentication-agent-1", "lxpolkit", "lxqt-policykit-agent", "gnome-shell",
                                "plasmashell", "xfce4-panel", "light-locker", "xscreensaver", "openbox", "kwin_x11"})
        EXPECT_TRUE(is_system_shell_process(process)) << process;
    // "dwm" fails where "DWM.exe" passed, and "openbox-game" fails although it begins with a
    // listed name.
    for (const char* process : {"dwm", "gpg-agent", "firefox", "xterm", "openbox-game", ""})
        EXPECT_FALSE(is_system_shell_process(process)) << process;
}

TEST(ClassifyTest, AGrantCountsUntilItsExpiryInstant)
{
    std::vector<records::FocusShieldGrant> grants{{.process = "steam", .expiresAt = 1000}};
    EXPECT_TRUE(has_active_grant("Steam.exe", grants, 999));
    // The expiry instant is already outside the grant: 999 counts, 1000 does not.
    EXPECT_FALSE(has_active_grant("Steam.exe", grants, 1000));
    EXPECT_FALSE(has_active_grant("", grants, 0));
    // This grant is still running at 0, yet a blank process name must cover nothing, or one such
    // entry would unblock all programs.
    grants.push_back({.process = "", .expiresAt = 5000});
    EXPECT_FALSE(has_active_grant("anything", grants, 0));
}

}  // namespace
