/*
 * Starts programs through posix_spawnp and watches them by polling. A session first brings up the
 * X server, which reports its display number through a pipe, then sets DISPLAY and starts the
 * window manager, waiting until that shows on the root window. Each ChildProcess has a reader
 * thread that splits the child's output into lines under a mutex, and the waiting calls search
 * those lines again until a deadline. EntryProbe sits on top, reading the window id and the
 * entry's text out of such lines.
 */
#include "x11_session/x11_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace x11_session {
namespace {

using namespace std::chrono_literals;

pid_t spawn(std::vector<std::string> arguments, const posix_spawn_file_actions_t* actions)
{
    // The pointers reach into `arguments`, held by value here, so they stay valid through the
    // spawn; argv has to end in a null.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// The window manager has announced itself on the root window.
bool window_manager_running()
{
    // Connects to whatever DISPLAY names, so the variable must be set before this is polled.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool running = false;
    if (!xcb_connection_has_error(connection)) {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        auto* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        if (atom && atom->atom != XCB_ATOM_NONE) {
            auto* property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            // One 32-bit window id is 4 bytes; a property not set yet has length 0.
            running = property && xcb_get_property_value_length(property) == 4;
            std::free(property);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return running;
}

// Waits for input (or the writer's end) until the deadline.
bool wait_readable(pollfd& fd, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // Rounded up: with 0.4 ms left it polls for 1 ms instead of giving up early. An
        // interrupted poll comes round again with only the time still left.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        int ready = poll(&fd, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

}  // namespace

int run(std::vector<std::string> arguments)
{
    pid_t pid = spawn(std::move(arguments), nullptr);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    // Exit status 3 gives 3; a program ended by a signal gives -1, as one that never started does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Asked before the clock is read, so even a zero time-out tries the condition once.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

std::string entry_probe_path() { return ZINTRA_ENTRY_PROBE; }

ChildProcess::ChildProcess(std::vector<std::string> arguments)
{
    int fds[2];
    // Close-on-exec keeps both ends out of other children, where a stray write end would hold off
    // the end of input; the copy made on descriptor 1 stays open in this child.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (!getenv("ZINTRA_TEST_CHILD_STDERR"))
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_ = spawn(std::move(arguments), &actions);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's own write end open, the reader would never see the output end.
    close(fds[1]);
    output_ = fds[0];
    // Only a newline stores a line, so unfinished text at the end of the output is dropped.
    reader_ = std::thread([this] {
        std::string line;
        char c;
        while (read(output_, &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(line));
            line.clear();
        }
    });
}

ChildProcess::~ChildProcess()
{
    // Order matters: the reader blocks in read until the write end closes, so the child is ended
    // before the join, and the descriptor is closed only once nobody reads it.
    stop();
    if (reader_.joinable())
        reader_.join();
    if (output_ >= 0)
        close(output_);
}

void ChildProcess::stop()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    // Makes a second stop, such as the destructor's, do nothing instead of signalling a pid that
    // may have been reused.
    pid_ = -1;
}

std::optional<std::string> ChildProcess::wait_for_line(const std::function<bool(const std::string&)>& matches,
                                                       std::chrono::milliseconds timeout)
{
    std::optional<std::string> found;
    eventually(
        [&] {
            // `matches` runs with the mutex held, so it must not call lines() on the same process.
            std::lock_guard lock(mutex_);
            for (const auto& line : lines_)
                if (matches(line)) {
                    found = line;
                    return true;
                }
            return false;
        },
        timeout);
    return found;
}

std::vector<std::string> ChildProcess::lines()
{
    std::lock_guard lock(mutex_);
    return lines_;
}

XSession::XSession(SessionPrograms programs)
{
    installed_ = access(programs.server.c_str(), X_OK) == 0 && access(programs.window_manager.c_str(), X_OK) == 0;
    if (installed_)
        ready_ = start(programs);
}

bool XSession::start(const SessionPrograms& programs)
{
    auto number = start_server(programs);
    if (number.empty()) {
        failure_ = programs.server + " did not come up";
        return false;
    }
    display_ = ":" + number;
    // Set before the window manager is spawned, since it inherits this environment.
    setenv("DISPLAY", display_.c_str(), 1);
    window_manager_ = std::make_unique<ChildProcess>(std::vector<std::string>{programs.window_manager, "--sm-disable"});
    if (!window_manager_->started() || !eventually(window_manager_running, programs.start_limit)) {
        failure_ = programs.window_manager + " did not come up on " + display_;
        return false;
    }
    return true;
}

std::string XSession::start_server(const SessionPrograms& programs)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 3 is the one named after -displayfd below.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    server_ = spawn({programs.server, "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"},
                    &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + programs.start_limit;
    pollfd output{fds[0], POLLIN, 0};
    char c = 0;
    while (server_ > 0 && wait_readable(output, deadline) && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    // "99" and a newline give "99"; digits cut short by the deadline or the server's exit count as
    // no answer.
    return c == '\n' ? number : std::string();
}

XSession::~XSession()
{
    // The window manager goes first, while the server it is connected to still runs.
    window_manager_.reset();
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
}

EntryProbe::EntryProbe(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), entry_probe_path());
    process = std::make_unique<ChildProcess>(std::move(arguments));
    // The id follows the 7 characters of "window ", so "window 42" gives 42; without such a line
    // `window` stays 0.
    if (auto line = process->wait_for_line([](const std::string& l) { return l.starts_with("window "); }))
        std::from_chars(line->data() + 7, line->data() + line->size(), window);
}

std::string EntryProbe::text()
{
    std::string last;
    // Runs through all lines so that the latest report wins; "text " alone gives an empty string.
    for (const auto& line : process->lines())
        if (line.starts_with("text "))
            last = line.substr(5);
    return last;
}

bool EntryProbe::shows(const std::string& text, std::chrono::milliseconds timeout)
{
    // Compares whole lines, earlier ones included, so a text the entry has since replaced still
    // matches.
    return process->wait_for_line([&](const std::string& l) { return l == "text " + text; }, timeout).has_value();
}

}  // namespace x11_session
