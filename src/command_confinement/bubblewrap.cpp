/*
 * Checks whether bubblewrap can run here and builds the words that put a command inside it.
 * works() makes a real trial run, since an installed program may still be refused its namespaces.
 * wrapper() starts nothing: it lists the mounts in the order bubblewrap applies them, ending where
 * the command's own words follow.
 */
#include "command_confinement/bubblewrap.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace command_confinement::bubblewrap {

bool works()
{
    if (::access(program, X_OK) != 0)
        return false;
    const char* argv[] = {program, "--unshare-all", "--die-with-parent", "--ro-bind", "/", "/", "/bin/true", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    int started = ::posix_spawn(&child, program, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    // A signal may interrupt the wait; retrying keeps the child from being left unreaped.
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> wrapper(const Grant& grant, const std::filesystem::path& working_folder)
{
    std::vector<std::string> words{program, "--unshare-all", "--die-with-parent"};
    // --unshare-all also takes the network away, so a grant that includes it has to share it
    // again.
    if (grant.network)
        words.push_back("--share-net");
    // The "try" form skips a place that does not exist, so one missing folder does not stop the
    // command.
    for (const std::filesystem::path& place : readable_system_places())
        words.insert(words.end(), {"--ro-bind-try", place.string(), place.string()});
    for (const std::filesystem::path& program : grant.programs)
        words.insert(words.end(), {"--ro-bind-try", program.string(), program.string()});
    words.insert(words.end(), {"--dev", "/dev", "--proc", "/proc", "--bind", grant.root.string(), grant.root.string()});
    std::error_code error;
    // This must come after the bind of the root, or that bind would hide the empty folder again.
    // symlink_status does not follow links, so a symbolic link at this path is not covered.
    std::filesystem::path staging = staging_folder_of(grant.root);
    if (std::filesystem::is_directory(std::filesystem::symlink_status(staging, error)))
        words.insert(words.end(), {"--tmpfs", staging.string(), "--remount-ro", staging.string()});
    words.insert(words.end(), {"--chdir", working_folder.string(), "--"});
    return words;
}

}  // namespace command_confinement::bubblewrap
