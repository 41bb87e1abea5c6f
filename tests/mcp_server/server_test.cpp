// The server on real sockets: where it listens, the guard and the body limit
// over HTTP, a stop that lets the request in progress finish, restarts, and
// the front end's control commands.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "fake_backend/fake_backend.hpp"
#include "local_store/secrets.hpp"
#include "mcp_home.hpp"
#include "mcp_server/commands.hpp"
#include "mcp_server/endpoint.hpp"
#include "json/read.hpp"

namespace {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using asio::ip::tcp;
using mcp_test::McpHome;

struct Reply {
    unsigned status = 0;
    std::string body;
    std::string header(std::string_view name) const
    {
        auto found = headers.find(name);
        return found == headers.end() ? std::string() : std::string(found->value());
    }
    bhttp::fields headers;
};

Reply exchange(std::uint16_t port, bhttp::verb method, std::string body,
               std::vector<std::pair<std::string, std::string>> headers = {})
{
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    bhttp::request<bhttp::string_body> request{method, "/mcp", 11};
    request.set(bhttp::field::host, "127.0.0.1");
    for (const auto& [name, value] : headers)
        request.set(name, value);
    request.body() = std::move(body);
    request.prepare_payload();
    boost::system::error_code ignored;
    bhttp::write(socket, request, ignored);
    boost::beast::flat_buffer buffer;
    bhttp::response<bhttp::string_body> response;
    bhttp::read(socket, buffer, response);
    return {response.result_int(), response.body(), response.base()};
}

std::string ping() { return R"({"jsonrpc":"2.0","id":1,"method":"ping"})"; }

bool can_connect(const asio::ip::address& address, std::uint16_t port)
{
    asio::io_context io;
    tcp::socket socket(io);
    boost::system::error_code error;
    socket.connect(tcp::endpoint(address, port), error);
    return !error;
}

// A port nothing listens on right now.
std::uint16_t free_port()
{
    asio::io_context io;
    tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return probe.local_endpoint().port();
}

std::string token_of(McpHome& home)
{
    auto token = local_store::read_secret(*home.context().credentials, local_store::mcp_server_token_entry);
    return token && *token ? **token : std::string();
}

class Server : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto started = home.server().start(home.app(), 0);
        ASSERT_TRUE(started) << started.error();
        port = *started;
        bearer = {{"Authorization", "Bearer " + token_of(home)}};
    }

    McpHome home;
    std::uint16_t port = 0;
    std::vector<std::pair<std::string, std::string>> bearer;
};

TEST_F(Server, ListensOnTheIpv4LoopbackAddressAlone)
{
    EXPECT_TRUE(can_connect(asio::ip::make_address("127.0.0.1"), port));
    EXPECT_FALSE(can_connect(asio::ip::make_address("127.0.0.2"), port));
    EXPECT_FALSE(can_connect(asio::ip::make_address("::1"), port));
    ifaddrs* interfaces = nullptr;
    ASSERT_EQ(getifaddrs(&interfaces), 0);
    for (ifaddrs* item = interfaces; item; item = item->ifa_next) {
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET)
            continue;
        auto* inet = reinterpret_cast<sockaddr_in*>(item->ifa_addr);
        asio::ip::address_v4 address(ntohl(inet->sin_addr.s_addr));
        if (address != asio::ip::make_address_v4("127.0.0.1")) {
            EXPECT_FALSE(can_connect(address, port)) << address.to_string();
        }
    }
    freeifaddrs(interfaces);
}

