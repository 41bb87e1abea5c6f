/*
 * Runs a WebSocket server on one thread and lets a test steer it from outside. Commands that touch
 * the network, such as stopping, starting or sending, are posted to that thread and waited for,
 * while settings and records are shared under a mutex. Each accepted socket gets a coroutine that
 * decides on the upgrade, records it, and then reads frames until the connection ends. Outgoing
 * frames wait in a queue per connection, which a separate coroutine drains one at a time. Stopping
 * keeps the port number, so the server can come back at the same address.
 */
#include "fake_sockets/fake_sockets.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <future>
#include <list>
#include <mutex>
#include <thread>

namespace fake_sockets {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);

// Everything below runs on the server's one thread, except the recorded
// data, which the test reads under the lock.
class FakeSocketServer::Server {
public:
    enum class Kind { text, binary, ping, close };

    Server()
        : acceptor_(io_)
    {
        // Called directly, as the server's thread does not run yet; run_on_server would wait here
        // for ever.
        listen(0);
        thread_ = std::thread([this] { io_.run(); });
    }
    ~Server()
    {
        // Has to come before the io_context is stopped, because run_on_server waits for work that
        // only a running io_context carries out. After an earlier stop() it finds nothing left to
        // close.
        run_on_server([this] { shut_down(); });
        work_.reset();
        io_.stop();
        thread_.join();
    }

    std::uint16_t port() const { return port_; }

    void accept_tokens(std::set<std::string> tokens)
    {
        std::lock_guard lock(mutex_);
        tokens_ = std::move(tokens);
    }

    // Applies to the next `count` upgrades that would otherwise be accepted. After
    // refuse_upgrades(503, 2), two good upgrades get 503 and the third succeeds; one with a bad
    // token gets 401 and uses up none of the two.
    void refuse_upgrades(unsigned status, int count)
    {
        std::lock_guard lock(mutex_);
        refusal_status_ = status;
        refusals_left_ = count;
    }

    void stop()
    {
        run_on_server([this] { shut_down(); });
    }
    // Meant to follow stop(): opening an acceptor that is still open throws. It reuses `port_`, so
    // addresses handed out earlier stay valid.
    void start()
    {
        run_on_server([this] { listen(port_); });
    }

    // Returns once the frame is queued, not once it is written. An empty prefix matches every
    // connection, including those still in their handshake.
    void send(const std::string& prefix, std::string payload, Kind kind)
    {
        run_on_server([this, prefix, payload = std::move(payload), kind] {
            for (auto& connection : connections_)
                if (connection->target.starts_with(prefix))
                    enqueue(connection, Outgoing{kind, payload});
        });
    }

