/*
 * Keeps the open WebSocket sessions in a multimap by user and delivers texts to them. session
 * returns a coroutine that registers a Member, then reads and writes until either side ends, and a
 * scope guard removes the entry. Other threads never touch the socket through the hub: publish,
 * revoke and shut_down only use the member's outbox, under the one mutex that guards the map.
 */
#include "server/hub/hub.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include "server/net/outbox.hpp"

namespace server_hub {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using namespace asio::experimental::awaitable_operators;
// Hands a failed read back as an error code in a tuple instead of throwing.
constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t queue_bound = 256;

}  // namespace

// One open socket. The ids are const, so other callers can compare them without racing a change.
struct Hub::Member {
    Member(asio::any_io_executor strand, std::string user, std::string session)
        : outbox(
              std::make_shared<server_net::Outbox>(std::move(strand), server_net::Outbox::Bound{.frames = queue_bound}))
        , user_id(std::move(user))
        , session_id(std::move(session))
    {
    }

    std::shared_ptr<server_net::Outbox> outbox;
    const std::string user_id;
    const std::string session_id;
};

// The returned function holds `this`, so the hub must outlive every session it started.
server_net::SocketSession Hub::session(std::string user_id, std::string session_id)
{
    return [this, user_id = std::move(user_id),
            session_id = std::move(session_id)](server_net::WebSocket& socket) -> asio::awaitable<void> {
        // The values are the handshake limit, the idle limit and keep-alive pings. Beast pings
        // after half the idle limit, which is 25 of the 50 seconds.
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
            // A reference is enough because `leave` is declared after `member` and so is destroyed
            // before it.
            const std::shared_ptr<Member>& member;
            ~Leave()
            {
                std::lock_guard lock(hub.mutex_);
                // A user may have several sockets under one key, so the entry is found by pointer;
                // erasing by key would drop the user's other sockets too.
                for (auto [at, end] = hub.members_.equal_range(member->user_id); at != end; ++at)
                    if (at->second == member) {
                        hub.members_.erase(at);
                        break;
                    }
            }
        } leave{*this, member};
        // The lambda has a name so that its captured socket reference lives as long as the
        // coroutine made from it.
        auto read_until_closed = [&socket]() -> asio::awaitable<void> {
            boost::beast::flat_buffer buffer;
            for (;;) {
                auto [error, read] = co_await socket.async_read(buffer, as_tuple);
                if (error)
                    co_return;
                buffer.clear();  // the client only answers pings; what else it sends is not read
            }
        };
        auto reading = read_until_closed();
        auto writing = member->outbox->write_to(socket, false);
        // Whichever side finishes first cancels the other, so a closed socket also ends the
        // writer.
        co_await (std::move(reading) || std::move(writing));
    };
}

void Hub::publish(const std::string& user_id, const std::string& text)
{
    std::lock_guard lock(mutex_);
    for (auto [at, end] = members_.equal_range(user_id); at != end; ++at)
        at->second->outbox->push(text);
}

// `which` runs with the mutex held, so it must not call back into the hub. Entries stay in the map
// here; each session removes its own when it ends.
void Hub::close_where(std::uint16_t code, const std::function<bool(const Member&)>& which)
{
    std::lock_guard lock(mutex_);
    for (auto& [user_id, member] : members_) {
        if (which(*member))
            member->outbox->close(code);
    }
}

// The map is keyed by user and not by session, so this looks at every open socket.
void Hub::revoke(const std::string& session_id)
{
    close_where(4001, [&](const Member& member) { return member.session_id == session_id; });
}

void Hub::shut_down()
{
    close_where(1012, [](const Member&) { return true; });
}

// Counts sockets, not users: one user with three open sockets counts as three.
std::size_t Hub::open_sockets() const
{
    std::lock_guard lock(mutex_);
    return members_.size();
}

}  // namespace server_hub