TEST_F(Server, TheGuardAndTheBodyLimitOverHttp)
{
    EXPECT_EQ(exchange(port, bhttp::verb::post, ping(), bearer).body, R"({"id":1,"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(exchange(port, bhttp::verb::post, ping()).status, 401u);
    auto wrong = exchange(port, bhttp::verb::post, ping(), {{"Authorization", "Bearer not-the-token"}});
    EXPECT_EQ(wrong.status, 401u);
    EXPECT_EQ(wrong.header("WWW-Authenticate"), "Bearer");
    auto web = bearer;
    web.emplace_back("Origin", "https://example.com");
    EXPECT_EQ(exchange(port, bhttp::verb::post, ping(), web).status, 403u);
    EXPECT_EQ(exchange(port, bhttp::verb::get, "").status, 405u);

    std::string at_limit = ping();
    at_limit.resize(mcp_server::body_limit, ' ');
    EXPECT_EQ(exchange(port, bhttp::verb::post, at_limit, bearer).status, 200u);
    std::string over_limit = at_limit + " ";
    auto refused = exchange(port, bhttp::verb::post, over_limit, bearer);
    EXPECT_EQ(refused.status, 413u);
    EXPECT_EQ(refused.body, "Failed to buffer the request body: length limit exceeded");
    auto notification = exchange(port, bhttp::verb::post, R"({"jsonrpc":"2.0","method":"notifications/x"})", bearer);
    EXPECT_EQ(notification.status, 202u);
    EXPECT_EQ(notification.header("Content-Type"), "");
}

// Without the token nothing past the head is read: a refused request that
// announces a body over the limit is answered 401, not 413.
TEST_F(Server, TheGuardAnswersBeforeTheBodyIsRead)
{
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    std::string head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1073741824\r\n\r\n";
    asio::write(socket, asio::buffer(head));
    socket.shutdown(tcp::socket::shutdown_send);
    boost::beast::flat_buffer buffer;
    bhttp::response<bhttp::string_body> response;
    bhttp::read(socket, buffer, response);
    EXPECT_EQ(response.result_int(), 401u);
}

// Another process on this machine opens 1,100 connections and leaves them
// idle, one of them inside its head, while this process may open no more than
// 1,024 descriptors: a request with the token is still answered, and the store
// can still be written.
TEST_F(Server, HeldConnectionsLeaveRoomForTheUserAndTheStore)
{
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    constexpr int held = 1100;
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Only system calls from here on: the parent has other threads.
        close(ready[0]);
        close(release[1]);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < held; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                _exit(1);
            if (i == held - 1) {
                constexpr char partial[] = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
                if (::write(fd, partial, sizeof partial - 1) < 0)
                    _exit(1);
            }
        }
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1)
            _exit(1);
        ::read(release[0], &byte, 1);
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    rlimit lowered = original;
    lowered.rlim_cur = std::min<rlim_t>(original.rlim_cur, 1024);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the holder could not open its connections";

    auto answered = std::async(std::launch::async, [&] { return exchange(port, bhttp::verb::post, ping(), bearer); });
    bool in_time = answered.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!in_time)
        home.server().stop();  // so that the waiting request ends
    auto created = home.call("task_create", {{"title", "Still saved"}});

    close(release[1]);
    close(ready[0]);
    waitpid(holder, nullptr, 0);
    setrlimit(RLIMIT_NOFILE, &original);
    ASSERT_TRUE(in_time) << "the request was not answered";
    EXPECT_EQ(answered.get().body, R"({"id":1,"jsonrpc":"2.0","result":{}})");
    EXPECT_TRUE(created) << created.error();
}

TEST_F(Server, StartingAgainReplacesTheServerAndAStopFinishesTheRequestInProgress)
{
    auto again = home.server().start(home.app(), port);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, port);
    EXPECT_EQ(exchange(port, bhttp::verb::post, ping(), bearer).status, 200u);

    // A port another program holds.
    asio::io_context io;
    tcp::acceptor other(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    auto taken = home.server().start(home.app(), other.local_endpoint().port());
    ASSERT_FALSE(taken);
    EXPECT_TRUE(taken.error().starts_with("could not open port " + std::to_string(other.local_endpoint().port()) +
                                          " for the MCP server \u2014 is something else using it? ("))
        << taken.error();
    EXPECT_FALSE(home.server().is_running());
    EXPECT_FALSE(can_connect(asio::ip::make_address("127.0.0.1"), port));
}

