#pragma once
// The server's listener: HTTP/1.1 with keep-alive and the WebSocket upgrade, on
// the process's one runtime. Every connection is bounded: a head of at most
// 16 KiB read within 30 s, a body within the size its path allows and 120 s.
// A request outside those bounds is answered with a JSON error and closed.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io_runtime/io_runtime.hpp"
#include "loopback_http/server.hpp"

namespace server_net {

using loopback_http::Header;

// A request as the loopback server reads it, with the client's address.
struct Request : loopback_http::Request {
    std::string peer;
};

struct Response {
    unsigned status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::vector<Header> headers;
};

using WebSocket = boost::beast::websocket::stream<boost::beast::tcp_stream>;
// Runs an accepted WebSocket until it ends.
using SocketSession = std::function<boost::asio::awaitable<void>(WebSocket&)>;

// Writes one piece of a streamed body; false once the client is gone.
class BodyWriter {
public:
    virtual ~BodyWriter() = default;
    // Taken by value: the coroutine runs after the call's temporaries are gone.
    virtual boost::asio::awaitable<bool> write(std::string piece) = 0;
};
// Writes a streamed body until it returns.
using StreamedBody = std::function<boost::asio::awaitable<void>(BodyWriter&)>;

// What becomes of one request: a response; or (for an upgrade) an accepted
// WebSocket handed to `session`; or, with `stream`, the head of `response`
// followed by a chunked body that `stream` writes piece by piece, after which
// the connection closes.
struct Answer {
    Response response;
    SocketSession session;
    StreamedBody stream = {};
};

using Handler = std::function<boost::asio::awaitable<Answer>(const Request&)>;

struct Limits {
    std::size_t head_bytes = 16 * 1024;
    std::uint64_t body_bytes = 16ull << 20;
    std::uint64_t import_body_bytes = 64ull << 20;  // a path ending in "/import"
    std::uint64_t upload_body_bytes = 40ull << 20;  // an attachment: 25 MiB as Base64 in JSON
    std::chrono::seconds head_time{30};
    std::chrono::seconds body_time{120};
};

// A JSON error body as every endpoint writes it.
std::string error_body(std::string_view code, std::string_view message);

// The requests being handled, for a shut-down that lets them finish: once it
// begins, a connection closes after its answer instead of waiting for another.
class RequestsInFlight {
public:
    std::size_t count() const { return count_; }
    bool closing() const { return closing_; }
    void close() { closing_ = true; }

    // Counts one request while it lives.
    class Handling {
    public:
        explicit Handling(RequestsInFlight& requests)
            : requests_(requests)
        {
            ++requests_.count_;
        }
        ~Handling() { --requests_.count_; }
        Handling(const Handling&) = delete;
        Handling& operator=(const Handling&) = delete;

    private:
        RequestsInFlight& requests_;
    };

private:
    std::atomic<std::size_t> count_{0};
    std::atomic<bool> closing_{false};
};

class PeerNames;

class Listener {
public:
    // Listening once constructed; binding fails with boost::system::system_error. With
    // `peers`, a connection from 127.0.0.1 that they name is that client's (a TLS front's).
    Listener(io_runtime::IoRuntime& runtime, const boost::asio::ip::tcp::endpoint& endpoint, Handler handler,
             Limits limits = {}, std::shared_ptr<RequestsInFlight> requests = std::make_shared<RequestsInFlight>(),
             std::shared_ptr<const PeerNames> peers = nullptr);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::uint16_t port() const;
    // Stops accepting; open connections end as their clients leave or the runtime stops.
    void close();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace server_net
