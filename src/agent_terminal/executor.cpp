#include "agent_terminal/executor.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "shell_syntax/quoting.hpp"

extern char** environ;

namespace agent_terminal {
namespace {

constexpr const char* shell_program = "/bin/sh";
// What one stream keeps; a command printing more loses the rest, which the
// assistant would only see cut anyway.
constexpr std::size_t most_kept_per_stream = std::size_t{64} << 20;

class Pipe {
public:
    Pipe()
    {
        if (::pipe2(ends_.data(), O_CLOEXEC) != 0)
            ends_ = {-1, -1};
    }
    ~Pipe()
    {
        close_read();
        close_write();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool ok() const { return ends_[0] >= 0; }
    int read_end() const { return ends_[0]; }
    int write_end() const { return ends_[1]; }
    void close_read() { close_end(0); }
    void close_write() { close_end(1); }

private:
    void close_end(int which)
    {
        if (ends_[which] >= 0)
            ::close(ends_[which]);
        ends_[which] = -1;
    }
    std::array<int, 2> ends_{-1, -1};
};

std::vector<std::string> shell_environment(const std::filesystem::path& granted_root)
{
    constexpr std::array<std::string_view, 4> replaced{"NO_COLOR", "CLICOLOR", "FORCE_COLOR", "TERM"};
    // Read by shells and `cd` to change what a plain word means.
    constexpr std::array<std::string_view, 5> dropped{"CDPATH", "ENV", "BASH_ENV", "PATH", "GIT_CEILING_DIRECTORIES"};
    std::vector<std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view variable(*entry);
        std::string_view name = variable.substr(0, variable.find('='));
        bool skip = std::find(replaced.begin(), replaced.end(), name) != replaced.end() ||
                    std::find(dropped.begin(), dropped.end(), name) != dropped.end();
        if (!skip)
            variables.emplace_back(variable);
    }
    variables.insert(variables.end(), {"NO_COLOR=1", "CLICOLOR=0", "FORCE_COLOR=0", "TERM=dumb"});
    if (auto path = shell_search_path())
        variables.push_back("PATH=" + *path);
    variables.push_back("GIT_CEILING_DIRECTORIES=" + granted_root.parent_path().string());
    return variables;
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (std::string& text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

struct Streams {
    std::string standard_output;
    std::string standard_error;
};

// Reads both pipes to their end or until the deadline; true when both ended.
bool read_until_closed(Pipe& out, Pipe& err, Streams& streams, std::chrono::steady_clock::time_point deadline)
{
    std::array<pollfd, 2> fds{pollfd{out.read_end(), POLLIN, 0}, pollfd{err.read_end(), POLLIN, 0}};
    std::array<std::string*, 2> sinks{&streams.standard_output, &streams.standard_error};
    std::array<char, 65536> buffer;
    int open_streams = 2;
    while (open_streams > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            return false;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            ssize_t got = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                fds[i].fd = -1;
                --open_streams;
                continue;
            }
            std::size_t room = most_kept_per_stream - std::min(most_kept_per_stream, sinks[i]->size());
            sinks[i]->append(buffer.data(), std::min(room, static_cast<std::size_t>(got)));
        }
    }
    return true;
}

std::int64_t exit_code_of(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);  // as the shell reports a program ended by a signal
    return -1;
}

CommandRunResult start_failure(int error)
{
    return {std::nullopt, fmt::format("Could not start a shell ({}): {}", shell_program, std::strerror(error)), false};
}

}  // namespace

std::optional<std::string> shell_search_path()
{
    const char* path = std::getenv("PATH");
    std::string_view entries = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::string kept;
    while (true) {
        std::size_t colon = entries.find(':');
        std::string_view entry = entries.substr(0, colon);
        if (entry.starts_with('/'))
            kept += (kept.empty() ? "" : ":") + std::string(entry);
        if (colon == std::string_view::npos)
            break;
        entries.remove_prefix(colon + 1);
    }
    if (kept.empty())
        return std::nullopt;
    return kept;
}

CommandRunResult run_local_command(const std::filesystem::path& granted_root,
                                   const std::filesystem::path& working_folder,
                                   const std::vector<shell_syntax::ParsedCommand>& commands,
                                   std::chrono::milliseconds time_limit)
{
    Pipe out, err;
    if (!out.ok() || !err.ok())
        return start_failure(errno);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write_end(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write_end(), STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, led by the shell, and the default signal dispositions.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> arguments{"sh", "-c", shell_syntax::posix_command_line(commands)};
    std::vector<std::string> environment = shell_environment(granted_root);
    auto argv = pointers(arguments);
    auto envp = pointers(environment);
    pid_t shell = -1;
    int started = ::posix_spawn(&shell, shell_program, &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (started != 0)
        return start_failure(started);
    out.close_write();
    err.close_write();

    Streams streams;
    auto deadline = std::chrono::steady_clock::now() + time_limit;
    bool finished = read_until_closed(out, err, streams, deadline);
    if (!finished)
        ::kill(-shell, SIGKILL);  // the whole group: the shell and everything it started
    int status = 0;
    while (::waitpid(shell, &status, 0) < 0) {
        if (errno != EINTR)
            return {std::nullopt, fmt::format("The command could not be run: {}", std::strerror(errno)), false};
    }
    if (!finished)
        return {std::nullopt, "", true};
    // Whatever the shell left running in its group ends with it.
    ::kill(-shell, SIGKILL);
    return {exit_code_of(status), combine_command_output(streams.standard_output, streams.standard_error), false};
}

}  // namespace agent_terminal