// A server whose store is signed in to a fake backend that tests can slow down.
class SignedInServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        home.sync_v2(false);
        auto port = home.server().start(home.app(), 0);
        ASSERT_TRUE(port) << port.error();
        started = *port;
        bearer = {{"Authorization", "Bearer " + token_of(home)}};
    }

    Reply list_tasks()
    {
        return exchange(started, bhttp::verb::post,
                        R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"tasks_list"}})", bearer);
    }

    fake_backend::FakeBackend backend;
    std::string user = backend.add_account("ada@example.com", "secret-password");
    McpHome home{backend, user};
    std::uint16_t started = 0;
    std::vector<std::pair<std::string, std::string>> bearer;
};

TEST_F(SignedInServer, ARequestInProgressGetsItsWholeAnswer)
{
    backend.delay_next("/v1/workspace/tasks", std::chrono::milliseconds(700), 5);
    auto in_progress = std::async(std::launch::async, [&] { return list_tasks(); });
    while (backend.count("GET", "/v1/workspace/tasks") == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    home.server().stop();
    auto reply = in_progress.get();
    EXPECT_EQ(reply.status, 200u);
    auto body = json::read_text<json::Value>(reply.body);
    ASSERT_TRUE(body) << reply.body;
    EXPECT_EQ((*body)["result"]["isError"], false);
    EXPECT_FALSE(can_connect(asio::ip::make_address("127.0.0.1"), started));
}

TEST_F(SignedInServer, APingIsAnsweredWhileEveryPoolThreadWaitsOnATool)
{
    // More tool calls than the pool has threads, each held by a slow backend.
    constexpr int held = 5;
    backend.delay_next("/v1/workspace/tasks", std::chrono::seconds(3), held);
    std::vector<std::future<Reply>> tools;
    for (int i = 0; i < held; ++i)
        tools.push_back(std::async(std::launch::async, [&] { return list_tasks(); }));
    while (backend.count("GET", "/v1/workspace/tasks") < 4)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    auto pong = json::read_text<json::Value>(exchange(started, bhttp::verb::post, ping(), bearer).body);
    ASSERT_TRUE(pong);
    EXPECT_EQ(*pong, (json::Value{{"jsonrpc", "2.0"}, {"id", 1}, {"result", json::Value::object()}}));
    const std::string initialize =
        R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})";
    EXPECT_EQ(exchange(started, bhttp::verb::post, initialize, bearer).status, 200u);
    // Answered while the tools still wait: none of them has its reply yet.
    for (auto& tool : tools)
        EXPECT_EQ(tool.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    for (auto& tool : tools)
        EXPECT_EQ(tool.get().status, 200u);
}

TEST(McpRouting, OnlyABodyThatMayCallAToolWaitsForThePool)
{
    auto post = [](std::string body) {
        loopback_http::Request request;
        request.method = "POST";
        request.path = "/mcp";
        request.body = std::move(body);
        return request;
    };
    EXPECT_FALSE(mcp_server::needs_work(post(ping())));
    EXPECT_FALSE(mcp_server::needs_work(post(R"([{"jsonrpc":"2.0","id":1,"method":"tools/list"}])")));
    EXPECT_TRUE(mcp_server::needs_work(post(R"({"jsonrpc":"2.0","id":1,"method":"tools/call"})")));
    // A method name spelled through an escape still reaches the pool.
    EXPECT_TRUE(mcp_server::needs_work(post(R"({"jsonrpc":"2.0","id":1,"method":"tools\/call"})")));
    EXPECT_TRUE(mcp_server::needs_work(post(R"({"jsonrpc":"2.0","id":1,"method":"\u0074ools/call"})")));
    auto get = post(ping());
    get.method = "GET";
    EXPECT_FALSE(mcp_server::needs_work(get));
}

