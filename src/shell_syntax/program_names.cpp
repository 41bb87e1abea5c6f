/*
 * Sorts program names into block categories. A name is first normalized, then compared with fixed
 * tables of lower-case names; the lookups do not normalize for themselves, so `Sudo` or `sudo.exe`
 * matches nothing if handed over raw. Two small tests beside them recognize folder-changing
 * commands and single-dash options of more than one letter.
 */
#include "shell_syntax/program_names.hpp"

#include <algorithm>
#include <array>

#include "text/unicode_case.hpp"

namespace shell_syntax {

// `BASH.EXE` becomes `bash`. Lower-casing comes first because the suffixes are compared in lower
// case. One suffix is cut, so `a.cmd.exe` keeps its `.cmd`, and a bare `.exe` becomes empty.
std::string normalize_program_name(std::string_view name)
{
    std::string lowered = text::unicode_lower(name);
    if (lowered.size() >= 4) {
        std::string_view suffix = std::string_view(lowered).substr(lowered.size() - 4);
        if (suffix == ".exe" || suffix == ".com" || suffix == ".cmd" || suffix == ".bat")
            lowered.resize(lowered.size() - 4);
    }
    return lowered;
}

namespace {

constexpr std::array interpreters{"sh", "bash", "zsh", "fish", "dash", "ksh", "csh", "tcsh", "powershell", "pwsh",
                                  "cmd", "node", "nodejs", "deno", "bun", "ruby", "perl", "php", "lua", "wscript",
                                  "cscript", "mshta", "rundll32", "regsvr32", "wsl", "osascript", "java", "javaw",
                                  "dotnet", "npm", "npx",
                                  // Each runs code or another program given in its words (awk's system(),
                                  // sed's `e`, a make recipe, xargs and env starting the rest of the line).
                                  "awk", "gawk", "mawk", "nawk", "sed", "gsed", "xargs", "env", "busybox", "make",
                                  "gmake", "tclsh", "wish", "expect"};
// Matched at the start of the name, so versioned names such as `python3.11` and `pip3` count; so
// does anything else that begins this way.
constexpr std::array interpreter_prefixes{"python", "pip", "ruby", "perl"};
constexpr std::array network_programs{"nc",   "ssh",  "scp",   "ftp",    "curl",   "wget",     "ncat",
                                      "sftp", "tftp", "rsync", "netcat", "telnet", "certutil", "bitsadmin"};
constexpr std::array destructive_programs{"dd", "shred", "format", "mkfs", "diskpart", "cipher", "truncate"};
constexpr std::array system_programs{
    "sudo", "runas",   "su",       "doas",  "reg",    "regedit",   "schtasks", "at",     "sc",     "net",
    "net1", "takeown", "icacls",   "cacls", "attrib", "setx",      "bcdedit",  "wmic",   "fsutil", "taskkill",
    "kill", "killall", "shutdown", "mount", "umount", "systemctl", "docker",   "podman", "crontab"};

// The elements are C strings, but comparing them with a string view compares characters, not
// pointers.
template <std::size_t N>
bool listed(const std::array<const char*, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// The first table that holds the name decides, so a name added to two gets the earlier category.
// None means only that no table lists it.
std::optional<BlockCategory> classify_program(std::string_view normalized)
{
    bool prefixed = std::any_of(interpreter_prefixes.begin(), interpreter_prefixes.end(),
                                [&](std::string_view prefix) { return normalized.starts_with(prefix); });
    if (prefixed || listed(interpreters, normalized))
        return BlockCategory::interpreter;
    if (listed(network_programs, normalized))
        return BlockCategory::network_access;
    if (listed(destructive_programs, normalized))
        return BlockCategory::destructive;
    if (listed(system_programs, normalized))
        return BlockCategory::system_or_privilege;
    return std::nullopt;
}

bool changes_folder(std::string_view normalized)
{
    return normalized == "cd" || normalized == "chdir" || normalized == "pushd" || normalized == "popd" ||
           normalized == "sl" || normalized == "set-location";
}

// `-rf` is one; `-r`, `--force` and `-` are not. The size test comes first so that `word[1]`
// exists.
bool is_short_option(std::string_view word) { return word.size() > 2 && word[0] == '-' && word[1] != '-'; }

}  // namespace shell_syntax
