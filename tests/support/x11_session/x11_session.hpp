#pragma once
// A private X session for tests that work with other programs' windows: Xvfb with a
// window manager (openbox), and child programs whose output lines the test reads.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace x11_session {

// Runs a program to its end; its exit status, or -1.
int run(std::vector<std::string> arguments);

class ChildProcess {
public:
    // Started with its standard output read line by line; standard error is dropped.
    explicit ChildProcess(std::vector<std::string> arguments);
    ~ChildProcess();  // ends it (SIGTERM) and waits
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void stop();
    // The first line (from now on, lines read earlier included) that `matches`.
    std::optional<std::string> wait_for_line(const std::function<bool(const std::string&)>& matches,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::vector<std::string> lines();

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

struct SessionPrograms {
    std::string server = "/usr/bin/Xvfb";
    std::string window_manager = "/usr/bin/openbox";
    // How long each may take to come up: long, as a loaded machine can be slow.
    std::chrono::milliseconds start_limit = std::chrono::seconds(60);
};

// Xvfb on a free display with openbox managing it; DISPLAY is set for the process.
class XSession {
public:
    explicit XSession(SessionPrograms programs = {});
    ~XSession();
    // Both programs are there: only their absence is a reason to skip a test.
    bool installed() const { return installed_; }
    // Both came up.
    bool ready() const { return ready_; }
    // Why an installed session is not ready.
    const std::string& failure() const { return failure_; }
    const std::string& display() const { return display_; }

private:
    bool start(const SessionPrograms& programs);
    // The display number the server writes once it accepts connections; empty if it never does.
    std::string start_server(const SessionPrograms& programs);

    pid_t server_ = -1;
    std::unique_ptr<ChildProcess> window_manager_;
    std::string display_;
    bool installed_ = false;
    bool ready_ = false;
    std::string failure_;
};

// The entry probe's path (built with the tests).
std::string entry_probe_path();

// An entry probe whose window is up (window 0 when it never came up).
class EntryProbe {
public:
    explicit EntryProbe(std::vector<std::string> arguments = {});
    // The entry's text as last reported.
    std::string text();
    // The entry reports this text within the time-out.
    bool shows(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    std::unique_ptr<ChildProcess> process;
    std::uint64_t window = 0;
};

// Polls `condition` every 10 ms until it holds or `timeout` passes; its last answer.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace x11_session
