/*
 * Accepts TCP connections in a loop on one strand and runs each as its own coroutine, which reads
 * a request, awaits the handler and writes the answer, going round again while the connection is
 * kept alive. An answer can instead take the connection over, as a WebSocket session or a chunked
 * body, and the connection ends with it. The accept loop and the connections hold the listener's
 * state by shared pointer, so it outlives the Listener object. The count of requests in flight is
 * shared with the owner, whose closing flag ends kept-alive connections after their current
 * answer.
 */
#include "server/net/listener.hpp"

#include "server/net/tls_front.hpp"

#include <algorithm>
#include <optional>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace server_net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using asio::ip::tcp;
// Errors come back as the first element of the result instead of being thrown, so the coroutines
// below branch on them.
constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);
// Applied afresh to each write, so a streamed body gets this long per piece, not in total.
constexpr std::chrono::seconds write_time{60};

Request read_request(const bhttp::request<bhttp::string_body>& message, std::string peer)
{
    Request request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    // "/a?b=1" gives the path "/a"; without a "?" find returns npos and the whole target is the
    // path.
    request.path = request.target.substr(0, request.target.find('?'));
    for (const auto& field : message)
        request.headers.push_back(Header{std::string(field.name_string()), std::string(field.value())});
    request.body = message.body();
    request.peer = std::move(peer);
    request.websocket_upgrade = beast::websocket::is_upgrade(message);
    return request;
}

// Fields are set, not added: a later header replaces an earlier one of the same name, so
// `reply.headers` can override Server and Content-Type, and a name listed twice keeps its last
// value.
void set_head(bhttp::response_header<>& head, const Response& reply)
{
    head.set(bhttp::field::server, "zintra-server");
    if (!reply.content_type.empty())
        head.set(bhttp::field::content_type, reply.content_type);
    for (const Header& header : reply.headers)
        head.set(header.name, header.value);
}

asio::awaitable<bool> write_response(beast::tcp_stream& stream, const Response& reply, bool keep_alive)
{
    bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(reply.status), 11};
    set_head(response, reply);
    response.body() = reply.body;
    response.keep_alive(keep_alive);
    // Derives Content-Length from the body, so it must come after the body is assigned.
    response.prepare_payload();
    stream.expires_after(write_time);
    auto [error, written] = co_await bhttp::async_write(stream, response, as_tuple);
    co_return !error;
}

// Borrows the stream, which must outlive it. After one failed write it stays broken, and further
// calls return without touching the stream.
class ChunkWriter final : public BodyWriter {
public:
    explicit ChunkWriter(beast::tcp_stream& stream)
        : stream_(stream)
    {
    }

    asio::awaitable<bool> write(std::string piece) override
    {
        if (broken_)
            co_return false;
        // A chunk of size zero marks the end of a chunked body, so an empty piece must not be sent
        // as one.
        if (piece.empty())
            co_return true;
        stream_.expires_after(write_time);
        auto [error, written] = co_await asio::async_write(stream_, bhttp::make_chunk(asio::buffer(piece)), as_tuple);
        broken_ = static_cast<bool>(error);
        co_return !broken_;
    }

    asio::awaitable<void> finish()
    {
        // A broken stream gets no closing chunk. The result of the write below is dropped, as the
        // connection ends either way.
        if (broken_)
            co_return;
        stream_.expires_after(write_time);
        co_await asio::async_write(stream_, bhttp::make_chunk_last(), as_tuple);
    }

private:
    beast::tcp_stream& stream_;
    bool broken_ = false;
};

// The head with chunked transfer, then the body as `body` writes it.
asio::awaitable<void> write_streamed(beast::tcp_stream& stream, const Response& reply, const StreamedBody& body)
{
    bhttp::response<bhttp::empty_body> response{static_cast<bhttp::status>(reply.status), 11};
    set_head(response, reply);
    response.keep_alive(false);
    response.chunked(true);
    // The serializer sends the head alone; the chunks then go straight to the stream.
    bhttp::response_serializer<bhttp::empty_body> serializer(response);
    stream.expires_after(write_time);
    auto [error, written] = co_await bhttp::async_write_header(stream, serializer, as_tuple);
    if (error)
        co_return;
    ChunkWriter writer(stream);
    // Should `body` throw, finish() is skipped and the client sees a chunked body without its end.
    co_await body(writer);
    co_await writer.finish();
}

