/*
 * Keeps frames and a close code under one mutex, filled from other threads and drained by a
 * coroutine that should run on the socket's strand. Producers change that state first and then
 * post a timer cancel to the strand. The writer takes the whole queue in one swap, and sleeps on
 * the timer when it finds neither frames nor a code.
 */
#include "server/net/outbox.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket.hpp>

namespace server_net {
namespace {

namespace asio = boost::asio;
constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::uint16_t too_slow_code = 1008;

}  // namespace

Outbox::Outbox(asio::any_io_executor strand, Bound bound)
    : strand_(std::move(strand))
    , signal_(strand_)
    , bound_(bound)
{
}

void Outbox::wake()
{
    // Posted rather than called, so the cancel cannot fall between the writer's check for work and
    // its wait: both run on the strand without a break. The captured pointer keeps the timer alive
    // until then.
    asio::post(strand_, [self = shared_from_this()] { self->signal_.cancel(); });
}

void Outbox::push(std::string frame)
{
    {
        std::lock_guard lock(mutex_);
        if (close_code_)
            return;
        // With a bound of 10 bytes and 7 waiting, a 3-byte frame fits and a 4-byte one sets the
        // code and is dropped.
        if (queue_.size() >= bound_.frames || queued_bytes_ + frame.size() > bound_.bytes) {
            close_code_ = too_slow_code;
        } else {
            queued_bytes_ += frame.size();
            queue_.push_back(std::move(frame));
        }
    }
    wake();
}

void Outbox::close(std::uint16_t code)
{
    {
        std::lock_guard lock(mutex_);
        close_code_ = close_code_.value_or(code);
    }
    wake();
}

asio::awaitable<void> Outbox::write_to(WebSocket& socket, bool binary)
{
    for (;;) {
        std::deque<std::string> batch;
        std::optional<std::uint16_t> close_code;
        {
            std::lock_guard lock(mutex_);
            batch.swap(queue_);
            // Frames being written no longer count towards the bound.
            queued_bytes_ = 0;
            close_code = close_code_;
        }
        if (batch.empty() && !close_code) {
            signal_.expires_at(asio::steady_timer::time_point::max());
            co_await signal_.async_wait(as_tuple);
            continue;
        }
        // What was queued before a close goes first (a refusal's reason, say), except to
        // a socket that fell behind: it reads everything again once it reconnects.
        if (close_code == too_slow_code)
            batch.clear();
        for (const std::string& frame : batch) {
            socket.binary(binary);
            auto [error, written] = co_await socket.async_write(asio::buffer(frame), as_tuple);
            if (error)
                co_return;
        }
        if (close_code) {
            const boost::beast::websocket::close_reason reason(*close_code);
            co_await socket.async_close(reason, as_tuple);
            co_return;
        }
    }
}

}  // namespace server_net
