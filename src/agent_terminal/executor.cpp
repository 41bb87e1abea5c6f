#include "agent_terminal/executor.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <expected>
#include <string_view>

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <fmt/format.h>

#include "command_confinement/confined_child.hpp"
#include "shell_syntax/quoting.hpp"

extern char** environ;

namespace agent_terminal {
namespace {

namespace asio = boost::asio;
using command_confinement::ConfinedChild;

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
    int release_read() { return std::exchange(ends_[0], -1); }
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

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (std::string& text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

std::int64_t exit_code_of(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);  // as the shell reports a program ended by a signal
    return -1;
}

CommandRunResult start_failure(std::string_view what, int error)
{
    return {std::nullopt,
            fmt::format("Could not start a shell ({}): {}: {}", shell_program, what, std::strerror(error))};
}

// Everything the child needs, made before the fork: after it the child of a
// threaded process may only make system calls.
struct ChildPlan {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string working_folder;
    int standard_input = -1;
    int standard_output = -1;
    int standard_error = -1;
    int report = -1;  // written with errno when the child cannot run the shell
};

[[noreturn]] void run_child(const ChildPlan& plan, char* const* argv, char* const* envp,
                            const ConfinedChild& confined) noexcept
{
    // A group of its own, the default signal dispositions and no blocked signals.
    ::setpgid(0, 0);
    struct sigaction standard { };
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    bool ready = ::dup2(plan.standard_input, STDIN_FILENO) >= 0 && ::dup2(plan.standard_output, STDOUT_FILENO) >= 0 &&
                 ::dup2(plan.standard_error, STDERR_FILENO) >= 0 && ::chdir(plan.working_folder.c_str()) == 0 &&
                 confined.enter();
    if (ready) {
        // No descriptor of the program reaches the command.
        ::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */);
        ::execve(argv[0], argv, envp);
    }
    int error = errno;
    [[maybe_unused]] ssize_t written = ::write(plan.report, &error, sizeof error);
    ::_exit(127);
}

// The shell's pid, or the errno that kept it from starting.
std::expected<pid_t, int> fork_child(ChildPlan plan, const ConfinedChild& confined)
{
    Pipe report;
    if (!report.ok())
        return std::unexpected(errno);
    plan.report = report.write_end();
    auto argv = pointers(plan.arguments);
    auto envp = pointers(plan.environment);
    pid_t child = ::fork();
    if (child < 0)
        return std::unexpected(errno);
    if (child == 0)
        run_child(plan, argv.data(), envp.data(), confined);
    // The same in the parent, so that no signal reaches the group before it exists.
    ::setpgid(child, child);
    report.close_write();
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report.read_end(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
        return child;  // the report pipe closed on exec
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
    return std::unexpected(error);
}

// Holds back the bytes of a character cut at the end of a read, so that what is
// passed on while it arrives never splits one.
std::size_t complete_prefix(std::string_view bytes)
{
    std::size_t end = bytes.size();
    std::size_t start = end;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(bytes[start - 1]) & 0xc0) == 0x80)
        --start;
    if (start == 0)
        return end;
    auto lead = static_cast<unsigned char>(bytes[start - 1]);
    std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
    return end - (start - 1) < length ? start - 1 : end;
}

class Supervised final : public RunningCommand, public std::enable_shared_from_this<Supervised> {
public:
    Supervised(io_runtime::IoRuntime& runtime, pid_t shell, int pidfd, int out, int err, OutputSink output,
               Finished finished, std::chrono::milliseconds limit)
        : runtime_(runtime)
        , strand_(runtime.new_strand())
        , shell_(shell)
        , exited_(strand_, pidfd)
        , out_(strand_, out)
        , err_(strand_, err)
        , deadline_(strand_, limit)
        , output_(std::move(output))
        , finished_(std::move(finished))
    {
    }

    // The runtime dropped it before it ended (the program is closing): the
    // group ends with it rather than running on unwatched.
    ~Supervised() override
    {
        if (reaped_)
            return;
        ::kill(-shell_, SIGKILL);
        while (::waitpid(shell_, nullptr, 0) < 0 && errno == EINTR) { }
    }
    Supervised(const Supervised&) = delete;
    Supervised& operator=(const Supervised&) = delete;

