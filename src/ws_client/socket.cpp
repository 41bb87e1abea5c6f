/*
 * Opens WebSocket connections that carry a bearer token and hands them out as BackendSocket, one
 * class template serving plain and TLS streams. connect_backend_socket parses the URL and checks
 * the token before touching the network, then resolves the host, connects, runs the TLS handshake
 * for "wss", and performs the WebSocket upgrade. Failures travel back as values: a ConnectFailure
 * while connecting, an error text afterwards. A connection given up halfway is closed when its
 * stream is destroyed.
 */
#include "ws_client/socket.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/url/parse.hpp>

#include <fmt/format.h>

namespace ws_client {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);

using PlainStream = websocket::stream<beast::tcp_stream>;
using TlsStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Reads share one buffer and the stream allows one read and one write at a time, so callers await
// each before starting the next of its kind.
template <class Stream>
class SocketOver final : public BackendSocket {
public:
    explicit SocketOver(std::unique_ptr<Stream> stream, std::shared_ptr<ssl::context> tls = nullptr)
        : tls_(std::move(tls))
        , stream_(std::move(stream))
    {
    }

    asio::awaitable<std::expected<Message, std::string>> read() override
    {
        // async_read appends to the buffer, so without this the previous message would be part of
        // the next one.
        buffer_.clear();
        auto [error, bytes] = co_await stream_->async_read(buffer_, as_tuple);
        if (error)
            co_return std::unexpected(error.message());
        Message message{stream_->got_text() ? MessageKind::text : MessageKind::binary,
                        beast::buffers_to_string(buffer_.data())};
        co_return message;
    }

    asio::awaitable<std::expected<void, std::string>> write_binary(std::string bytes) override
    {
        // The text or binary setting stays on the stream between writes, which is why each write
        // sets its own.
        stream_->binary(true);
        auto [error, written] = co_await stream_->async_write(asio::buffer(bytes), as_tuple);
        if (error)
            co_return std::unexpected(error.message());
        co_return std::expected<void, std::string>{};
    }

    asio::awaitable<std::expected<void, std::string>> write_text(std::string text) override
    {
        stream_->text(true);
        auto [error, written] = co_await stream_->async_write(asio::buffer(text), as_tuple);
        if (error)
            co_return std::unexpected(error.message());
        co_return std::expected<void, std::string>{};
    }

    asio::awaitable<void> close() override { (void)co_await stream_->async_close(websocket::close_reason{}, as_tuple); }

    // Acts on the TCP socket beneath the WebSocket and TLS layers, so no close frame is sent and
    // the connection is unusable afterwards. Errors are ignored, which lets it be called on a
    // socket already closed.
    void cancel() override
    {
        beast::error_code ignored;
        beast::get_lowest_layer(*stream_).socket().cancel(ignored);
        beast::get_lowest_layer(*stream_).socket().close(ignored);
    }

private:
    std::shared_ptr<ssl::context> tls_;  // outlives the stream that uses it
    // Declared after tls_ because members are destroyed in reverse order: the stream goes first,
    // then its context.
    std::unique_ptr<Stream> stream_;
    beast::flat_buffer buffer_;
};

struct Target {
    bool tls = false;
    std::string host;
    std::string port;
    std::string resource;  // path and query
};

// A "wss" URL without a port, with path "/voice" and query "a=1", gives tls true, port "443" and
// resource "/voice?a=1"; a "ws" URL would get port "80".
std::expected<Target, std::string> parse_target(std::string_view url)
{
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed)
        return std::unexpected(fmt::format("invalid socket URL: {}", parsed.error().message()));
    Target target;
    auto scheme = parsed->scheme();
    if (scheme == "wss")
        target.tls = true;
    else if (scheme != "ws")
        return std::unexpected(fmt::format("unsupported socket URL scheme: {}", std::string_view(scheme)));
    // Comes without the brackets of an IPv6 address, as the resolver needs it; host_header puts
    // them back.
    target.host = parsed->host_address();
    if (target.host.empty())
        return std::unexpected(std::string("socket URL has no host"));
    target.port = parsed->has_port() ? std::string(parsed->port()) : (target.tls ? "443" : "80");
    // The encoded forms are kept so that an escape such as %20 goes out as written; an empty path
    // becomes "/", since a request needs one.
    target.resource = parsed->encoded_path().empty() ? "/" : std::string(parsed->encoded_path());
    if (parsed->has_query())
        target.resource += "?" + std::string(parsed->encoded_query());
    return target;
}

bool is_valid_header_value(std::string_view value)
{
    // Control characters are refused, tab excepted, because a line break would end the header
    // early. The unsigned type matters: as a signed char, byte 0xC3 would be negative and be taken
    // for a control character.
    for (unsigned char c : value)
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return false;
    return true;
}

// The Host header value: the host, with the port when it is not the scheme's own.
std::string host_header(const Target& target)
{
    // Port "443" is left off for TLS, while plain port "8080" on host "::1" gives "[::1]:8080".
    bool default_port = target.port == (target.tls ? "443" : "80");
    bool ipv6 = target.host.find(':') != std::string::npos;
    std::string host = ipv6 ? fmt::format("[{}]", target.host) : target.host;
    return default_port ? host : fmt::format("{}:{}", host, target.port);
}

