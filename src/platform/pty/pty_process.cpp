/*
 * Runs a program on a pseudo-terminal and offers non-blocking reads and writes, resizing and the
 * exit code. start() prepares the strings, forks, and waits on a close-on-exec pipe that tells
 * whether the exec worked. A PtyProcess made after that holds the terminal's master side and a
 * pidfd, which becomes readable when the child ends. Reading, writing and resizing use the master;
 * reaping uses the process id and remembers its success, so the child is not waited for again.
 */
#include "platform/pty/pty_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "result/try.hpp"

extern char** environ;

namespace platform {
namespace {

std::string system_error(int code) { return std::strerror(code); }

// Every string the child needs, prepared before the fork: between fork and exec a
// child of a threaded process may only make async-signal-safe calls.
struct PreparedStart {
    std::string path;
    std::vector<std::string> argument_texts;
    std::vector<std::string> environment_texts;
    // argv and envp point into the texts above, so the texts must be complete before the pointers
    // are taken and stay unchanged after. Moving the struct keeps them valid, as a moved vector
    // hands over its storage; a copy would still point into the original.
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::string working_folder;
};

// A name with a slash is returned unchecked; if it cannot be run, the exec reports that.
std::optional<std::string> find_in_path(std::string_view name)
{
    if (name.find('/') != std::string_view::npos)
        return std::string(name);
    const char* search = std::getenv("PATH");
    std::string_view folders = search && *search ? search : "/usr/local/bin:/usr/bin:/bin";
    while (!folders.empty()) {
        auto end = folders.find(':');
        std::string_view folder = folders.substr(0, end);
        folders = end == std::string_view::npos ? std::string_view{} : folders.substr(end + 1);
        // An empty entry means the current folder: "/a::/b" tries /a, then ".", then /b.
        std::string candidate = std::string(folder.empty() ? "." : folder) + "/" + std::string(name);
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

bool overridden(std::string_view entry, const PtyCommand& command)
{
    // The "=" must follow the key directly, so the key PATH matches "PATH=/bin" but not
    // "PATHS=/bin". The size test keeps the index within the entry.
    for (const auto& [key, value] : command.environment)
        if (entry.size() > key.size() && entry.starts_with(key) && entry[key.size()] == '=')
            return true;
    return false;
}

PtyStartError terminal_error(int code) { return {PtyStartError::Stage::terminal, system_error(code)}; }
PtyStartError program_error(int code) { return {PtyStartError::Stage::program, system_error(code)}; }

std::expected<PreparedStart, PtyStartError> prepare(const PtyCommand& command)
{
    PreparedStart start;
    auto path = find_in_path(command.program);
    if (!path)
        return std::unexpected(program_error(ENOENT));
    start.path = std::move(*path);
    // By custom the first argument is the program's bare name: "/usr/bin/bash" gives "bash".
    // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
    std::string_view own_name = start.path;
    own_name = own_name.substr(own_name.rfind('/') + 1);
    start.argument_texts.emplace_back(own_name);
    start.argument_texts.insert(start.argument_texts.end(), command.arguments.begin(), command.arguments.end());
    // Inherited entries that the command sets itself are left out, so a variable does not appear
    // twice with the child free to pick the old value.
    for (char** entry = environ; entry && *entry; ++entry)
        if (!overridden(*entry, command))
            start.environment_texts.emplace_back(*entry);
    for (const auto& [key, value] : command.environment)
        start.environment_texts.push_back(key + "=" + value);
    for (auto& text : start.argument_texts)
        start.argv.push_back(text.data());
    start.argv.push_back(nullptr);
    for (auto& text : start.environment_texts)
        start.envp.push_back(text.data());
    start.envp.push_back(nullptr);
    if (command.working_folder)
        start.working_folder = command.working_folder->string();
    return start;
}

// In the child, before exec: signal dispositions and the mask come back to their
// defaults (this process ignores some, which a shell must not inherit), and no
// descriptor of this process survives the exec. On failure the errno goes up the
// report pipe.
[[noreturn]] void become_program(const PreparedStart& start, int report)
{
    // The calls for SIGKILL and SIGSTOP fail, which does not matter, as those two always have
    // their default action.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        ::signal(signal_number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Marks the descriptors instead of closing them, so the report pipe still works if the exec
    // fails. Descriptors 0 to 2 are the terminal and stay open.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    if (start.working_folder.empty() || chdir(start.working_folder.c_str()) == 0)
        execve(start.path.c_str(), start.argv.data(), start.envp.data());
    // Reached when either chdir or execve failed; errno is saved before write can change it.
    int failure = errno;
    ssize_t ignored = write(report, &failure, sizeof failure);
    (void)ignored;
    // _exit skips the exit handlers and the buffered output that the child copied from its parent.
    _exit(127);
}

// Zero when the exec happened (the pipe closed on it), else the child's errno.
int read_start_report(int report)
{
    int failure = 0;
    ssize_t got;
    do {
        got = read(report, &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    // End of file gives 0 bytes, meaning the exec closed the pipe; a full int is the child's
    // errno.
    return got == static_cast<ssize_t>(sizeof failure) ? failure : 0;
}

// A size of 0 by 24 becomes 1 by 24, so the terminal is not given an empty dimension.
winsize window_size(PtySize size)
{
    winsize window{};
    window.ws_col = size.cols == 0 ? 1 : size.cols;
    window.ws_row = size.rows == 0 ? 1 : size.rows;
    return window;
}

// Follows the shells' convention for a death by signal: SIGKILL, number 9, gives 137.
std::uint32_t exit_code(int status)
{
    if (WIFSIGNALED(status))
        return 128 + static_cast<std::uint32_t>(WTERMSIG(status));
    return static_cast<std::uint32_t>(WEXITSTATUS(status));
}

}  // namespace

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        // The source is left with -1, so its destructor does not close the descriptor that now
        // belongs here.
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

OwnedFd::~OwnedFd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::expected<PtyProcess, PtyStartError> PtyProcess::start(const PtyCommand& command, PtySize size)
{
    PreparedStart prepared = TRY(prepare(command));
    int report_pipe[2];
    if (pipe2(report_pipe, O_CLOEXEC) != 0)
        return std::unexpected(terminal_error(errno));
    OwnedFd report_read(report_pipe[0]);
    OwnedFd report_write(report_pipe[1]);
    winsize window = window_size(size);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &window);
    if (pid < 0)
        return std::unexpected(terminal_error(errno));
    if (pid == 0)
        become_program(prepared, report_write.get());
    OwnedFd owned_master(master);
    // The parent must drop its own write end first; while that is open, the read below would not
    // see the end of the pipe after a successful exec.
    report_write = OwnedFd();
    if (int failure = read_start_report(report_read.get()); failure != 0) {
        int status = 0;
        // The child exits right after its report; waiting for it here leaves no zombie.
        waitpid(pid, &status, 0);
        return std::unexpected(program_error(failure));
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    // Non-blocking mode is what lets read_some answer would_block and write_some answer 0 instead
    // of stalling the caller.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // Through syscall(): glibc 2.36 declares pidfd_open without C linkage for C++.
    OwnedFd exit(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (!exit) {
        // The program is already running but its end could not be watched, so it is killed and
        // collected. errno is saved first, because those calls may overwrite it.
        int failure = errno;
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        return std::unexpected(terminal_error(failure));
    }
    return PtyProcess(pid, std::move(owned_master), std::move(exit));
}

// The caller owns the duplicate and must close it; -1 means failure. Both descriptors share one
// open file, so non-blocking mode applies to the duplicate too.
int PtyProcess::duplicate_master_fd() const { return fcntl(master_.get(), F_DUPFD_CLOEXEC, 0); }

int PtyProcess::duplicate_exit_fd() const { return fcntl(exit_.get(), F_DUPFD_CLOEXEC, 0); }

// `into` must not be empty: a read of no bytes returns 0, which would be taken for the end.
ReadOutcome PtyProcess::read_some(std::span<char> into) const
{
    for (;;) {
        ssize_t got = ::read(master_.get(), into.data(), into.size());
        if (got > 0)
            return {ReadStatus::data, static_cast<std::size_t>(got)};
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return {ReadStatus::would_block};
        // EIO: no process has the terminal open any more.
        return {ReadStatus::ended};
    }
}

// May take fewer bytes than offered, and 0 when the terminal's buffer is full; the caller keeps
// the rest and tries again.
std::expected<std::size_t, std::string> PtyProcess::write_some(std::span<const char> bytes) const
{
    if (bytes.empty())
        return 0;
    for (;;) {
        ssize_t put = ::write(master_.get(), bytes.data(), bytes.size());
        if (put >= 0)
            return static_cast<std::size_t>(put);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return std::unexpected(system_error(errno));
    }
}

// When the size really changes, the kernel sends SIGWINCH to the terminal's foreground group, so
// programs can redraw.
std::expected<void, std::string> PtyProcess::resize(PtySize size) const
{
    winsize window = window_size(size);
    if (ioctl(master_.get(), TIOCSWINSZ, &window) != 0)
        return std::unexpected(system_error(errno));
    return {};
}

std::optional<std::uint32_t> PtyProcess::reap_if_ended()
{
    // Once reaped, the process id may be given to another process, so it must not be waited for
    // again.
    if (reaped_ || pid_ <= 0)
        return std::nullopt;
    int status = 0;
    pid_t got;
    do {
        got = waitpid(pid_, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    // With WNOHANG, 0 means that the child is still running.
    if (got != pid_)
        return std::nullopt;
    reaped_ = true;
    return exit_code(status);
}

std::optional<std::uint32_t> PtyProcess::reap_within(int timeout_ms)
{
    // The poll result is not needed, since reap_if_ended finds out for itself whether the child
    // ended. A negative timeout waits without limit, and a signal starts the full timeout again.
    pollfd ended{exit_.get(), POLLIN, 0};
    int ready;
    do {
        ready = poll(&ended, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    return reap_if_ended();
}

}  // namespace platform
