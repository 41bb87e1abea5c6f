#include "server/hub/hub.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>

namespace server_hub {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using namespace asio::experimental::awaitable_operators;
constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t queue_bound = 256;
constexpr std::uint16_t too_slow_code = 1008;

}  // namespace

struct Hub::Member {
    Member(asio::any_io_executor strand_in, std::string user, std::string session)
        : strand(std::move(strand_in))
        , signal(strand)
        , user_id(std::move(user))
        , session_id(std::move(session))
    {
    }

    asio::any_io_executor strand;  // the socket's own
    asio::steady_timer signal;  // touched only on `strand`; cancelled when there is something to do
    const std::string user_id;
    const std::string session_id;

    std::mutex mutex;
    std::deque<std::string> queue;
    std::optional<std::uint16_t> close_code;
};

namespace {

void wake(const std::shared_ptr<Hub::Member>& member)
{
    asio::post(member->strand, [member] { member->signal.cancel(); });
}

}  // namespace

server_net::SocketSession Hub::session(std::string user_id, std::string session_id)
{
    return [this, user_id = std::move(user_id),
            session_id = std::move(session_id)](server_net::WebSocket& socket) -> asio::awaitable<void> {
        websocket::stream_base::timeout timeout{std::chrono::seconds(30), std::chrono::seconds(50), true};
        socket.set_option(timeout);
        asio::any_io_executor strand = co_await asio::this_coro::executor;
        auto member = std::make_shared<Member>(strand, user_id, session_id);
        {
            std::lock_guard lock(mutex_);
            members_.emplace(user_id, member);
        }
        // However the session ends, its socket leaves the hub, also when the runtime
        // stops and releases the session without resuming it.
        struct Leave {
            Hub& hub;
            const std::shared_ptr<Member>& member;
            ~Leave()
            {
                std::lock_guard lock(hub.mutex_);
                for (auto [at, end] = hub.members_.equal_range(member->user_id); at != end; ++at)
                    if (at->second == member) {
                        hub.members_.erase(at);
                        break;
                    }
            }
        } leave{*this, member};
        auto read_until_closed = [&socket]() -> asio::awaitable<void> {
            boost::beast::flat_buffer buffer;
            for (;;) {
                auto [error, read] = co_await socket.async_read(buffer, as_tuple);
                if (error)
                    co_return;
                buffer.clear();  // the client only answers pings; what else it sends is not read
            }
        };
        auto write_notices = [&socket, member]() -> asio::awaitable<void> {
            for (;;) {
                std::deque<std::string> batch;
                std::optional<std::uint16_t> close_code;
                {
                    std::lock_guard lock(member->mutex);
                    batch.swap(member->queue);
                    close_code = member->close_code;
                }
                if (close_code) {
                    const websocket::close_reason reason(*close_code);
                    co_await socket.async_close(reason, as_tuple);
                    co_return;
                }
                if (batch.empty()) {
                    member->signal.expires_at(asio::steady_timer::time_point::max());
                    co_await member->signal.async_wait(as_tuple);
                    continue;
                }
                for (const std::string& text : batch) {
                    socket.text(true);
                    auto [error, written] = co_await socket.async_write(asio::buffer(text), as_tuple);
                    if (error)
                        co_return;
                }
            }
        };
        auto reading = read_until_closed();
        auto writing = write_notices();
        co_await (std::move(reading) || std::move(writing));
    };
}

void Hub::publish(const std::string& user_id, const std::string& text)
{
    std::lock_guard lock(mutex_);
    for (auto [at, end] = members_.equal_range(user_id); at != end; ++at) {
        const auto& member = at->second;
        {
            std::lock_guard member_lock(member->mutex);
            if (member->queue.size() >= queue_bound)
                member->close_code = member->close_code.value_or(too_slow_code);
            else
                member->queue.push_back(text);
        }
        wake(member);
    }
}

void Hub::close_where(std::uint16_t code, const std::function<bool(const Member&)>& which)
{
    std::lock_guard lock(mutex_);
    for (auto& [user_id, member] : members_) {
        if (!which(*member))
            continue;
        {
            std::lock_guard member_lock(member->mutex);
            member->close_code = code;
        }
        wake(member);
    }
}

void Hub::revoke(const std::string& session_id)
{
    close_where(4001, [&](const Member& member) { return member.session_id == session_id; });
}

void Hub::shut_down()
{
    close_where(1012, [](const Member&) { return true; });
}

std::size_t Hub::open_sockets() const
{
    std::lock_guard lock(mutex_);
    return members_.size();
}

}  // namespace server_hub
