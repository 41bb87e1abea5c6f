#include "loopback_http/server.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

boost::asio::awaitable<loopback_http::Answer> answer_ok(loopback_http::Request)
{
    co_return loopback_http::Answer::respond({200, "{}", "application/json", {}});
}

tcp::endpoint loopback(std::uint16_t port) { return {asio::ip::make_address("127.0.0.1"), port}; }

bool can_connect(std::uint16_t port)
{
    asio::io_context io;
    tcp::socket socket(io);
    boost::system::error_code error;
    socket.connect(loopback(port), error);
    return !error;
}

// Runs what the server left on its context; a server that still waits for
// connections keeps the context from running out of work.
void run_to_the_end(asio::io_context& io)
{
    io.run_for(std::chrono::seconds(10));
    EXPECT_TRUE(io.stopped()) << "something is still being served";
}

TEST(LoopbackServer, GoingBeforeItsContextHasRunStopsListeningWithoutTouchingTheServer)
{
    asio::io_context io;
    std::uint16_t port = 0;
    {
        loopback_http::Server server(io.get_executor(), answer_ok);
        port = server.port();
    }
    run_to_the_end(io);
    EXPECT_FALSE(can_connect(port));
}

// The owner frees the server once it has drained, as a stopping MCP server
// does. Here the listener's accept completes just after the shut-down was
// asked for, so it reaches the listener only once the server has gone: that
// connection is closed unanswered, and nothing touches the freed server.
TEST(LoopbackServer, AConnectionAcceptedJustAsTheServerShutsDownAndGoesIsClosed)
{
    asio::io_context io;
    auto server = std::make_unique<loopback_http::Server>(io.get_executor(), answer_ok);
    const auto port = server->port();
    io.poll();  // the listener now waits for a connection

    asio::io_context client_io;
    tcp::socket client(client_io);
    client.connect(loopback(port));
    bool drained = false;
    // Posted, so that it runs after the context has seen the connection
    // arrive but before the listener has taken it.
    asio::post(io, [&] {
        server->shut_down([&] {
            drained = true;
            server.reset();
        });
    });
    run_to_the_end(io);

    EXPECT_TRUE(drained);
    EXPECT_EQ(server, nullptr);
    char byte = 0;
    boost::system::error_code error;
    asio::read(client, asio::buffer(&byte, 1), error);
    EXPECT_EQ(error, asio::error::eof) << "the connection was never accepted";
    EXPECT_FALSE(can_connect(port));
}

}  // namespace