template <class Stream>
asio::awaitable<std::expected<void, ConnectFailure>> upgrade(Stream& stream, const Target& target,
                                                             const std::string& authorization)
{
    // The decorator stays with the stream after this coroutine ends, so it holds its own copy of
    // the header value.
    stream.set_option(websocket::stream_base::decorator([authorization](websocket::request_type& request) {
        request.set(beast::http::field::authorization, authorization);
        request.set(beast::http::field::user_agent, "Zintra");
    }));
    websocket::response_type response;
    auto [error] = co_await stream.async_handshake(response, host_header(target), target.resource, as_tuple);
    if (!error)
        co_return std::expected<void, ConnectFailure>{};
    bool refused = response.result() == beast::http::status::unauthorized;
    // The status is reported only when an HTTP answer declined the upgrade: a 429 gives status
    // 429, while a connection lost midway gives 0.
    unsigned status = error == websocket::error::upgrade_declined ? response.result_int() : 0;
    co_return std::unexpected(ConnectFailure{refused, refused ? "401 Unauthorized" : error.message(), status});
}

asio::awaitable<std::expected<tcp::resolver::results_type, ConnectFailure>> resolve(const Target& target)
{
    tcp::resolver resolver(co_await asio::this_coro::executor);
    auto [error, results] = co_await resolver.async_resolve(target.host, target.port, as_tuple);
    if (error)
        co_return std::unexpected(ConnectFailure{false, error.message()});
    co_return results;
}

asio::awaitable<std::expected<std::unique_ptr<BackendSocket>, ConnectFailure>>
connect_plain(const Target& target, const std::string& authorization)
{
    auto endpoints = co_await resolve(target);
    if (!endpoints)
        co_return std::unexpected(endpoints.error());
    auto stream = std::make_unique<PlainStream>(co_await asio::this_coro::executor);
    auto [error, endpoint] = co_await beast::get_lowest_layer(*stream).async_connect(*endpoints, as_tuple);
    if (error)
        co_return std::unexpected(ConnectFailure{false, error.message()});
    if (auto upgraded = co_await upgrade(*stream, target, authorization); !upgraded)
        co_return std::unexpected(upgraded.error());
    co_return std::make_unique<SocketOver<PlainStream>>(std::move(stream));
}

// Verification and the server name have to be set before the handshake, which uses both. The
// context is passed on to the socket because the stream was built on a reference to it.
asio::awaitable<std::expected<std::unique_ptr<BackendSocket>, ConnectFailure>>
connect_tls(const Target& target, const std::string& authorization)
{
    auto tls = std::make_shared<ssl::context>(ssl::context::tls_client);
    beast::error_code setup_error;
    tls->set_default_verify_paths(setup_error);
    if (setup_error)
        co_return std::unexpected(ConnectFailure{false, setup_error.message()});
    tls->set_verify_mode(ssl::verify_peer);

    auto endpoints = co_await resolve(target);
    if (!endpoints)
        co_return std::unexpected(endpoints.error());
    auto stream = std::make_unique<TlsStream>(co_await asio::this_coro::executor, *tls);
    auto& tls_layer = stream->next_layer();
    // A trusted chain alone would accept a certificate issued for another host; this ties it to
    // the host asked for.
    tls_layer.set_verify_callback(ssl::host_name_verification(target.host));
    // Lets a server with several hosts behind one address choose the right certificate.
    if (!SSL_set_tlsext_host_name(tls_layer.native_handle(), target.host.c_str()))
        co_return std::unexpected(ConnectFailure{false, "cannot set the TLS server name"});
    auto [error, endpoint] = co_await beast::get_lowest_layer(*stream).async_connect(*endpoints, as_tuple);
    if (error)
        co_return std::unexpected(ConnectFailure{false, error.message()});
    auto [tls_error] = co_await tls_layer.async_handshake(ssl::stream_base::client, as_tuple);
    if (tls_error)
        co_return std::unexpected(ConnectFailure{false, tls_error.message()});
    if (auto upgraded = co_await upgrade(*stream, target, authorization); !upgraded)
        co_return std::unexpected(upgraded.error());
    co_return std::make_unique<SocketOver<TlsStream>>(std::move(stream), std::move(tls));
}

}  // namespace

asio::awaitable<std::expected<std::unique_ptr<BackendSocket>, ConnectFailure>>
connect_backend_socket(std::string url, std::string access_token)
{
    auto target = parse_target(url);
    if (!target)
        co_return std::unexpected(ConnectFailure{false, target.error()});
    std::string authorization = fmt::format("Bearer {}", access_token);
    if (!is_valid_header_value(authorization))
        co_return std::unexpected(ConnectFailure{false, "the access token is not a valid header value"});
    if (target->tls)
        co_return co_await connect_tls(*target, authorization);
    co_return co_await connect_plain(*target, authorization);
}

}  // namespace ws_client