Response refusal(unsigned status, std::string_view code, std::string_view message)
{
    return Response{status, error_body(code, message), "application/json", {}};
}

// The query is cut off first, so "/v1/x/import?a=1" gets the import limit. The attachments path
// must match exactly; "/v1/attachments/" falls to the general limit.
std::uint64_t body_limit_for(std::string_view target, const Limits& limits)
{
    std::string_view path = target.substr(0, target.find('?'));
    if (path.ends_with("/import"))
        return limits.import_body_bytes;
    if (path == "/v1/attachments")
        return limits.upload_body_bytes;
    return limits.body_bytes;
}

}  // namespace

// Member order matters: the acceptor is built on `strand`, so the strand is declared before it.
// Constructing the acceptor binds and listens, and throws on failure. `runtime` is a plain
// reference and must outlive every holder of the state.
struct Listener::State {
    State(io_runtime::IoRuntime& runtime_in, const tcp::endpoint& endpoint, Handler handler_in, Limits limits_in,
          std::shared_ptr<RequestsInFlight> requests_in, std::shared_ptr<const PeerNames> peers_in)
        : runtime(runtime_in)
        , strand(runtime.new_strand())
        , acceptor(strand, endpoint)
        , handler(std::move(handler_in))
        , limits(limits_in)
        , requests(std::move(requests_in))
        , peers(std::move(peers_in))
    {
    }

    io_runtime::IoRuntime& runtime;
    io_runtime::Strand strand;
    tcp::acceptor acceptor;  // touched only on `strand`
    Handler handler;
    Limits limits;
    std::shared_ptr<RequestsInFlight> requests;
    std::shared_ptr<const PeerNames> peers;

    std::string peer_of(const tcp::socket& socket) const;
    static asio::awaitable<void> listen(std::shared_ptr<State> state);
    static asio::awaitable<void> serve(std::shared_ptr<State> state, tcp::socket socket);
};

std::string error_body(std::string_view code, std::string_view message)
{
    // Yields {"error":{"code":"...","message":"..."}}. dump() throws if either text is not valid
    // UTF-8.
    nlohmann::json body = {{"error", {{"code", code}, {"message", message}}}};
    return body.dump();
}

Listener::Listener(io_runtime::IoRuntime& runtime, const tcp::endpoint& endpoint, Handler handler, Limits limits,
                   std::shared_ptr<RequestsInFlight> requests, std::shared_ptr<const PeerNames> peers)
    : state_(
          std::make_shared<State>(runtime, endpoint, std::move(handler), limits, std::move(requests), std::move(peers)))
{
    runtime.spawn("listener", state_->strand, State::listen(state_));
}

// Returns before the acceptor is closed, since the closing is only posted; the runtime must still
// be running to carry it out.
Listener::~Listener() { close(); }

// Asks the socket itself, so an endpoint given with port 0 reports the port the system chose. It
// throws once the acceptor is closed.
std::uint16_t Listener::port() const { return state_->acceptor.local_endpoint().port(); }

void Listener::close()
{
    // Posted because the acceptor belongs to the strand. The task holds its own reference to the
    // state, and closing aborts the pending accept, which ends listen(). Closing twice is
    // harmless.
    state_->runtime.post(state_->strand, [state = state_] {
        boost::system::error_code ignored;
        state->acceptor.close(ignored);
    });
}

asio::awaitable<void> Listener::State::listen(std::shared_ptr<State> state)
{
    for (;;) {
        auto [error, socket] = co_await state->acceptor.async_accept(as_tuple);
        // The second test catches a close that ran after an accept had completed but before this
        // coroutine resumed; that socket is dropped.
        if (error == asio::error::operation_aborted || !state->acceptor.is_open())
            co_return;
        if (error)
            continue;  // one failed accept (a client gone at once, no descriptor free) does not end listening
        state->runtime.spawn("connection", serve(state, std::move(socket)));
    }
}

std::string Listener::State::peer_of(const tcp::socket& socket) const
{
    boost::system::error_code error;
    const tcp::endpoint remote = socket.remote_endpoint(error);
    if (peers && remote.address().is_loopback())
        if (auto named = peers->find(remote.port()))
            return *named;
    return remote.address().to_string();
}

