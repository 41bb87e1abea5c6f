#include "loopback_http/server.hpp"

#include <cstdio>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <map>
#include <mutex>
#include <vector>

#include "io_runtime/io_runtime.hpp"
#include "text/ascii.hpp"

namespace loopback_http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using asio::ip::tcp;

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && text::ascii_lower(a) == text::ascii_lower(b);
}

Request read_request(const bhttp::request<bhttp::string_body>& message)
{
    Request request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    request.path = request.target.substr(0, request.target.find('?'));
    for (const auto& field : message)
        request.headers.push_back(Header{std::string(field.name_string()), std::string(field.value())});
    request.body = message.body();
    request.websocket_upgrade = beast::websocket::is_upgrade(message);
    return request;
}

// Closes the connection when one step of it takes too long: armed before a
// read or a write, disarmed after. It runs on the connection's strand, as every
// use of the socket does.
class Deadline {
public:
    Deadline(asio::any_io_executor strand, std::shared_ptr<tcp::socket> socket)
        : timer_(std::move(strand))
        , socket_(std::move(socket))
    {
    }

    void arm(std::chrono::milliseconds within)
    {
        timer_.expires_after(within);
        timer_.async_wait([socket = socket_](boost::system::error_code error) {
            if (error)
                return;  // disarmed or re-armed
            boost::system::error_code ignored;
            socket->shutdown(tcp::socket::shutdown_both, ignored);
            socket->close(ignored);
        });
    }
    void disarm() { timer_.cancel(); }

private:
    asio::steady_timer timer_;
    std::shared_ptr<tcp::socket> socket_;
};

// One connection's socket and the time bounds of its writes.
struct Link {
    tcp::socket& socket;
    Deadline& deadline;
    const Options& options;

    asio::awaitable<bool> write_all(std::string_view bytes)
    {
        deadline.arm(options.write_timeout);
        auto [error, written] =
            co_await asio::async_write(socket, asio::buffer(bytes), asio::as_tuple(asio::use_awaitable));
        deadline.disarm();
        co_return !error;
    }

    asio::awaitable<bool> write_response(const Response& reply, bool keep_alive)
    {
        bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(reply.status), 11};
        response.set(bhttp::field::server, options.server_name);
        if (!reply.content_type.empty() && (!reply.body.empty() || (reply.status != 204 && reply.status != 202)))
            response.set(bhttp::field::content_type, reply.content_type);
        for (const Header& header : reply.headers)
            response.set(header.name, header.value);
        response.body() = reply.body;
        response.keep_alive(keep_alive);
        response.prepare_payload();
        deadline.arm(options.write_timeout);
        auto [error, written] = co_await bhttp::async_write(socket, response, asio::as_tuple(asio::use_awaitable));
        deadline.disarm();
        co_return !error;
    }

    asio::awaitable<void> write_stream(const Answer& answer)
    {
        const auto status = static_cast<bhttp::status>(answer.response.status);
        std::string head = "HTTP/1.1 " + std::to_string(answer.response.status) + " " +
                           std::string(bhttp::obsolete_reason(status)) + "\r\nServer: " + options.server_name +
                           "\r\nContent-Type: " + answer.response.content_type +
                           "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n";
        for (const Header& header : answer.response.headers)
            head += header.name + ": " + header.value + "\r\n";
        head += "\r\n";
        if (!co_await write_all(head))
            co_return;
        for (;;) {
            auto next = answer.pieces();
            std::optional<std::string> piece = co_await std::move(next);
            if (!piece)
                break;
            if (piece->empty())
                continue;
            char size[20];
            std::snprintf(size, sizeof size, "%zx\r\n", piece->size());
            if (!co_await write_all(size + *piece + "\r\n"))
                co_return;
        }
        if (!answer.cut)
            co_await write_all("0\r\n\r\n");
    }

    // Writes a last answer, then reads and drops what the client still sends
    // (within the read time-out and a bound), so that closing with unread bytes
    // does not reset the connection before the client has read the answer.
    // `mark_idle` tells the server that the connection may be closed at will
    // from then on; false ends at once.
    asio::awaitable<void> refuse_and_close(const Response& refusal, const std::function<bool()>& mark_idle)
    {
        if (!co_await write_response(refusal, false) || !mark_idle())
            co_return;
        boost::system::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_send, ignored);
        constexpr std::size_t drain_bound = 64 * 1024 * 1024;
        std::vector<char> scratch(64 * 1024);
        deadline.arm(options.read_timeout);
        for (std::size_t drained = 0; drained < drain_bound;) {
            auto [error, read] =
                co_await socket.async_read_some(asio::buffer(scratch), asio::as_tuple(asio::use_awaitable));
            if (error)
                break;
            drained += read;
        }
        deadline.disarm();
    }
};

Response header_too_large()
{
    return Response{431, "request header fields too large", "text/plain; charset=utf-8", {}};
}

