#pragma once
// An authorised WebSocket client ("ws://" or "wss://"), over
// Boost.Beast. TLS verifies the server's certificate against the system's
// trust store and the host name. Pings from the server are answered with
// pongs by the socket itself while a read is pending.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace ws_client {

enum class MessageKind { text, binary };

struct Message {
    MessageKind kind = MessageKind::text;
    std::string payload;
};

class BackendSocket {
public:
    virtual ~BackendSocket() = default;
    // The next text or binary message; an error text when the server closed
    // the socket, the stream ended or the read failed.
    virtual boost::asio::awaitable<std::expected<Message, std::string>> read() = 0;
    virtual boost::asio::awaitable<std::expected<void, std::string>> write_binary(std::string bytes) = 0;
    virtual boost::asio::awaitable<std::expected<void, std::string>> write_text(std::string text) = 0;
    // A close message without code or reason; failures are of no interest.
    virtual boost::asio::awaitable<void> close() = 0;
    // Ends any pending operation at once (they complete with an error).
    virtual void cancel() = 0;
};

struct ConnectFailure {
    bool unauthorized = false;  // the upgrade was answered 401
    std::string text;
    unsigned status = 0;  // the HTTP status that answered the upgrade instead of switching, if any
};

// "Bearer {token}" in `Authorization`; a token that is not a valid header
// value is refused before any connection is tried.
boost::asio::awaitable<std::expected<std::unique_ptr<BackendSocket>, ConnectFailure>>
connect_backend_socket(std::string url, std::string access_token);

}  // namespace ws_client
