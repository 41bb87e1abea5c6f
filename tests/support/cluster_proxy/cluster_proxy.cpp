/*
 * Relays each TCP connection from a local port to one of several local upstream ports, chosen by
 * the path of its first request line. On one background thread, accept spawns a forward for each
 * client; forward reads the first line, gets an index from first_choice, connects through
 * connect_from and then runs pipe in both directions. Threads that ask for the counts share State
 * with that thread, so its mutex guards them.
 */
#include "cluster_proxy/cluster_proxy.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

namespace cluster_proxy {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
// Errors come back as values, not exceptions: under && an exception from one pipe would cancel the
// other.
constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t max_request_line = 16 * 1024;
constexpr std::string_view collab_prefix = "/v1/realtime/notes/";

// The path of a request line ("GET /path HTTP/1.1").
std::string_view path_of(std::string_view head)
{
    const auto line_end = head.find("\r\n");
    const std::string_view line = head.substr(0, line_end);
    const auto first = line.find(' ');
    if (first == std::string_view::npos)
        return {};
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so two characters from 4 give "/a".
    const auto second = line.find(' ', first + 1);
    return line.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
}

asio::awaitable<void> pipe(tcp::socket& from, tcp::socket& to)
{
    std::array<char, 16 * 1024> buffer;
    for (;;) {
        auto [read_error, read] = co_await from.async_read_some(asio::buffer(buffer), as_tuple);
        if (read_error)
            break;
        auto [write_error, written] = co_await asio::async_write(to, asio::buffer(buffer.data(), read), as_tuple);
        if (write_error)
            break;
    }
    // Passes the end of input on as a half-close, so replies can still flow the other way.
    boost::system::error_code ignored;
    to.shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace

struct ClusterProxy::State {
    // counts takes its size from upstreams, which must stay declared before it; port 0 lets the
    // system pick a free one.
    explicit State(std::vector<std::uint16_t> ports)
        : upstreams(std::move(ports))
        , counts(upstreams.size())
        , acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
    {
    }

    asio::io_context io;
    const std::vector<std::uint16_t> upstreams;
    mutable std::mutex mutex;
    std::vector<std::size_t> counts;
    std::size_t next = 0;
    tcp::acceptor acceptor;

    // Where a connection whose first request names `path` goes first.
    std::size_t first_choice(std::string_view path)
    {
        // upstreams must not be empty, as the index is taken modulo its size. A note path hashes
        // only the segment after the prefix, so one note keeps one index; other paths take turns,
        // 0, 1, 0, 1 with two upstreams.
        std::lock_guard lock(mutex);
        if (path.starts_with(collab_prefix)) {
            std::string_view note = path.substr(collab_prefix.size());
            note = note.substr(0, note.find('/'));
            return std::hash<std::string_view>{}(note) % upstreams.size();
        }
        return next++ % upstreams.size();
    }

    asio::awaitable<std::optional<tcp::socket>> connect_from(std::size_t first)
    {
        // With three upstreams and first at 2, the order tried is 2, 0, 1.
        for (std::size_t tried = 0; tried < upstreams.size(); ++tried) {
            const std::size_t index = (first + tried) % upstreams.size();
            tcp::socket upstream(io);
            auto [error] = co_await upstream.async_connect(
                tcp::endpoint(asio::ip::make_address("127.0.0.1"), upstreams[index]), as_tuple);
            if (error)
                continue;
            // Counts the upstream that accepted, not the first choice; nothing is awaited while
            // the lock is held.
            std::lock_guard lock(mutex);
            ++counts[index];
            co_return std::move(upstream);
        }
        co_return std::nullopt;
    }

    asio::awaitable<void> forward(tcp::socket client)
    {
        // The first request line picks the process; it is sent on as read.
        std::string head;
        std::array<char, 4096> buffer;
        // The line end may come in a later read; a line that reaches the limit without one is
        // still forwarded.
        while (head.find("\r\n") == std::string::npos && head.size() < max_request_line) {
            auto [error, read] = co_await client.async_read_some(asio::buffer(buffer), as_tuple);
            if (error)
                co_return;
            head.append(buffer.data(), read);
        }
        auto upstream = co_await connect_from(first_choice(path_of(head)));
        if (!upstream)
            co_return;  // no process answers: the client sees its connection close
        auto [error, written] = co_await asio::async_write(*upstream, asio::buffer(head), as_tuple);
        if (error)
            co_return;
        // Waits for both directions to end, as both pipes refer to sockets owned by this
        // coroutine.
        co_await (pipe(client, *upstream) && pipe(*upstream, client));
    }

    asio::awaitable<void> accept()
    {
        for (;;) {
            auto [error, client] = co_await acceptor.async_accept(as_tuple);
            if (error)
                co_return;
            asio::co_spawn(io, forward(std::move(client)), asio::detached);
        }
    }
};

ClusterProxy::ClusterProxy(std::vector<std::uint16_t> upstream_ports)
    : state_(std::make_shared<State>(std::move(upstream_ports)))
{
    // Spawned before the thread starts, since run returns at once when it has no work.
    asio::co_spawn(state_->io, state_->accept(), asio::detached);
    runner_ = std::thread([state = state_] { state->io.run(); });
}

ClusterProxy::~ClusterProxy()
{
    // Drops connections still open and makes run return; without that the join would wait on the
    // accept loop.
    state_->io.stop();
    runner_.join();
}

std::uint16_t ClusterProxy::port() const { return state_->acceptor.local_endpoint().port(); }

std::string ClusterProxy::base_url() const { return "http://127.0.0.1:" + std::to_string(port()); }

std::vector<std::size_t> ClusterProxy::forwarded() const
{
    std::lock_guard lock(state_->mutex);
    return state_->counts;
}

}  // namespace cluster_proxy