// The open connections, so that a shut-down can close the idle ones and know
// when the last busy one has finished. Each connection's socket is touched only
// on its own strand.
struct Connections {
    struct Open {
        asio::any_io_executor strand;  // the connection's own
        std::shared_ptr<tcp::socket> socket;
        bool busy = false;
        bool closing = false;  // closed to make room, not yet gone
        std::chrono::steady_clock::time_point waiting_since = std::chrono::steady_clock::now();
    };

    std::mutex mutex;
    std::map<std::uint64_t, Open> open;
    std::uint64_t next_id = 0;
    bool stopping = false;
    bool listening = true;
    std::function<void()> drained;

    static void close_on_strand(const Open& connection)
    {
        asio::post(connection.strand, [socket = connection.socket] {
            boost::system::error_code ignored;
            socket->shutdown(tcp::socket::shutdown_both, ignored);
            socket->close(ignored);
        });
    }

    // Called with the lock held: whether one more connection fits under `cap`,
    // once the one that has waited longest for a request (if any) is closed.
    bool make_room(std::size_t cap)
    {
        std::size_t counted = 0;
        Open* longest_waiting = nullptr;
        for (auto& [id, connection] : open) {
            if (connection.closing)
                continue;
            ++counted;
            if (!connection.busy && (!longest_waiting || connection.waiting_since < longest_waiting->waiting_since))
                longest_waiting = &connection;
        }
        if (counted < cap)
            return true;
        if (!longest_waiting)
            return false;
        longest_waiting->closing = true;
        close_on_strand(*longest_waiting);
        return true;
    }

    // Called with the lock held; hands back the callback to run once unlocked.
    std::function<void()> take_drained_if_done()
    {
        if (stopping && !listening && open.empty() && drained)
            return std::exchange(drained, nullptr);
        return nullptr;
    }
    static void run(std::function<void()> callback)
    {
        if (callback)
            callback();
    }
};

// Out of descriptors (or another passing failure to take a connection): the
// pending connection stays queued, and accepting is tried again after a pause.
constexpr std::chrono::milliseconds accept_retry_pause{50};

}  // namespace

// Each coroutine holds its own share, so that an accept completing just as the
// server goes, or a connection that outlives it, never reaches freed memory.
struct Server::State {
    State(asio::any_io_executor executor_in, Handler handler_in, std::uint16_t port, Options options_in)
        : executor(std::move(executor_in))
        , handler(std::move(handler_in))
        , options(std::move(options_in))
        , acceptor_strand(asio::make_strand(executor))
        , acceptor(acceptor_strand, tcp::endpoint(asio::ip::make_address("127.0.0.1"), port))
    {
    }

    asio::any_io_executor executor;
    Handler handler;
    Options options;
    asio::strand<asio::any_io_executor> acceptor_strand;
    tcp::acceptor acceptor;  // touched only on acceptor_strand
    Connections connections;

    static asio::awaitable<void> listen(std::shared_ptr<State> state);
    static asio::awaitable<void> serve(std::shared_ptr<State> state, tcp::socket socket);
};

std::optional<std::string> Request::header(std::string_view name) const
{
    for (const auto& header : headers)
        if (equal_ignoring_ascii_case(header.name, name))
            return header.value;
    return std::nullopt;
}

std::optional<std::string> Request::query(std::string_view name) const
{
    auto mark = target.find('?');
    if (mark == std::string::npos)
        return std::nullopt;
    std::string_view rest(target);
    rest.remove_prefix(mark + 1);
    while (!rest.empty()) {
        auto amp = rest.find('&');
        auto pair = rest.substr(0, amp);
        auto eq = pair.find('=');
        if (pair.substr(0, eq) == name)
            return eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1));
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

Server::Server(asio::any_io_executor executor, Handler handler, std::uint16_t port, Options options)
    : state_(std::make_shared<State>(std::move(executor), std::move(handler), port, std::move(options)))
    , port_(state_->acceptor.local_endpoint().port())
{
    io_runtime::spawn_logged(state_->acceptor_strand, "loopback listener", State::listen(state_));
}

Server::~Server() { shut_down(nullptr); }

void Server::shut_down(std::function<void()> drained)
{
    Connections& connections = state_->connections;
    std::vector<Connections::Open> idle;
    {
        std::lock_guard lock(connections.mutex);
        if (connections.stopping)
            return;
        connections.stopping = true;
        connections.drained = std::move(drained);
        for (const auto& [id, connection] : connections.open)
            if (!connection.busy)
                idle.push_back(connection);
    }
    for (const auto& connection : idle)
        Connections::close_on_strand(connection);
    asio::post(state_->acceptor_strand, [state = state_] {
        boost::system::error_code ignored;
        state->acceptor.close(ignored);
        std::function<void()> done;
        {
            std::lock_guard lock(state->connections.mutex);
            state->connections.listening = false;
            done = state->connections.take_drained_if_done();
        }
        Connections::run(std::move(done));
    });
}

