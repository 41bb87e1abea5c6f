/*
 * Passes frames and state changes to a coroutine that waits on a strand. Callers change the state
 * under the mutex, then wake() cancels the timer the coroutine sleeps on, and the coroutine checks
 * the state again. The timer is not locked, so the waits have to run on the strand.
 */
#include "note_collab/mailbox.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace note_collab {

namespace asio = boost::asio;

FrameMailbox::FrameMailbox(Strand strand)
    : strand_(strand)
    , timer_(strand)
{
}

bool FrameMailbox::push_frame(std::string bytes)
{
    {
        std::lock_guard lock(mutex_);
        // Closing refuses new frames; those already queued are still handed out.
        if (closed_)
            return false;
        frames_.push_back(std::move(bytes));
    }
    wake();
    return true;
}

void FrameMailbox::request_stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake();
}

void FrameMailbox::close_sending()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    wake();
}

void FrameMailbox::reader_started()
{
    // Must come before next_while_connected, which reports reader_ended at once while this flag is
    // down.
    std::lock_guard lock(mutex_);
    reader_running_ = true;
}

void FrameMailbox::reader_ended()
{
    {
        std::lock_guard lock(mutex_);
        reader_running_ = false;
    }
    wake();
}

void FrameMailbox::wake()
{
    // Posted, so the cancel cannot slip in between a check and the sleep that follows it on the
    // strand. The captured pointer keeps the mailbox alive until then.
    asio::post(strand_, [self = shared_from_this()] { self->timer_.cancel(); });
}

// `ready` runs under the mutex and may take data out. It is tested before the deadline, so a state
// already set wins over a timeout.
template <class Ready>
asio::awaitable<bool> FrameMailbox::wait_until(Ready&& ready,
                                               std::optional<std::chrono::steady_clock::time_point> deadline)
{
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (ready())
                co_return true;
        }
        if (deadline && std::chrono::steady_clock::now() >= *deadline)
            co_return false;
        // Without a deadline only a cancel ends the sleep; as_tuple returns that as a value
        // instead of throwing.
        timer_.expires_at(deadline.value_or(std::chrono::steady_clock::time_point::max()));
        (void)co_await timer_.async_wait(asio::as_tuple(asio::use_awaitable));
    }
}

asio::awaitable<FrameMailbox::Event> FrameMailbox::next_while_connected()
{
    Event event{Wake::timeout, {}};
    // The order is the priority: a stop or a lost reader leaves queued frames untouched, while a
    // closed queue is drained first. Two frames and a close give frame, frame, queue_closed.
    co_await wait_until(
        [&] {
            if (stop_)
                event.wake = Wake::stop;
            else if (!reader_running_)
                event.wake = Wake::reader_ended;
            else if (!frames_.empty()) {
                event.wake = Wake::frame;
                event.frame = std::move(frames_.front());
                frames_.pop_front();
            } else if (closed_)
                event.wake = Wake::queue_closed;
            else
                return false;
            return true;
        },
        std::nullopt);
    co_return event;
}

asio::awaitable<FrameMailbox::Wake> FrameMailbox::wait_stop_or(std::chrono::steady_clock::duration delay)
{
    // The deadline is fixed once, so unrelated wakes do not lengthen the delay.
    bool stopped = co_await wait_until([&] { return stop_; }, std::chrono::steady_clock::now() + delay);
    co_return stopped ? Wake::stop : Wake::timeout;
}

asio::awaitable<void> FrameMailbox::wait_reader_ended()
{
    co_await wait_until([&] { return !reader_running_; }, std::nullopt);
}

}  // namespace note_collab