    void begin()
    {
        auto self = shared_from_this();
        runtime_.post(strand_, [self] {
            self->read(0);
            self->read(1);
            self->exited_.async_wait(asio::posix::descriptor_base::wait_read,
                                     [self](const boost::system::error_code&) { self->on_exit(); });
            self->deadline_.async_wait([self](const boost::system::error_code& error) {
                if (!error)
                    self->stop(Ending::timed_out);
            });
        });
    }

    void cancel() override
    {
        auto self = shared_from_this();
        runtime_.post(strand_, [self] { self->stop(Ending::cancelled); });
    }

private:
    enum class Ending { by_itself, timed_out, cancelled };

    asio::posix::stream_descriptor& stream(int which) { return which == 0 ? out_ : err_; }

    // One read is pending on each stream until it ends; once the shell has been
    // reaped, the last read to come back finishes the command.
    void read(int which)
    {
        auto self = shared_from_this();
        ++pending_reads_;
        stream(which).async_read_some(asio::buffer(buffer_[which]),
                                      [self, which](const boost::system::error_code& error, std::size_t got) {
                                          --self->pending_reads_;
                                          if (got > 0)
                                              self->keep(which, std::string_view(self->buffer_[which].data(), got));
                                          if (!error && !self->reaped_)
                                              self->read(which);
                                          else if (self->reaped_ && self->pending_reads_ == 0)
                                              self->finish();
                                      });
    }

    void keep(int which, std::string_view bytes)
    {
        std::string& kept = kept_[which];
        std::size_t room = most_kept_per_stream - std::min(most_kept_per_stream, kept.size());
        kept.append(bytes.substr(0, std::min(room, bytes.size())));
        if (!output_)
            return;
        std::string& pending = pending_[which];
        pending.append(bytes);
        std::size_t complete = complete_prefix(pending);
        if (complete > 0)
            output_(std::string_view(pending).substr(0, complete));
        pending.erase(0, complete);
    }

    // The end of the whole group, whatever the shell is doing.
    void stop(Ending ending)
    {
        if (reaped_ || ending_ != Ending::by_itself)
            return;
        ending_ = ending;
        ::kill(-shell_, SIGKILL);
    }

    void on_exit()
    {
        // Signalled while the shell is still a zombie: its pid, and so the
        // group's id, cannot have been given to another process yet.
        ::kill(-shell_, SIGKILL);
        int status = 0;
        while (::waitpid(shell_, &status, 0) < 0 && errno == EINTR) { }
        reaped_ = true;
        status_ = status;
        deadline_.cancel();
        // A read the runtime has already made comes back with its bytes; one
        // still waiting comes back aborted, its bytes left in the pipe.
        boost::system::error_code ignored;
        out_.cancel(ignored);
        err_.cancel(ignored);
        if (pending_reads_ == 0)
            finish();
    }

    void finish()
    {
        // What the group wrote before it ended is still in the pipes; a process
        // that left the group and keeps them open is not waited for.
        for (int which = 0; which < 2; ++which)
            drain(which);
        CommandRunResult result;
        if (ending_ == Ending::timed_out) {
            result.timed_out = true;
        } else {
            result.exit_code = ending_ == Ending::cancelled ? std::nullopt : std::optional(exit_code_of(status_));
            result.cancelled = ending_ == Ending::cancelled;
            result.output = combine_command_output(kept_[0], kept_[1]);
        }
        out_.close();
        err_.close();
        exited_.close();
        Finished finished = std::move(finished_);
        finished(std::move(result));
    }

    void drain(int which)
    {
        boost::system::error_code error;
        stream(which).non_blocking(true, error);
        while (!error) {
            std::size_t got = stream(which).read_some(asio::buffer(buffer_[which]), error);
            if (got > 0)
                keep(which, std::string_view(buffer_[which].data(), got));
        }
    }