asio::awaitable<void> Server::State::listen(std::shared_ptr<State> state)
{
    asio::steady_timer pause(state->acceptor_strand);
    for (;;) {
        auto [error, socket] = co_await state->acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
        if (error == asio::error::operation_aborted || !state->acceptor.is_open())
            co_return;
        if (error) {
            pause.expires_after(accept_retry_pause);
            co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
            continue;
        }
        auto strand = asio::make_strand(state->executor);
        io_runtime::spawn_logged(strand, "loopback connection", serve(state, tcp::socket(std::move(socket))));
    }
}

asio::awaitable<void> Server::State::serve(std::shared_ptr<State> state, tcp::socket accepted)
{
    Connections& connections = state->connections;
    const Options& options = state->options;
    auto socket = std::make_shared<tcp::socket>(std::move(accepted));
    // Apart from the emplace below: g++ 12 mishandles temporaries inside a co_await expression.
    asio::any_io_executor strand = co_await asio::this_coro::executor;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(connections.mutex);
        if (connections.stopping || !connections.make_room(options.max_connections))
            co_return;
        id = connections.next_id++;
        connections.open.emplace(id, Connections::Open{strand, socket});
    }
    // Leaving the connection, however the coroutine ends, tells a waiting shut-down.
    struct Leave {
        std::shared_ptr<State> state;
        std::uint64_t id;
        ~Leave()
        {
            std::function<void()> done;
            {
                std::lock_guard lock(state->connections.mutex);
                state->connections.open.erase(id);
                done = state->connections.take_drained_if_done();
            }
            Connections::run(std::move(done));
        }
    } leave{state, id};
    auto set_busy = [&](bool busy) {
        std::lock_guard lock(connections.mutex);
        auto& connection = connections.open.at(id);
        connection.busy = busy;
        if (!busy)
            connection.waiting_since = std::chrono::steady_clock::now();
        return !connections.stopping && !connection.closing;
    };
    const std::function<bool()> go_idle = [&] { return set_busy(false); };
    Deadline deadline(strand, socket);
    Link link{*socket, deadline, options};

    beast::flat_buffer buffer;
    for (;;) {
        if (!set_busy(false))
            co_return;
        bhttp::request_parser<bhttp::string_body> parser;
        parser.header_limit(options.header_limit);
        // The body limit is set once the head has passed the check: Beast
        // would otherwise refuse a long declared length before the check.
        parser.body_limit(boost::none);
        deadline.arm(options.read_timeout);
        auto [head_error, head_bytes] =
            co_await bhttp::async_read_header(*socket, buffer, parser, asio::as_tuple(asio::use_awaitable));
        if (head_error == bhttp::error::header_limit) {
            deadline.disarm();
            if (set_busy(true))
                co_await link.refuse_and_close(header_too_large(), go_idle);
            co_return;
        }
        if (head_error)
            co_return;
        if (options.check_head) {
            if (auto refusal = options.check_head(read_request(parser.get()))) {
                deadline.disarm();
                if (set_busy(true))
                    co_await link.refuse_and_close(*refusal, go_idle);
                co_return;
            }
        }
        // Past the check, the request is the client's own: it is not closed to
        // make room for another while its body arrives.
        if (!set_busy(true))
            co_return;
        if (parser.content_length() && *parser.content_length() > options.body_limit) {
            deadline.disarm();
            co_await link.refuse_and_close(options.body_too_large, go_idle);
            co_return;
        }
        parser.body_limit(options.body_limit);
        boost::system::error_code read_error;
        if (!parser.is_done()) {
            auto [error, read_bytes] =
                co_await bhttp::async_read(*socket, buffer, parser, asio::as_tuple(asio::use_awaitable));
            read_error = error;
        }
        deadline.disarm();
        if (read_error == bhttp::error::body_limit) {
            co_await link.refuse_and_close(options.body_too_large, go_idle);
            co_return;
        }
        if (read_error)
            co_return;
        auto message = parser.release();
        // The call and its wait are apart: g++ 12 mishandles temporaries inside a co_await expression.
        auto answering = state->handler(read_request(message));
        Answer answer = co_await std::move(answering);
        switch (answer.kind) {
        case Answer::Kind::close_unanswered:
            co_return;  // the socket closes as the coroutine ends
        case Answer::Kind::write_raw_then_close:
            co_await link.write_all(answer.raw);
            co_return;
        case Answer::Kind::stream:
            co_await link.write_stream(answer);
            co_return;
        case Answer::Kind::respond:
            break;
        }
        bool keep_alive = message.keep_alive() && !beast::websocket::is_upgrade(message);
        {
            std::lock_guard lock(connections.mutex);
            keep_alive = keep_alive && !connections.stopping;
        }
        if (!co_await link.write_response(answer.response, keep_alive) || !keep_alive)
            co_return;
    }
}

}  // namespace loopback_http