    std::vector<Upgrade> upgrades() const
    {
        std::lock_guard lock(mutex_);
        return upgrades_;
    }
    std::size_t open_connections() const
    {
        std::lock_guard lock(mutex_);
        return open_;
    }
    std::vector<ReceivedFrame> received() const
    {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::vector<std::string> pongs() const
    {
        std::lock_guard lock(mutex_);
        return pongs_;
    }

private:
    struct Outgoing {
        Kind kind;
        std::string payload;
    };
    // Shared by the coroutines that work on it, each holding a pointer of its own, so it outlives
    // its removal from the list until the last of them ends.
    struct Connection {
        explicit Connection(tcp::socket socket)
            : ws(std::move(socket))
        {
        }
        websocket::stream<beast::tcp_stream> ws;
        std::string target;
        std::deque<Outgoing> outgoing;
        bool open = false;  // the handshake is done
        // A write_loop is in charge of the queue. A stream allows one write at a time, so there
        // must not be a second loop.
        bool writing = false;
        // Set when the server shuts down or the reader ends; it keeps write_loop from starting
        // another frame.
        bool gone = false;
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    // Runs `work` on the server thread and waits for it.
    template <class Work>
    void run_on_server(Work work)
    {
        // The work may refer to locals of the caller, because the caller stays here until it is
        // done. Calling this from the server's own thread would deadlock.
        std::promise<void> done;
        asio::post(io_, [&] {
            work();
            done.set_value();
        });
        done.get_future().wait();
    }

    void listen(std::uint16_t port)
    {
        tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
        acceptor_.open(endpoint.protocol());
        // Lets start() bind the same port again while connections from before the stop linger in
        // the system.
        acceptor_.set_option(asio::socket_base::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen();
        // Port 0 is replaced by the one the system chose, which a later start() passes in again.
        port_ = acceptor_.local_endpoint().port();
        // Each listen needs a new loop, as the former one ended when its acceptor was closed.
        asio::co_spawn(io_, accept_loop(), asio::detached);
    }

    // Cuts the TCP connections without a WebSocket close frame, so clients see a lost connection,
    // not an orderly end. The pending reads and writes then fail, and their coroutines finish on
    // their own.
    void shut_down()
    {
        beast::error_code ignored;
        acceptor_.close(ignored);
        for (auto& connection : connections_) {
            connection->gone = true;
            beast::get_lowest_layer(connection->ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
            beast::get_lowest_layer(connection->ws).socket().close(ignored);
        }
        connections_.clear();
    }

    asio::awaitable<void> accept_loop()
    {
        for (;;) {
            auto [error, socket] = co_await acceptor_.async_accept(as_tuple);
            if (error)
                co_return;
            asio::co_spawn(io_, serve(std::move(socket)), asio::detached);
        }
    }

    // With no tokens set, any bearer token will do. It takes the mutex itself, so the caller must
    // not hold it.
    bool token_accepted(const std::string& authorization)
    {
        std::lock_guard lock(mutex_);
        if (tokens_.empty())
            return authorization.starts_with("Bearer ");
        for (const auto& token : tokens_)
            if (authorization == "Bearer " + token)
                return true;
        return false;
    }

    asio::awaitable<void> serve(tcp::socket socket)
    {
        beast::flat_buffer buffer;
        bhttp::request<bhttp::string_body> request;
        auto [read_error, bytes] = co_await bhttp::async_read(socket, buffer, request, as_tuple);
        if (read_error)
            co_return;
        std::string target(request.target());
        std::string authorization(request[bhttp::field::authorization]);
        bool accepted = websocket::is_upgrade(request) && token_accepted(authorization);
        unsigned refusal_status = 401;
        {
            std::lock_guard lock(mutex_);
            if (accepted && refusals_left_ > 0) {
                --refusals_left_;
                accepted = false;
                refusal_status = refusal_status_;
            }
            // Recorded before the answer is sent, refusals included, so a client that has its
            // answer is already in the list.
            upgrades_.push_back(Upgrade{target, authorization, accepted});
        }
        if (!accepted) {
            bhttp::response<bhttp::string_body> refusal{static_cast<bhttp::status>(refusal_status), request.version()};
            refusal.body() = R"({"error":{"message":"Unauthorized"}})";
            refusal.prepare_payload();
            (void)co_await bhttp::async_write(socket, refusal, as_tuple);
            co_return;
        }
        auto connection = std::make_shared<Connection>(std::move(socket));
        connection->target = target;
        // Beast calls this while a read is in progress, so pongs are recorded as long as read_loop
        // runs.
        connection->ws.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
            if (kind == websocket::frame_type::pong) {
                std::lock_guard lock(mutex_);
                pongs_.emplace_back(payload);
            }
        });
        // Listed before the answer goes out: the client may act on the answer
        // (and the test on the client) before this coroutine resumes, and what
        // is sent meanwhile waits for the handshake to finish.
        connections_.push_back(connection);
        auto [accept_error] = co_await connection->ws.async_accept(request, as_tuple);
        // shut_down may have run while the handshake was pending; such a connection is not counted
        // as open.
        if (!accept_error && !connection->gone) {
            {
                std::lock_guard lock(mutex_);
                ++open_;
            }
            connection->open = true;
            // Sends what was queued during the handshake. enqueue holds back until `open` is set,
            // so no loop is running yet.
            if (!connection->outgoing.empty())
                start_writing(connection);
            co_await read_loop(connection);
            // Taken after the reader has ended, so the mutex is not held across a co_await.
            std::lock_guard lock(mutex_);
            --open_;
        }
        connection->gone = true;
        // Does nothing if shut_down has already emptied the list.
        connections_.remove(connection);
    }

    // Takes the pointer by value: the coroutine's own copy keeps the connection alive while it is
    // suspended.
    asio::awaitable<void> read_loop(ConnectionPtr connection)
    {
        beast::flat_buffer buffer;
        for (;;) {
            buffer.clear();
            auto [error, bytes] = co_await connection->ws.async_read(buffer, as_tuple);
            if (error)
                co_return;
            // Released at the end of each turn, before the next read suspends the coroutine.
            std::lock_guard lock(mutex_);
            received_.push_back(
                ReceivedFrame{connection->target, beast::buffers_to_string(buffer.data()), !connection->ws.got_text()});
        }
    }

    void enqueue(const ConnectionPtr& connection, Outgoing message)
    {
        connection->outgoing.push_back(std::move(message));
        if (connection->open && !connection->writing)
            start_writing(connection);
    }

    void start_writing(const ConnectionPtr& connection)
    {
        // Set before the spawn, so an enqueue that comes before the coroutine first runs does not
        // start a second loop.
        connection->writing = true;
        asio::co_spawn(io_, write_loop(connection), asio::detached);
    }

    asio::awaitable<void> write_loop(ConnectionPtr connection)
    {
        while (!connection->outgoing.empty() && !connection->gone) {
            auto message = std::move(connection->outgoing.front());
            connection->outgoing.pop_front();
            beast::error_code error;
            switch (message.kind) {
            case Kind::text:
            case Kind::binary: {
                connection->ws.text(message.kind == Kind::text);
                auto [write_error, written] =
                    co_await connection->ws.async_write(asio::buffer(message.payload), as_tuple);
                error = write_error;
                break;
            }
            case Kind::ping: {
                // A control frame holds at most 125 bytes, so a ping's payload may not be longer.
                auto [ping_error] = co_await connection->ws.async_ping(
                    websocket::ping_data(message.payload.data(), message.payload.size()), as_tuple);
                error = ping_error;
                break;
            }
            case Kind::close: {
                // The payload is not used. Once the stream has closed, read_loop's read fails and
                // serve takes the connection off the list.
                auto [close_error] = co_await connection->ws.async_close(websocket::close_code::normal, as_tuple);
                error = close_error;
                break;
            }
            }
            if (error)
                break;
        }
        // Nothing suspends between finding the queue empty and this line, so a frame cannot slip
        // in unseen: it is either taken by the loop or starts a new one.
        connection->writing = false;
    }

    asio::io_context io_;
    // Keeps `io_.run()` going between stop() and start(), when no accept is pending and it would
    // otherwise return and end the thread.
    asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
    tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
    std::list<ConnectionPtr> connections_;
    std::thread thread_;

    // Guards the members declared below it; `connections_` and the queues belong to the server's
    // thread instead.
    mutable std::mutex mutex_;
    std::set<std::string> tokens_;
    std::vector<Upgrade> upgrades_;
    unsigned refusal_status_ = 0;
    int refusals_left_ = 0;
    std::vector<ReceivedFrame> received_;
    std::vector<std::string> pongs_;
    std::size_t open_ = 0;
};

FakeSocketServer::FakeSocketServer()
    : server_(std::make_unique<Server>())
{
}
FakeSocketServer::~FakeSocketServer() = default;

std::uint16_t FakeSocketServer::port() const { return server_->port(); }
std::string FakeSocketServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port()); }
void FakeSocketServer::accept_tokens(std::set<std::string> tokens) { server_->accept_tokens(std::move(tokens)); }
void FakeSocketServer::refuse_upgrades(unsigned status, int count) { server_->refuse_upgrades(status, count); }
void FakeSocketServer::stop() { server_->stop(); }
void FakeSocketServer::start() { server_->start(); }
void FakeSocketServer::send_text(const std::string& text, const std::string& prefix)
{
    server_->send(prefix, text, Server::Kind::text);
}
void FakeSocketServer::send_binary(const std::string& bytes, const std::string& prefix)
{
    server_->send(prefix, bytes, Server::Kind::binary);
}
void FakeSocketServer::send_ping(const std::string& payload, const std::string& prefix)
{
    server_->send(prefix, payload, Server::Kind::ping);
}
void FakeSocketServer::close_connections(const std::string& prefix) { server_->send(prefix, "", Server::Kind::close); }
std::vector<Upgrade> FakeSocketServer::upgrades() const { return server_->upgrades(); }
// Counts upgrades the server decided to accept, whether or not the connection is still open;
// open_connections gives those alive now.
std::size_t FakeSocketServer::accepted_upgrades() const
{
    std::size_t accepted = 0;
    for (const auto& upgrade : upgrades())
        accepted += upgrade.accepted ? 1 : 0;
    return accepted;
}
std::size_t FakeSocketServer::open_connections() const { return server_->open_connections(); }
std::vector<ReceivedFrame> FakeSocketServer::received() const { return server_->received(); }
std::vector<std::string> FakeSocketServer::pongs() const { return server_->pongs(); }

// Checks about every 5 ms on the caller's thread and returns as soon as the condition holds.
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline, so a condition met during the final sleep counts, and a
    // timeout of zero still checks once.
    return condition();
}

}  // namespace fake_sockets