    io_runtime::IoRuntime& runtime_;
    io_runtime::Strand strand_;
    pid_t shell_;
    asio::posix::stream_descriptor exited_;
    asio::posix::stream_descriptor out_;
    asio::posix::stream_descriptor err_;
    asio::steady_timer deadline_;
    OutputSink output_;
    Finished finished_;
    std::array<std::array<char, 65536>, 2> buffer_{};
    std::array<std::string, 2> kept_;
    std::array<std::string, 2> pending_;
    Ending ending_ = Ending::by_itself;
    bool reaped_ = false;
    int status_ = 0;
    int pending_reads_ = 0;
};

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

std::vector<std::string> command_environment(const std::filesystem::path& granted_root)
{
    constexpr std::array<std::string_view, 4> replaced{"NO_COLOR", "CLICOLOR", "FORCE_COLOR", "TERM"};
    // Read by shells, `cd` and "~" to change what a plain word means.
    constexpr std::array<std::string_view, 6> dropped{"CDPATH", "ENV", "BASH_ENV", "PATH", "OLDPWD", "HOME"};
    std::vector<std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view variable(*entry);
        std::string_view name = variable.substr(0, variable.find('='));
        bool skip = std::find(replaced.begin(), replaced.end(), name) != replaced.end() ||
                    std::find(dropped.begin(), dropped.end(), name) != dropped.end() || name.starts_with("GIT_");
        if (!skip)
            variables.emplace_back(variable);
    }
    variables.insert(variables.end(), {"NO_COLOR=1", "CLICOLOR=0", "FORCE_COLOR=0", "TERM=dumb"});
    if (auto path = shell_search_path())
        variables.push_back("PATH=" + *path);
    // git finds no repository above the grant, reads no system or user config,
    // and starts none of the programs a repository's own config could name for
    // a reading command (the review holds git when that config names one).
    variables.push_back("GIT_CEILING_DIRECTORIES=" + granted_root.parent_path().string());
    variables.insert(variables.end(),
                     {"GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_GLOBAL=/dev/null", "GIT_TERMINAL_PROMPT=0",
                      "GIT_OPTIONAL_LOCKS=0", "GIT_CONFIG_COUNT=3", "GIT_CONFIG_KEY_0=core.fsmonitor",
                      "GIT_CONFIG_VALUE_0=false", "GIT_CONFIG_KEY_1=core.hooksPath", "GIT_CONFIG_VALUE_1=/dev/null",
                      "GIT_CONFIG_KEY_2=core.pager", "GIT_CONFIG_VALUE_2=cat"});
    return variables;
}

std::shared_ptr<RunningCommand> RunningCommand::start(io_runtime::IoRuntime& runtime,
                                                      const command_confinement::Confinement& confinement,
                                                      CommandLaunch launch, OutputSink output, Finished finished)
{
    Pipe out, err;
    int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (!out.ok() || !err.ok() || input < 0) {
        if (input >= 0)
            ::close(input);
        finished(start_failure("no pipes", errno));
        return nullptr;
    }
    std::string refused;
    auto confined =
        ConfinedChild::prepare(confinement, {launch.granted_root, launch.network}, launch.working_folder, refused);
    if (!confined) {
        ::close(input);
        finished({std::nullopt, fmt::format("The command was not run: {}.", refused)});
        return nullptr;
    }
    ChildPlan plan{
        .arguments = confined->wrap({shell_program, "-c", shell_syntax::posix_command_line(launch.commands)}),
        .environment = command_environment(launch.granted_root),
        .working_folder = launch.working_folder.string(),
        .standard_input = input,
        .standard_output = out.write_end(),
        .standard_error = err.write_end(),
    };
    auto shell = fork_child(std::move(plan), *confined);
    ::close(input);
    if (!shell) {
        finished(start_failure("it could not be confined or started", shell.error()));
        return nullptr;
    }
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, *shell, 0));
    if (pidfd < 0) {
        int error = errno;
        ::kill(-*shell, SIGKILL);
        ::waitpid(*shell, nullptr, 0);
        finished(start_failure("no pidfd", error));
        return nullptr;
    }
    out.close_write();
    err.close_write();
    auto running = std::make_shared<Supervised>(runtime, *shell, pidfd, out.release_read(), err.release_read(),
                                                std::move(output), std::move(finished), launch.time_limit);
    running->begin();
    return running;
}

}  // namespace agent_terminal
