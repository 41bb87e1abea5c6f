/*
 * Decides whether a git command might start a program, or read another repository, because of the
 * repository it finds. The command list is checked for git first; only then is the disk searched
 * from the working folder up to the grant for a `.git` entry. That entry's kind, its links to
 * shared storage and its two config files then settle the answer. Nothing is cached, so each call
 * reads the repository as it is at that moment.
 */
#include "agent_terminal/git_repository.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "shell_jail/containment.hpp"
#include "shell_syntax/program_names.hpp"
#include "text/unicode_case.hpp"

namespace agent_terminal {
namespace {

namespace fs = std::filesystem;

// The last part of a config key that makes git start a program or look elsewhere.
constexpr std::array program_keys{"fsmonitor", "textconv", "external", "pager",    "editor",      "sshcommand",
                                  "hookspath", "askpass",  "helper",   "command",  "program",     "process",
                                  "clean",     "smudge",   "gitproxy", "cmd",      "worktree",    "tool",
                                  "driver",    "viewer",   "browser",  "sequence", "receivepack", "uploadpack"};

// Git ignores case in key names, so "sshCommand" has to match the lower-case list. Stripping '\r'
// lets a file with CRLF line ends match too.
std::string trimmed_lower(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text::unicode_lower(text);
}

// Reads line by line and compares bare key names, whatever section they stand in. A missing file
// yields no lines and so false, which is the usual case for config.worktree.
bool config_names_program(const fs::path& config)
{
    std::ifstream file(config);
    for (std::string line; std::getline(file, line);) {
        std::string entry = trimmed_lower(line);
        if (entry.empty() || entry.front() == '#' || entry.front() == ';')
            continue;
        if (entry.front() == '[') {
            if (entry.starts_with("[include"))
                return true;  // another file's keys, wherever it lies
            continue;
        }
        // Without '=' find gives npos and substr keeps the whole line, so a bare "fsmonitor"
        // counts as a key. "\tPager = less" becomes "pager".
        std::string key = trimmed_lower(entry.substr(0, entry.find('=')));
        if (std::find(program_keys.begin(), program_keys.end(), key) != program_keys.end())
            return true;
    }
    return false;
}

// The `.git` the command would find, none when there is none inside the grant.
std::optional<fs::path> repository_entry(const fs::path& granted, fs::path folder)
{
    std::error_code error;
    // From /g/a/b under the grant /g this looks in /g/a/b, /g/a and /g, then stops: the grant
    // itself is searched, its parents are not.
    while (shell_jail::is_within_folder(granted, folder)) {
        fs::path entry = folder / ".git";
        // symlink_status does not follow the link, so a dangling `.git` link still counts as found
        // and ends the search.
        if (fs::exists(fs::symlink_status(entry, error)))
            return entry;
        if (folder == granted || !folder.has_parent_path())
            break;
        folder = folder.parent_path();
    }
    return std::nullopt;
}

bool repository_may_run_program(const fs::path& granted, const fs::path& working)
{
    auto entry = repository_entry(granted, working);
    if (!entry)
        return false;
    std::error_code error;
    // Again not followed: a link to a real directory is not a directory here and gives true.
    if (!fs::is_directory(fs::symlink_status(*entry, error)))
        return true;  // a link, or a file naming a repository that may lie anywhere
    if (fs::exists(*entry / "commondir", error) || fs::exists(*entry / "objects/info/alternates", error))
        return true;
    return config_names_program(*entry / "config") || config_names_program(*entry / "config.worktree");
}

}  // namespace

bool git_may_run_configured_program(const fs::path& granted, const fs::path& working,
                                    const std::vector<shell_syntax::ParsedCommand>& commands)
{
    bool runs_git = std::any_of(commands.begin(), commands.end(), [](const shell_syntax::ParsedCommand& command) {
        return shell_syntax::normalize_program_name(command.program) == "git";
    });
    return runs_git && repository_may_run_program(granted, working);
}

}  // namespace agent_terminal
