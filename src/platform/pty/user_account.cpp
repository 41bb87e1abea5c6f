/*
 * Prefers the environment to the user's password entry and keeps nothing between calls, so a
 * changed variable shows at the next call.
 */
#include "platform/pty/user_account.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace {

struct Account {
    std::string shell;
    std::string home;
};

Account account()
{
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // The entry's strings point into this buffer, so they are copied into the Account before it
    // goes. An entry that needs more than 4096 bytes fails here and counts as no account: both
    // fields stay empty.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return {};
    return {found->pw_shell ? found->pw_shell : "", found->pw_dir ? found->pw_dir : ""};
}

void add_once(std::vector<std::string>& shells, const std::string& shell)
{
    if (!shell.empty() && std::ranges::find(shells, shell) == shells.end())
        shells.push_back(shell);
}

}  // namespace

std::vector<std::string> user_shells()
{
    std::vector<std::string> shells;
    if (const char* named = std::getenv("SHELL"))
        add_once(shells, named);
    add_once(shells, account().shell);
    add_once(shells, "/bin/sh");
    return shells;
}

std::optional<std::filesystem::path> user_home_folder()
{
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home);
    std::string home = account().home;
    if (home.empty())
        return std::nullopt;
    return std::filesystem::path(home);
}

}  // namespace platform
