/*
 * Finds out which kernel mechanism can confine a command, and confines the calling thread when the
 * program does such work itself. confine_this_thread turns a Confinement and a Grant into a
 * Landlock rule set, enters it and closes the descriptor. The path list at the end feeds that rule
 * set through landlock.cpp.
 */
#include "command_confinement/confinement.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "command_confinement/bubblewrap.hpp"
#include "command_confinement/landlock.hpp"

namespace command_confinement {

Confinement detect_confinement()
{
    // The static's initializer runs once even when several threads call together; later calls
    // return the same answer without probing again.
    static const Confinement found = [] {
        if (int abi = landlock::probe_abi(); abi > 0)
            return Confinement{ConfinementKind::landlock, abi};
        if (bubblewrap::works())
            return Confinement{ConfinementKind::namespaces, 0};
        return Confinement{};
    }();
    return found;
}

std::string_view confinement_name(ConfinementKind kind)
{
    // Indexed by the enum's value, so the order must follow ConfinementKind: namespaces is 1 and
    // picks the second name.
    constexpr std::array names{"landlock", "namespaces", "none"};
    return names[static_cast<std::size_t>(kind)];
}

std::expected<void, std::string> confine_this_thread(const Confinement& confinement, const Grant& grant)
{
    if (confinement.kind != ConfinementKind::landlock)
        return std::unexpected("this system has no Landlock to confine the program's own work");
    std::string error;
    int ruleset = landlock::make_ruleset(confinement.landlock_abi, grant, error);
    if (ruleset < 0)
        return std::unexpected(error);
    bool confined = landlock::restrict_self(ruleset);
    // Saved before close, which may overwrite errno. The descriptor is closed on both outcomes, as
    // an entered rule set stays in force without it.
    int why = errno;
    ::close(ruleset);
    if (!confined)
        return std::unexpected(std::string("the kernel refused to confine it: ") + std::strerror(why));
    return {};
}

std::filesystem::path staging_folder_of(const std::filesystem::path& root) { return root / ".zintra-trash"; }

std::vector<std::filesystem::path> readable_system_places()
{
    // Whole folders of programs and libraries, and the files of /etc that the
    // loader, the C library, git, python and the text tools read.
    constexpr std::array folders{"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"};
    constexpr std::array etc{"ld.so.cache",   "ld.so.conf", "ld.so.conf.d",    "passwd",       "group",
                             "nsswitch.conf", "localtime",  "timezone",        "locale.alias", "magic",
                             "magic.mime",    "mime.types", "gitconfig",       "inputrc",      "terminfo",
                             "alternatives",  "ssl",        "ca-certificates", "hosts",        "resolv.conf",
                             "host.conf",     "gai.conf",   "services",        "protocols",    "python3",
                             "python3.11",    "perl",       "manpath.config"};
    std::vector<std::filesystem::path> places(folders.begin(), folders.end());
    // Nothing is checked for existence here: allow_beneath skips a path it cannot find.
    for (const char* name : etc)
        places.push_back(std::filesystem::path("/etc") / name);
    return places;
}

}  // namespace command_confinement