asio::awaitable<void> Listener::State::serve(std::shared_ptr<State> state, tcp::socket socket)
{
    // Read before the socket is moved into the stream, and kept for every request on the
    // connection.
    const std::string peer = state->peer_of(socket);
    beast::tcp_stream stream(std::move(socket));
    // Lives across requests: bytes read past the end of one request are the start of the next. The
    // parser, by contrast, serves a single message.
    beast::flat_buffer buffer;
    const Limits& limits = state->limits;
    for (;;) {
        bhttp::request_parser<bhttp::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.head_bytes));
        // The parser weighs a Content-Length against its body limit as the head is read
        // (1 MiB unless told otherwise): the head passes under the largest limit, and the
        // limit of the request's path applies once its target is known.
        parser.body_limit(std::max({limits.body_bytes, limits.import_body_bytes, limits.upload_body_bytes}));
        // Also bounds the idle wait for the next request on a kept-alive connection.
        stream.expires_after(limits.head_time);
        auto [head_error, head_bytes] = co_await bhttp::async_read_header(stream, buffer, parser, as_tuple);
        if (head_error == bhttp::error::body_limit) {
            const Response refused = refusal(413, "body_too_large", "The request body is too large.");
            co_await write_response(stream, refused, false);
            co_return;
        }
        if (head_error == bhttp::error::header_limit) {
            const Response refused = refusal(431, "headers_too_large", "The request headers are too large.");
            co_await write_response(stream, refused, false);
            co_return;
        }
        if (head_error) {
            // A client that left, reset or fell silent gets no answer; only a malformed head earns
            // the 400.
            if (head_error != bhttp::error::end_of_stream && head_error != beast::error::timeout &&
                head_error != asio::error::eof && head_error != asio::error::connection_reset) {
                const Response refused = refusal(400, "bad_request", "The request could not be read.");
                co_await write_response(stream, refused, false);
            }
            co_return;
        }
        // A body declared over its path's limit (but within the largest) is still read, so that
        // its sender gets the answer rather than a connection broken while it sends.
        const std::uint64_t body_limit = body_limit_for(parser.get().target(), limits);
        // With the default limits, 20 MiB declared for an ordinary path exceeds 16 MiB but not 64,
        // so it is read and then refused; 70 MiB already failed at the head. A chunked body
        // declares no length, so it gets the path's limit and fails while being read.
        const bool declared_too_large = parser.content_length() && *parser.content_length() > body_limit;
        if (!declared_too_large)
            parser.body_limit(body_limit);
        stream.expires_after(limits.body_time);
        auto [body_error, body_bytes] = co_await bhttp::async_read(stream, buffer, parser, as_tuple);
        if (body_error == bhttp::error::body_limit || (declared_too_large && !body_error)) {
            const Response refused = refusal(413, "body_too_large", "The request body is too large.");
            co_await write_response(stream, refused, false);
            co_return;
        }
        if (body_error)
            co_return;
        // The handler may take as long as it needs; writes set their own deadline, and a WebSocket
        // brings its own timeouts, which must not compete with the stream's.
        stream.expires_never();
        // Counted until this pass of the loop ends, so a request is still in flight while its
        // answer is being written.
        std::optional<RequestsInFlight::Handling> handling(std::in_place, *state->requests);
        auto message = parser.release();
        // The handler takes this by reference, so it must stay alive in this frame until the
        // answer has arrived.
        const Request request = read_request(message, peer);
        // The call and its wait are apart: g++ 12 mishandles temporaries inside a co_await expression.
        auto answering = state->handler(request);
        Answer answer = co_await std::move(answering);
        if (answer.session && request.websocket_upgrade) {
            handling.reset();  // a socket is the hub's to count and close
            // The stream is moved away here, so this connection cannot return to reading requests.
            WebSocket socket_stream(std::move(stream));
            socket_stream.set_option(beast::websocket::stream_base::timeout::suggested(beast::role_type::server));
            auto [accept_error] = co_await socket_stream.async_accept(message, as_tuple);
            if (!accept_error)
                co_await answer.session(socket_stream);
            co_return;
        }
        if (answer.stream) {
            co_await write_streamed(stream, answer.response, answer.stream);
            co_return;
        }
        // The closing flag is read after the handler has finished, so a shut-down begun meanwhile
        // still ends this connection. An upgrade request that got a plain response is closed too.
        const bool keep_alive = message.keep_alive() && !request.websocket_upgrade && !state->requests->closing();
        if (!co_await write_response(stream, answer.response, keep_alive) || !keep_alive)
            co_return;
    }
}

}  // namespace server_net
