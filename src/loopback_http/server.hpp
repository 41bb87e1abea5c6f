#pragma once
// An HTTP/1.1 server on 127.0.0.1 for clients on this machine (the fake backend
// of the tests, the MCP server): it accepts connections, reads each request and
// writes what the handler answers, keeping connections alive as the client asks.
// The handler is a coroutine, so it may wait without holding up other requests.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loopback_http {

struct Header {
    std::string name;
    std::string value;
};

struct Request {
    std::string method;
    std::string target;  // path and query as received, still percent-encoded
    std::string path;  // target without the query
    std::vector<Header> headers;  // in the order they arrived
    std::string body;
    bool websocket_upgrade = false;

    // The first header of that name (compared without regard to ASCII case).
    std::optional<std::string> header(std::string_view name) const;
    // The query parameter of that name, undecoded.
    std::optional<std::string> query(std::string_view name) const;
};

struct Response {
    unsigned status = 200;
    std::string body;
    std::string content_type = "application/json";  // empty: no Content-Type at all
    std::vector<Header> headers;  // beyond Server, Content-Type and Content-Length
};

// The next piece of a streamed body; none ends the body.
using PieceSource = std::function<boost::asio::awaitable<std::optional<std::string>>()>;

// What becomes of one request.
struct Answer {
    enum class Kind { respond, close_unanswered, write_raw_then_close, stream };
    Kind kind = Kind::respond;
    Response response;
    std::string raw;  // for write_raw_then_close: bytes written as they are
    // For stream: the head of `response`, then each piece as one chunk of a
    // chunked body as the source yields it; at the end the last chunk, or,
    // when `cut`, the connection closes inside the body. The connection is
    // not kept.
    PieceSource pieces = {};
    bool cut = false;

    static Answer respond(Response response) { return {Kind::respond, std::move(response), {}}; }
    static Answer close_unanswered() { return {Kind::close_unanswered, {}, {}}; }
    static Answer write_raw_then_close(std::string bytes) { return {Kind::write_raw_then_close, {}, std::move(bytes)}; }
    static Answer stream(Response head, PieceSource pieces, bool cut)
    {
        return {Kind::stream, std::move(head), {}, std::move(pieces), cut};
    }
};

using Handler = std::function<boost::asio::awaitable<Answer>(Request)>;

// Looks at a request whose head has arrived and whose body has not been read
// yet (`body` is empty): none lets it go on, a response refuses it. Runs on
// the connection's own strand, so it must not block.
using HeadCheck = std::function<std::optional<Response>(const Request& head)>;

// Every bound keeps one client on this machine from holding the server's
// memory, descriptors or time: whoever connects is not trusted until the
// handler (or the head check) says so.
struct Options {
    std::string server_name = "zintra";
    // A request whose body is longer is answered `body_too_large` and its
    // connection closed, before the handler sees it (and, when it says its
    // length, before the body is read).
    std::uint64_t body_limit = 1024 * 1024;
    Response body_too_large{413, "request body too large", "text/plain; charset=utf-8", {}};
    // A request head (request line and header fields) longer than this is
    // answered 431 and its connection closed.
    std::uint32_t header_limit = 16 * 1024;
    // From the moment a connection waits for a request until the request has
    // been read whole: a client that sends nothing, or trickles, is closed.
    std::chrono::milliseconds read_timeout{30'000};
    // The longest one write of an answer may take (a client that reads nothing).
    std::chrono::milliseconds write_timeout{30'000};
    // Connections open at once. A new one beyond it closes the connection that
    // has waited longest for its next request; when every one is busy, the new
    // one is closed.
    std::size_t max_connections = 64;
    HeadCheck check_head = {};
};

class Server {
public:
    // Listening when constructed, on 127.0.0.1 at `port` (0: any free port);
    // binding fails with boost::system::system_error. Connections run on
    // `executor`.
    Server(boost::asio::any_io_executor executor, Handler handler, std::uint16_t port = 0, Options options = {});
    // Shuts down without waiting: what is still being served finishes after
    // the server has gone, and the listener closes on its own strand.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t port() const { return port_; }

    // Stops accepting and closes the listener, closes the connections that wait
    // for a request, lets each one that is being served write its answer and
    // close, and then calls `drained` once (from a thread of the executor). Later
    // calls do nothing.
    void shut_down(std::function<void()> drained);

private:
    struct State;

    std::shared_ptr<State> state_;
    std::uint16_t port_ = 0;
};

}  // namespace loopback_http
