#pragma once
// The frames waiting for one WebSocket: fed from any thread, written in order
// by the socket's own writer, within a bound, so that a socket that falls this
// far behind is closed (1008; its client reconnects and reads again) rather
// than holding the server's memory.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "server/net/listener.hpp"

namespace server_net {

class Outbox : public std::enable_shared_from_this<Outbox> {
public:
    struct Bound {
        std::size_t frames = std::numeric_limits<std::size_t>::max();
        std::size_t bytes = std::numeric_limits<std::size_t>::max();
    };

    // `strand` is the socket's own executor.
    Outbox(boost::asio::any_io_executor strand, Bound bound);

    void push(std::string frame);
    // Closes the socket with `code` once what is queued before it is written; the first code stands.
    void close(std::uint16_t code);

    // Writes the frames, as binary or text messages, until closed or the socket fails.
    boost::asio::awaitable<void> write_to(WebSocket& socket, bool binary);

private:
    void wake();

    boost::asio::any_io_executor strand_;
    boost::asio::steady_timer signal_;  // touched only on `strand_`; cancelled when there is something to do
    const Bound bound_;
    std::mutex mutex_;
    std::deque<std::string> queue_;
    std::size_t queued_bytes_ = 0;
    std::optional<std::uint16_t> close_code_;
};

}  // namespace server_net
