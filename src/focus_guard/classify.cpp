/*
 * Turns a process name and window title into the facts the guard decides on: a host, matches with
 * the catalogue and block list, and whether an allow entry, a grant or the desktop shell exempts
 * the program. The functions hold no state; the caller passes settings, grants and time in.
 * host_from_window_title comes first in practice, since is_allowed and block_list_matches take its
 * result. Inputs are lower-cased here but list entries are not, so an entry with an ASCII capital
 * cannot match.
 */
#include "focus_guard/classify.hpp"

#include <algorithm>
#include <array>

#include "text/ascii.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace focus_guard {
namespace {

// One distraction with its display label. Either kind of pattern is enough for a match, and
// patterns must be lower-case because the text they are searched in has been lowered.
struct CatalogueRow {
    std::string_view label;
    std::vector<std::string_view> process_patterns;
    std::vector<std::string_view> title_patterns;
};

const std::vector<CatalogueRow>& distraction_catalogue()
{
    // Built once, on the first call. The views point at string literals, which live as long as the
    // program.
    static const std::vector<CatalogueRow> rows{
        {"YouTube", {"youtube", "ytmusic"}, {"youtube", "yt music"}},
        {"Reddit", {"reddit"}, {"reddit"}},
        {"Twitter/X", {"twitter", "tweetdeck"}, {"twitter", "x.com"}},
        {"Instagram", {"instagram"}, {"instagram"}},
        {"Facebook", {"facebook", "messenger"}, {"facebook"}},
        {"TikTok", {"tiktok"}, {"tiktok"}},
        {"Discord", {"discord"}, {"discord"}},
        {"Twitch", {"twitch"}, {"twitch"}},
        {"Steam", {"steam", "steamwebhelper"}, {"steam"}},
        {"Epic Games", {"epicgameslauncher", "epic games"}, {"epic games"}},
        {"Battle.net", {"battle.net", "agent"}, {"battle.net"}},
        {"Riot Client", {"riotclient", "leagueclient", "valorant"}, {"riot client", "valorant", "league of legends"}},
        {"Roblox", {"roblox"}, {"roblox"}},
        {"Netflix", {"netflix"}, {"netflix"}},
    };
    return rows;
}

// Compared as whole lower-case names. The count must follow the list: a larger one would fill the
// rest with empty names, and an empty process name would then pass as a shell.
constexpr std::array<std::string_view, 10> windows_shell_processes{
    "dwm.exe",
    "lockapp.exe",
    "logonui.exe",
    "widgets.exe",
    "searchui.exe",
    "searchapp.exe",
    "searchhost.exe",
    "textinputhost.exe",
    "shellexperiencehost.exe",
    "startmenuexperiencehost.exe",
};

// The Linux desktop's own programs: shells and panels, lock screens and window managers.
constexpr std::array<std::string_view, 45> linux_shell_processes{
    "gnome-shell",
    "plasmashell",
    "cinnamon",
    "xfce4-panel",
    "xfdesktop",
    "mate-panel",
    "lxpanel",
    "lxqt-panel",
    "budgie-panel",
    "tint2",
    "polybar",
    "gnome-screensaver",
    "cinnamon-screensaver",
    "mate-screensaver",
    "xfce4-screensaver",
    "xscreensaver",
    "light-locker",
    "kscreenlocker_greet",
    "i3lock",
    "xsecurelock",
    "slock",
    "xlock",
    "lightdm",
    "lightdm-gtk-greeter",
    "gdm-x-session",
    "mutter",
    "metacity",
    "muffin",
    "marco",
    "kwin_x11",
    "kwin_wayland",
    "xfwm4",
    "openbox",
    "fluxbox",
    "icewm",
    "i3",
    "awesome",
    "bspwm",
    "xmonad",
    "herbstluftwm",
    "compiz",
    "enlightenment",
    "fvwm",
    "twm",
    "dunst",
};

// Password prompts of the system's authorisation agents (polkit-gnome-authentication-
// agent-1, lxpolkit, lxqt-policykit-agent, ...): one of them waiting behind a shield
// would hold up whatever asked for the password.
bool is_authorisation_agent(std::string_view lowered)
{
    // Expects a name already in lower case.
    return lowered.find("polkit") != lowered.npos || lowered.find("policykit") != lowered.npos;
}

// Endings without their dot, compared with what follows the last dot of a word. A name such as
// bbc.co.uk therefore passes through "uk".
constexpr std::array<std::string_view, 69> known_tlds{
    "com", "org", "net", "io", "dev", "app", "co",   "gov",  "edu",  "info",  "xyz",    "tv",   "me",   "ai",
    "us",  "uk",  "de",  "fr", "it",  "es",  "ru",   "jp",   "cn",   "kr",    "br",     "au",   "ca",   "eu",
    "ly",  "gg",  "so",  "sh", "fm",  "to",  "tech", "news", "site", "store", "online", "rs",   "re",   "cc",
    "ws",  "pl",  "nl",  "se", "dk",  "fi",  "no",   "be",   "at",   "ch",    "pt",     "ie",   "tr",   "mx",
    "hk",  "tw",  "il",  "ae", "za",  "sg",  "my",   "id",   "nz",   "biz",   "pro",    "name", "mobi",
};

// An empty needle is found in every text, so callers that may hold one have to test for it first.
bool contains(std::string_view haystack, std::string_view needle) { return haystack.find(needle) != haystack.npos; }

bool is_host_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

void replace_all(std::string& text, std::string_view from, std::string_view to)
{
    // The search goes on behind the inserted text, so a replacement is not searched again. `from`
    // must not be empty: it would match at every position and the loop would not end.
    for (std::size_t at = text.find(from); at != text.npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    // Keeps empty pieces, so n separators give n + 1 pieces: "a..b" gives "a", "" and "b". is_host
    // relies on that to reject doubled dots. The pieces are views and last only as long as the
    // text.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != text.npos; at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// Words of a title piece, split at white space and at ( ) , ;
std::vector<std::string_view> tokens(std::string_view piece)
{
    std::vector<std::string_view> words;
    std::size_t start = 0;
    std::size_t at = 0;
    // Ends the current word at `end` and starts the next at `next`. Separators in a row give an
    // empty range, which is not stored.
    auto cut = [&](std::size_t end, std::size_t next) {
        if (end > start)
            words.push_back(piece.substr(start, end - start));
        start = next;
    };
    while (at < piece.size()) {
        char c = piece[at];
        if (c == '(' || c == ')' || c == ',' || c == ';') {
            cut(at, at + 1);
            ++at;
            continue;
        }
        // White space may take several bytes in UTF-8, so the scan moves by whole code points. A
        // byte that does not decode counts as part of a word and is stepped over alone, which
        // keeps the loop moving.
        auto code_point = text::decode_utf8_at(piece, at);
        std::size_t length = code_point ? code_point->length : 1;
        if (code_point && text::is_white_space(code_point->value))
            cut(at, at + length);
        at += length;
    }
    // The last word has no separator behind it and is cut here.
    cut(piece.size(), piece.size());
    return words;
}

std::string_view strip_to_host_chars(std::string_view token)
{
    // Trims quotes, brackets and the like from both ends, so "[github.com]" becomes "github.com".
    // Characters inside the word stay, and is_host judges them. Dots are kept at the ends too.
    auto keeps = [](char c) { return is_host_char(c) || c == '.'; };
    while (!token.empty() && !keeps(token.front()))
        token.remove_prefix(1);
    while (!token.empty() && !keeps(token.back()))
        token.remove_suffix(1);
    return token;
}

bool is_host(std::string_view token)
{
    // The test for a dot comes first and also rules out an empty token, for which front() and
    // back() would be undefined.
    if (!contains(token, ".") || token.front() == '.' || token.back() == '.')
        return false;
    // Asking for a known ending keeps file names and versions out: "node.js" ends in "js" and
    // "v2.0" in "0", and neither is in the list.
    std::string_view tld = token.substr(token.rfind('.') + 1);
    if (std::ranges::find(known_tlds, tld) == known_tlds.end())
        return false;
    for (std::string_view label : split(token, '.')) {
        if (label.empty() || !std::ranges::all_of(label, is_host_char))
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> host_from_window_title(std::string_view title)
{
    if (text::is_blank(title))
        return std::nullopt;
    std::string lowered = text::ascii_lower(title);
    // A hyphen separates only with spaces around it, because it may also be part of a host such as
    // my-site.com. The other marks cannot occur in a host here, so the next loop cuts at them
    // without spaces as well. The tab serves as the common separator.
    for (std::string_view separator : {" - ", " \u2014 ", " \u2013 ", " | ", " \u00b7 "})
        replace_all(lowered, separator, "\t");
    for (std::string_view separator : {"\u2014", "\u2013", "|", "\u00b7"})
        replace_all(lowered, separator, "\t");
    for (std::string_view piece : split(lowered, '\t')) {
        for (std::string_view word : tokens(text::trim_white_space(piece))) {
            std::string_view token = strip_to_host_chars(word);
            if (!token.empty() && is_host(token))
                return std::string(token);
        }
    }
    return std::nullopt;
}

bool is_allowed(std::string_view process, const std::optional<std::string>& host,
                const records::FocusGuardSettings& settings)
{
    if (settings.allowProcesses.empty() && settings.allowHosts.empty())
        return false;
    // One matching entry on either list is enough. Entries match as substrings, so "code" allows
    // "vscode" too. The process is tried first, and a missing host leaves only that test.
    std::string lowered = text::ascii_lower(process);
    if (std::ranges::any_of(settings.allowProcesses,
                            [&](const std::string& entry) { return contains(lowered, entry); }))
        return true;
    if (!host || host->empty())
        return false;
    std::string lowered_host = text::ascii_lower(*host);
    return std::ranges::any_of(settings.allowHosts,
                               [&](const std::string& entry) { return contains(lowered_host, entry); });
}

bool is_system_shell_process(std::string_view process)
{
    std::string lowered = text::ascii_lower(process);
    // The lists need the whole name: as substrings, short names such as "i3" or "twm" would take
    // in unrelated programs. Authorisation agents go by substring because their names vary.
    return std::ranges::find(windows_shell_processes, lowered) != windows_shell_processes.end() ||
           std::ranges::find(linux_shell_processes, lowered) != linux_shell_processes.end() ||
           is_authorisation_agent(lowered);
}

std::vector<std::string> block_list_matches(std::string_view process, const std::optional<std::string>& host,
                                            const records::FocusGuardSettings& settings)
{
    // Process matches come before host matches. An entry present in both lists can appear twice;
    // the guard removes such repeats later.
    std::vector<std::string> matches;
    std::string lowered = text::ascii_lower(process);
    for (const std::string& entry : settings.blockProcesses) {
        if (contains(lowered, entry))
            matches.push_back(entry);
    }
    if (host && !host->empty()) {
        std::string lowered_host = text::ascii_lower(*host);
        for (const std::string& entry : settings.blockHosts) {
            if (contains(lowered_host, entry))
                matches.push_back(entry);
        }
    }
    return matches;
}

bool has_active_grant(std::string_view process, const std::vector<records::FocusShieldGrant>& grants, std::int64_t now)
{
    if (grants.empty() || process.empty())
        return false;
    std::string lowered = text::ascii_lower(process);
    return std::ranges::any_of(grants, [&](const records::FocusShieldGrant& grant) {
        // A grant ends at the very millisecond of expiresAt. The empty test is needed because an
        // empty name would be contained in every process and exempt them all. By substring, a
        // grant for "steam" also covers "steamwebhelper".
        return grant.expiresAt > now && !grant.process.empty() && contains(lowered, grant.process);
    });
}

std::vector<std::string> catalogue_matches(std::string_view process, std::string_view title)
{
    std::string lowered_process = text::ascii_lower(process);
    std::string lowered_title = text::ascii_lower(title);
    std::vector<std::string> labels;
    for (const CatalogueRow& row : distraction_catalogue()) {
        // The two pattern lists are joined by "or", so a row gives its label at most once even
        // when both process and title match.
        bool matches =
            std::ranges::any_of(row.process_patterns,
                                [&](auto pattern) { return contains(lowered_process, pattern); }) ||
            std::ranges::any_of(row.title_patterns, [&](auto pattern) { return contains(lowered_title, pattern); });
        if (matches)
            labels.emplace_back(row.label);
    }
    return labels;
}

}  // namespace focus_guard
