#pragma once
// What reaches one note's session task from outside its strand: the frames
// the editor sends (an unbounded first-in first-out queue), the stop signal,
// the closing of the queue, and the end of the task's own socket reader.
//
// The task waits on all of them at once. A notifier changes the state under
// the lock and then posts a wake-up to the task's strand; since the task
// checks the state and starts its wait in one step on that strand, a
// wake-up can never fall between the check and the wait.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace note_collab {

using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

class FrameMailbox : public std::enable_shared_from_this<FrameMailbox> {
public:
    explicit FrameMailbox(Strand strand);

    // --- any thread -----------------------------------------------------
    // false once the queue is closed: the frame is dropped.
    bool push_frame(std::string bytes);
    // The stop signal; once given it stays given.
    void request_stop();
    // The sending end is gone: the task ends once the queue is empty.
    void close_sending();

    // --- the task's strand ------------------------------------------------
    enum class Wake { stop, frame, queue_closed, reader_ended, timeout };
    struct Event {
        Wake wake;
        std::string frame;
    };
    // While connected: the next of stop, outgoing frame, closed queue, ended reader.
    boost::asio::awaitable<Event> next_while_connected();
    // While backing off: stop, or the delay has passed.
    boost::asio::awaitable<Wake> wait_stop_or(std::chrono::steady_clock::duration delay);
    // After the socket was shut: until the reader has ended.
    boost::asio::awaitable<void> wait_reader_ended();

    // The reader calls these (on the strand).
    void reader_started();
    void reader_ended();

    const Strand& strand() const { return strand_; }

private:
    void wake();
    template <class Ready>
    boost::asio::awaitable<bool> wait_until(Ready&& ready,
                                            std::optional<std::chrono::steady_clock::time_point> deadline);

    Strand strand_;
    boost::asio::steady_timer timer_;  // used only on the strand
    std::mutex mutex_;
    std::deque<std::string> frames_;
    bool stop_ = false;
    bool closed_ = false;
    bool reader_running_ = false;
};

}  // namespace note_collab
