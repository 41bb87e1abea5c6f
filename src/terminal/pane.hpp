#pragma once
// One open terminal pane: its shell on a pty, and the pane's I/O as tasks on the
// process's runtime, all on one strand. Output is read as it arrives and sent to the
// page as one "output" event at most every batch interval. A pane holds at most
// `output_bound` bytes not yet sent; at the bound its pty is not read until that
// batch has gone, so a flood of output slows the program that makes it instead of
// losing any of it. Keystrokes wait in a queue, in the order they came, until the
// pty takes them; a shell that reads nothing lets at most `input_bound` bytes
// wait, and more input is refused until it reads. The page may hold the output back while it is still drawing what it
// has; the pty is then not read, so the program waits as it would on a slow terminal.
// When the shell ends by itself, what it wrote last is sent, then
// "exit" with its status, and the pane leaves the registry. A pane's events go only
// to the window whose page opened it: the other pages share its web process, and a
// flood of output evaluated in every one of them would slow the one drawing it.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include "io_runtime/io_runtime.hpp"
#include "platform/desktop/bridge.hpp"
#include "platform/pty/pty_process.hpp"
#include "terminal/activity.hpp"

namespace terminal {

inline constexpr std::size_t output_bound = 524288;
inline constexpr std::size_t input_bound = 4 * 1024 * 1024;

class Pane : public std::enable_shared_from_this<Pane> {
public:
    // Takes the pane out of the registry when it is still there, and says whether
    // it did: only then does the pane's end reach the page.
    using TakeIfOpen = std::function<bool(const Pane&)>;

    // The error is the system's words when the runtime cannot watch the pty.
    static std::expected<std::shared_ptr<Pane>, std::string> make(std::string pane_id, platform::PtyProcess pty,
                                                                  io_runtime::IoRuntime& runtime,
                                                                  platform::EventSink& events, std::string window,
                                                                  std::chrono::milliseconds batch);
    Pane(std::string pane_id, platform::PtyProcess pty, io_runtime::IoRuntime& runtime, platform::EventSink& events,
         std::string window, std::chrono::milliseconds batch, int master_fd, int exit_fd);

    void start(TakeIfOpen take_if_open);

    const std::string& id() const { return id_; }
    pid_t shell_pid() const { return pty_.pid(); }

    // Queues the bytes for the pty; any thread. Refused, with nothing queued,
    // when the queue would pass `input_bound`.
    std::expected<void, std::string> write(std::string_view bytes);
    std::expected<void, std::string> resize(platform::PtySize size) const;
    // Stops reading the pty, or reads it again; any thread.
    void hold_output(bool held);

    // The pane was closed: what it gathered is dropped, nothing more of it reaches
    // the page, and its I/O stops. Any thread; the caller then ends the shell.
    void close();
    // For whoever took the pane out of the registry.
    platform::PtyProcess& shell() { return pty_; }
    // Sends one event of this pane to the page that opened it; any thread.
    void emit(std::string payload);

    PaneActivity activity;  // guarded by the registry's lock

private:
    static boost::asio::awaitable<void> read_output(std::shared_ptr<Pane> self);
    static boost::asio::awaitable<void> send_after_batch(std::shared_ptr<Pane> self);
    static boost::asio::awaitable<void> write_input(std::shared_ptr<Pane> self);
    static boost::asio::awaitable<void> watch_end(std::shared_ptr<Pane> self, TakeIfOpen take_if_open);

    // Reads what the pty holds now, up to the bound when `bounded`. False once the
    // output has ended.
    bool gather(bool bounded);
    void send_output();
    void stop_io();

    const std::string id_;
    platform::PtyProcess pty_;
    platform::EventSink& events_;
    const std::string window_;  // the label of the window whose page opened the pane
    io_runtime::IoRuntime& runtime_;
    const std::chrono::milliseconds batch_;
    std::atomic<bool> closed_{false};

    std::mutex input_mutex_;
    std::string input_;
    std::string input_failure_;  // the system's words, once a write failed

    // On the strand only.
    io_runtime::Strand strand_;
    boost::asio::posix::stream_descriptor master_;
    boost::asio::posix::stream_descriptor exit_;
    boost::asio::steady_timer batch_timer_;
    boost::asio::steady_timer room_;  // woken when the gathered output has gone
    std::string output_;
    bool batch_due_ = false;
    bool writing_ = false;
    bool finished_ = false;
    bool output_held_ = false;
};

}  // namespace terminal
