#include "loopback_http/server.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>

#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// The server on a thread of its own, for tests that talk to it with blocking sockets.
class RunningServer {
public:
    explicit RunningServer(loopback_http::Options options = {}, loopback_http::Handler handler = answer_ok)
        : server_(io_.get_executor(), std::move(handler), 0, std::move(options))
    {
        thread_ = std::thread([this] { io_.run(); });
    }
    ~RunningServer()
    {
        io_.stop();
        thread_.join();
    }
    std::uint16_t port() const { return server_.port(); }

private:
    asio::io_context io_;
    loopback_http::Server server_;
    std::thread thread_;
};

// A client socket whose reads give up after ten seconds, so that a server that
// never answers fails the test instead of holding it.
struct Client {
    asio::io_context io;
    tcp::socket socket{io};

    Client() { socket.open(tcp::v4()); }
    void connect(std::uint16_t port)
    {
        timeval limit{10, 0};
        setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        socket.connect(loopback(port));
    }
    void send(std::string_view bytes) { asio::write(socket, asio::buffer(bytes)); }
    // What a client does once it has its answer; the server stops reading then.
    void finish_sending() { socket.shutdown(tcp::socket::shutdown_send); }
    // Everything until the server closes (error: eof) or a read times out.
    // Read with recv itself: Asio's blocking read would wait on past the time-out.
    std::string read_to_end(boost::system::error_code& error)
    {
        std::string received;
        char piece[4096];
        for (;;) {
            ssize_t got = ::recv(socket.native_handle(), piece, sizeof piece, 0);
            if (got > 0) {
                received.append(piece, static_cast<std::size_t>(got));
                continue;
            }
            error = got == 0 ? boost::system::error_code(asio::error::eof)
                             : boost::system::error_code(errno, boost::system::system_category());
            return received;
        }
    }
    std::string read_to_end()
    {
        boost::system::error_code ignored;
        return read_to_end(ignored);
    }
};

constexpr std::string_view closing_get = "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

TEST(LoopbackServer, AcceptingGoesOnAfterTheProcessRanOutOfDescriptors)
{
    asio::io_context io;
    loopback_http::Server server(io.get_executor(), answer_ok);
    io.poll();
    Client client;

    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit lowered = original;
    lowered.rlim_cur = std::min<rlim_t>(original.rlim_cur, 4096);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> fillers;
    for (int fd = dup(0); fd >= 0; fd = dup(0))
        fillers.push_back(fd);
    client.connect(server.port());  // the socket was opened before, so this needs no descriptor
    while (io.poll() > 0) { }  // the accept fails: no descriptor is left for the connection
    for (int fd : fillers)
        close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &original), 0);

    std::thread serving([&] { io.run_for(std::chrono::seconds(10)); });
    client.send(closing_get);
    std::string answer = client.read_to_end();
    io.stop();
    serving.join();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
}

TEST(LoopbackServer, AHeadOverTheLimitIsAnswered431)
{
    RunningServer server;
    Client client;
    client.connect(server.port());
    client.send("GET / HTTP/1.1\r\nHost: x\r\nX-Padding: " + std::string(20 * 1024, 'a') + "\r\n\r\n");
    client.finish_sending();
    EXPECT_TRUE(client.read_to_end().starts_with("HTTP/1.1 431")) << "no 431";

    Client within;
    within.connect(server.port());
    within.send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\nX-Padding: " + std::string(8 * 1024, 'a') +
                "\r\n\r\n");
    EXPECT_TRUE(within.read_to_end().starts_with("HTTP/1.1 200"));
}

// A client that sends nothing, one that stops inside its head, and one that
// stops inside its body are each closed once the read time-out has passed.
TEST(LoopbackServer, ConnectionsThatStallWhileSendingARequestAreClosed)
{
    loopback_http::Options options;
    options.read_timeout = std::chrono::milliseconds(200);
    RunningServer server(options);
    for (std::string_view sent : {std::string_view(), std::string_view("GET / HTTP/1.1\r\nHost: x\r\nX-Slow: a"),
                                  std::string_view("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabc")}) {
        Client client;
        client.connect(server.port());
        if (!sent.empty())
            client.send(sent);
        boost::system::error_code error;
        EXPECT_EQ(client.read_to_end(error), "") << sent;
        EXPECT_EQ(error, asio::error::eof) << sent;
    }
}

// Idle connections beyond the cap make room for new ones, the one that has
// waited longest first; a request is answered all the same.
TEST(LoopbackServer, ConnectionsBeyondTheCapCloseTheLongestWaiting)
{
    loopback_http::Options options;
    options.max_connections = 4;
    RunningServer server(options);
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 10; ++i) {
        idle.push_back(std::make_unique<Client>());
        idle.back()->connect(server.port());
    }
    Client real;
    real.connect(server.port());
    real.send(closing_get);
    EXPECT_TRUE(real.read_to_end().starts_with("HTTP/1.1 200"));
    for (int i = 0; i < 7; ++i) {
        boost::system::error_code error;
        idle[i]->read_to_end(error);
        EXPECT_EQ(error, asio::error::eof) << "connection " << i << " is still open";
    }
}

// The check sees the head only: a refused request is answered at once, though
// its body never comes, and the handler never runs.
TEST(LoopbackServer, TheHeadCheckRefusesBeforeTheBodyIsRead)
{
    std::atomic<int> handled{0};
    loopback_http::Options options;
    options.body_limit = 1024;
    options.check_head = [](const loopback_http::Request& head) -> std::optional<loopback_http::Response> {
        if (head.header("x-key") == "open" && head.body.empty())
            return std::nullopt;
        return loopback_http::Response{401, "no", "text/plain", {}};
    };
    RunningServer server(options, [&](loopback_http::Request request) -> asio::awaitable<loopback_http::Answer> {
        ++handled;
        co_return loopback_http::Answer::respond({200, request.body, "text/plain", {}});
    });

    Client refused;
    refused.connect(server.port());
    refused.send("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1073741824\r\n\r\n");
    refused.finish_sending();
    EXPECT_TRUE(refused.read_to_end().starts_with("HTTP/1.1 401"));

    Client too_long;
    too_long.connect(server.port());
    too_long.send("POST / HTTP/1.1\r\nHost: x\r\nX-Key: open\r\nContent-Length: 1025\r\n\r\n");
    too_long.finish_sending();
    EXPECT_TRUE(too_long.read_to_end().starts_with("HTTP/1.1 413"));

    Client allowed;
    allowed.connect(server.port());
    allowed.send("POST / HTTP/1.1\r\nHost: x\r\nX-Key: open\r\nConnection: close\r\nContent-Length: 4\r\n\r\nbody");
    std::string answer = allowed.read_to_end();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
    EXPECT_TRUE(answer.ends_with("body")) << answer;
    EXPECT_EQ(handled.load(), 1);
}

}  // namespace
