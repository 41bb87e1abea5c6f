/*
 * Runs one pane's input and output as coroutines on a single strand. Output goes from the pty into
 * a buffer that a timed batch task sends to the page; input goes from a locked queue to a writer
 * task started on demand. The end watcher drains the pty, reports the exit if the pane was still
 * registered, and stops the rest. Calls from other threads post their changes to the strand's
 * state instead of making them directly. Each task holds a shared pointer to the pane, so the pane
 * must be owned by one before it is started.
 */
#include "terminal/pane.hpp"

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <tuple>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "platform/pty/process_table.hpp"
#include "records/events.hpp"
#include "json/write.hpp"

namespace terminal {
namespace {

using boost::asio::awaitable;
using Descriptor = boost::asio::posix::stream_descriptor;
// Waits complete with an error code instead of throwing, so a cancelled wait is an ordinary result
// for the code after it.
constexpr auto no_throw = boost::asio::as_tuple(boost::asio::use_awaitable);

// A read of this much at most, so that one wake-up takes what a fast program wrote.
constexpr std::size_t read_chunk = 65536;

std::string terminal_event(records::TerminalEvent event) { return json::write_text(event); }

}  // namespace

std::expected<std::shared_ptr<Pane>, std::string> Pane::make(std::string pane_id, platform::PtyProcess pty,
                                                             io_runtime::IoRuntime& runtime,
                                                             platform::EventSink& events, std::string window,
                                                             std::chrono::milliseconds batch)
{
    // The stream descriptors close what they are given, so they get duplicates and the pty keeps
    // its own.
    platform::OwnedFd master(pty.duplicate_master_fd());
    platform::OwnedFd exit(pty.duplicate_exit_fd());
    if (!master || !exit) {
        std::string failure = std::strerror(errno);
        // The shell already runs but no pane will own it, so it is killed and reaped here.
        platform::signal_session(pty.pid(), SIGKILL);
        pty.reap_within(-1);
        return std::unexpected(failure);
    }
    return std::make_shared<Pane>(std::move(pane_id), std::move(pty), runtime, events, std::move(window), batch,
                                  master.release(), exit.release());
}

Pane::Pane(std::string pane_id, platform::PtyProcess pty, io_runtime::IoRuntime& runtime, platform::EventSink& events,
           std::string window, std::chrono::milliseconds batch, int master_fd, int exit_fd)
    : id_(std::move(pane_id))
    , pty_(std::move(pty))
    , events_(events)
    , window_(std::move(window))
    , runtime_(runtime)
    , batch_(batch)
    , strand_(runtime.new_strand())
    , master_(strand_, master_fd)
    , exit_(strand_, exit_fd)
    , batch_timer_(strand_)
    , room_(strand_)
{
}

void Pane::start(TakeIfOpen take_if_open)
{
    runtime_.spawn("terminal output", strand_, read_output(shared_from_this()));
    runtime_.spawn("terminal end", strand_, watch_end(shared_from_this(), std::move(take_if_open)));
}

std::expected<void, std::string> Pane::write(std::string_view bytes)
{
    {
        std::lock_guard lock(input_mutex_);
        if (!input_failure_.empty())
            return std::unexpected(input_failure_);
        // Subtracting cannot wrap, because the queue never exceeds the bound. With 3 MiB waiting,
        // 1 MiB more is accepted, and one byte beyond that has the whole write refused.
        if (bytes.size() > input_bound - input_.size())
            return std::unexpected(
                fmt::format("the shell has not read the {} MiB it was sent before", input_bound / (1024 * 1024)));
        input_.append(bytes);
    }
    // Checking and setting the flag on the strand keeps a single writer, and so the order of the
    // bytes. A writer that finds the queue empty clears the flag without suspending, so bytes
    // appended just after that still get a new writer from this handler.
    boost::asio::post(strand_, [self = shared_from_this()] {
        if (!self->writing_ && !self->finished_) {
            self->writing_ = true;
            self->runtime_.spawn("terminal input", self->strand_, write_input(self));
        }
    });
    return {};
}

std::expected<void, std::string> Pane::resize(platform::PtySize size) const { return pty_.resize(size); }

void Pane::hold_output(bool held)
{
    boost::asio::post(strand_, [self = shared_from_this(), held] {
        self->output_held_ = held;
        if (!held)
            self->room_.cancel();
    });
}

void Pane::close()
{
    // Set at once on the calling thread, so a task that reaches its check before stop_io has run
    // already sends nothing.
    closed_ = true;
    boost::asio::post(strand_, [self = shared_from_this()] { self->stop_io(); });
}

void Pane::stop_io()
{
    // Cancelling only wakes the waits. This flag is what makes the reader leave its loop, since it
    // ignores the result of its wait for room.
    finished_ = true;
    output_.clear();
    boost::system::error_code ignored;
    master_.cancel(ignored);
    exit_.cancel(ignored);
    batch_timer_.cancel();
    room_.cancel();
}

bool Pane::gather(bool bounded)
{
    for (;;) {
        // With 500000 bytes gathered, a bounded read has room for 24288 more. No room returns
        // true, because the output has not ended. An unbounded read may take the buffer past the
        // bound.
        std::size_t room = bounded ? output_bound - std::min(output_.size(), output_bound) : read_chunk;
        if (room == 0)
            return true;
        std::size_t before = output_.size();
        // The buffer is grown to be read into directly, then cut back to what arrived, even if
        // that is nothing.
        output_.resize(before + std::min(room, read_chunk));
        platform::ReadOutcome read = pty_.read_some({output_.data() + before, output_.size() - before});
        output_.resize(before + read.bytes);
        if (read.status == platform::ReadStatus::would_block)
            return true;
        if (read.status == platform::ReadStatus::ended)
            return false;
    }
}

awaitable<void> Pane::read_output(std::shared_ptr<Pane> self)
{
    while (!self->finished_) {
        if (self->output_.size() >= output_bound || self->output_held_) {
            // A time that never comes makes the timer a signal that only a cancel gives. The loop
            // then tests both conditions again, since a batch may have gone while the page still
            // holds the output.
            self->room_.expires_at(boost::asio::steady_timer::time_point::max());
            co_await self->room_.async_wait(no_throw);
            continue;
        }
        auto [error] = co_await self->master_.async_wait(Descriptor::wait_read, no_throw);
        if (error || self->finished_)
            co_return;
        bool open = self->gather(true);
        // Only the first gathered bytes start a batch; later ones join it until it goes.
        if (!self->output_.empty() && !self->batch_due_) {
            self->batch_due_ = true;
            self->runtime_.spawn("terminal batch", self->strand_, send_after_batch(self));
        }
        if (!open)
            co_return;  // the end is the end watcher's to handle
    }
}

awaitable<void> Pane::send_after_batch(std::shared_ptr<Pane> self)
{
    self->batch_timer_.expires_after(self->batch_);
    co_await self->batch_timer_.async_wait(no_throw);
    self->batch_due_ = false;
    if (self->finished_)
        co_return;
    self->send_output();
    self->room_.cancel();
}

void Pane::send_output()
{
    if (output_.empty() || closed_)
        return;
    records::TerminalEvent event{.paneId = id_, .kind = records::TerminalEventKind::output};
    // The exchange empties the buffer before the emit, so a batch whose emit fails is dropped and
    // not sent again.
    platform::BytesEvent output{std::string(records::event_names::terminal), json::Text{terminal_event(event)}, "data",
                                std::exchange(output_, {})};
    try {
        events_.emit_bytes(std::move(output), window_);
    } catch (...) {
        // A pane carries on whether or not the page heard of it.
    }
}

void Pane::emit(std::string payload)
{
    platform::Reply reply(json::Text{std::move(payload)});
    // The page's text is made here rather than on the main thread.
    reply.prepare_for_page();
    try {
        events_.emit(std::string(records::event_names::terminal), std::move(reply), window_);
    } catch (...) {
        // A pane carries on whether or not the page heard of it.
    }
}

awaitable<void> Pane::write_input(std::shared_ptr<Pane> self)
{
    for (;;) {
        std::string failure;
        bool more = false;
        {
            // One lock covers the write and the erase, so the bytes erased are the ones the pty
            // took. If it takes 4 of 10, the other 6 wait until it is writable. A failure drops
            // the queue and is kept, so later writes are refused with it.
            std::lock_guard lock(self->input_mutex_);
            auto written = self->pty_.write_some(self->input_);
            if (!written) {
                self->input_failure_ = written.error();
                self->input_.clear();
            } else {
                self->input_.erase(0, *written);
                more = !self->input_.empty();
            }
        }
        if (!more || self->finished_)
            break;
        auto [error] = co_await self->master_.async_wait(Descriptor::wait_write, no_throw);
        if (error)
            break;
    }
    self->writing_ = false;
}

awaitable<void> Pane::watch_end(std::shared_ptr<Pane> self, TakeIfOpen take_if_open)
{
    auto [error] = co_await self->exit_.async_wait(Descriptor::wait_read, no_throw);
    if (error || self->closed_)
        co_return;
    // Unbounded, so the last output is gathered even when the buffer is full or the page holds the
    // output back.
    self->gather(false);
    // If a close took the pane out of the registry first, no event is sent from here.
    bool taken = take_if_open(*self);
    if (taken) {
        self->send_output();
        records::TerminalEvent ended{.paneId = self->id_, .kind = records::TerminalEventKind::exit};
        ended.code = self->pty_.reap_if_ended();
        self->emit(terminal_event(std::move(ended)));
        // What the shell left running loses its terminal, as when a terminal closes.
        platform::signal_session(self->pty_.pid(), SIGHUP);
    }
    self->stop_io();
}

}  // namespace terminal