class ControlCommands : public ::testing::Test {
protected:
    json::Value run(std::string_view name, const json::Value& args = json::Value::object())
    {
        auto reply = invoke(name, args);
        EXPECT_TRUE(reply) << name << ": " << reply.error();
        auto* text = reply ? reply->text() : nullptr;
        return text ? json::read_text<json::Value>(text->text).value_or(json::Value()) : json::Value();
    }
    command::CommandReply invoke(std::string_view name, const json::Value& args)
    {
        for (const auto& entry : mcp_server::commands())
            if (entry.name == name)
                return entry.run(command::CallContext{name, args, "main", home.app()});
        return std::unexpected("no command");
    }

    McpHome home;
};

TEST_F(ControlCommands, AFreshInstallationAnswersTheDefaultsWithANewStoredToken)
{
    auto status = run("mcp_status");
    EXPECT_EQ(status["enabled"], false);
    EXPECT_EQ(status["running"], false);
    EXPECT_EQ(status["port"], 7377);
    EXPECT_EQ(status["url"], "http://127.0.0.1:7377/mcp");
    EXPECT_EQ(status["token"].get<std::string>().size(), 43u);
    EXPECT_EQ(status["token"], token_of(home));
    EXPECT_FALSE(status.contains("error"));
    EXPECT_EQ(run("mcp_status")["token"], status["token"]);
}

TEST_F(ControlCommands, PortSwitchTokenAndTheSettingsStayOnThisDevice)
{
    EXPECT_EQ(invoke("mcp_set_port", {{"port", 1023}}).error(), "choose a port of 1024 or above");
    const auto port = free_port();
    auto stored = run("mcp_set_port", {{"port", port}});
    EXPECT_EQ(stored["port"], port);
    EXPECT_EQ(stored["running"], false);

    auto on = run("mcp_set_enabled", {{"enabled", true}});
    EXPECT_EQ(on["enabled"], true);
    EXPECT_EQ(on["running"], true);
    EXPECT_TRUE(can_connect(asio::ip::make_address("127.0.0.1"), port));
    const std::string old_token = on["token"];

    auto renewed = run("mcp_regenerate_token");
    EXPECT_NE(renewed["token"], old_token);
    EXPECT_EQ(renewed["running"], true);
    EXPECT_EQ(exchange(port, bhttp::verb::post, ping(), {{"Authorization", "Bearer " + old_token}}).status, 401u);
    EXPECT_EQ(
        exchange(port, bhttp::verb::post, ping(), {{"Authorization", "Bearer " + renewed["token"].get<std::string>()}})
            .status,
        200u);

    // The settings are this device's: no outbox row, never marked for a push.
    EXPECT_EQ(home.count("SELECT COUNT(*) FROM sync_outbox WHERE collection = 'mcpServer'"), 0);
    EXPECT_TRUE(home.dirty("mcpServer").empty());

    // A port another program holds: the command succeeds and the status tells.
    asio::io_context io;
    tcp::acceptor other(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    auto moved = run("mcp_set_port", {{"port", other.local_endpoint().port()}});
    EXPECT_EQ(moved["running"], false);
    EXPECT_TRUE(moved["error"].get<std::string>().starts_with("could not open port")) << moved.dump();
    auto off = run("mcp_set_enabled", {{"enabled", false}});
    EXPECT_EQ(off["running"], false);
    EXPECT_EQ(off["error"], moved["error"]);
}

TEST_F(ControlCommands, AFailingCredentialStoreFailsTheStatusInsteadOfAnsweringWithoutAToken)
{
    auto* memory = dynamic_cast<platform::credentials::MemoryCredentialStore*>(home.context().credentials.get());
    ASSERT_NE(memory, nullptr);
    memory->fail_with("the keyring is locked");
    EXPECT_EQ(invoke("mcp_status", json::Value::object()).error(), "the keyring is locked");
}

}  // namespace
