#pragma once
// A WebSocket client of the server under test, as the program opens one: the
// upgrade with the bearer token, then frames read and written in the test's own
// thread.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace server_tests {

using Socket = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;

// The upgrade's answer: 101 with an open socket, or the refusal's status and body.
struct Opened {
    std::unique_ptr<Socket> socket;
    unsigned status = 0;
    std::string body;
};

inline Opened open_socket(boost::asio::io_context& io, std::uint16_t port, const std::string& token,
                          const std::string& target)
{
    namespace beast = boost::beast;
    namespace websocket = beast::websocket;
    Opened opened{std::make_unique<Socket>(io), 0, {}};
    opened.socket->next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port});
    opened.socket->set_option(websocket::stream_base::decorator([token](websocket::request_type& request) {
        if (!token.empty())
            request.set(beast::http::field::authorization, "Bearer " + token);
    }));
    websocket::response_type response;
    beast::error_code error;
    opened.socket->handshake(response, "127.0.0.1", target, error);
    opened.status = response.result_int();
    opened.body = response.body();
    if (error)
        opened.socket.reset();
    return opened;
}

}  // namespace server_tests
