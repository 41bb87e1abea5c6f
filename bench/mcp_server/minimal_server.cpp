// The baselines of the MCP load: the least an HTTP server on loopback can do for a
// JSON-RPC request, on one thread that reads each request and answers it at once.
//   zintra-bench-minimal-mcp ping     answers every request with an empty result
//   zintra-bench-minimal-mcp insert   inserts one row per request into a SQLite file
//                                     (WAL, synchronous FULL: a durable insert, SQLite
//                                     syncing the log before it lets go of the write
//                                     lock) and then answers
// It prints {"port":N,"token":"…"} on its first line, as the MCP test server does, and
// ends when its standard input closes. Each request's id is written back, so that the
// load can check that every request got its own answer.
#include "sqlite/connection.hpp"
#include "sqlite/statement.hpp"
#include "json/format.hpp"
#include "json/value.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

namespace {

constexpr const char* token = "minimal-baseline-token";

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "zintra-bench-minimal-mcp: %s\n", what.c_str());
    std::exit(1);
}

// One durable insert per request, as a store's write is.
class Inserts {
public:
    explicit Inserts(const std::filesystem::path& file)
    {
        // Synced by SQLite inside each commit, under the write lock (synchronous FULL).
        auto opened = sqlite::Connection::open(file, sqlite::CommitSync::inside_the_commit);
        if (!opened)
            fail(opened.error());
        connection_.emplace(std::move(*opened));
        if (auto made = connection_->execute("CREATE TABLE rows (id INTEGER PRIMARY KEY, body TEXT NOT NULL)"); !made)
            fail(made.error());
    }

    void insert(const std::string& body)
    {
        auto statement = connection_->prepare("INSERT INTO rows (body) VALUES (?1)");
        if (!statement || !statement->bind(1, body) || !statement->step())
            fail("the insert failed");
    }

private:
    std::optional<sqlite::Connection> connection_;
};

std::string answer_for(const std::string& body)
{
    json::Value request = json::Value::parse(body, nullptr, false);
    json::Value id = request.is_object() && request.contains("id") ? request["id"] : json::Value();
    std::string text;
    json::append_value(text, json::Value{{"jsonrpc", "2.0"}, {"id", id}, {"result", json::Value::object()}});
    return text;
}

asio::awaitable<void> serve(tcp::socket socket, Inserts* inserts)
{
    boost::beast::flat_buffer buffer;
    for (;;) {
        http::request<http::string_body> request;
        boost::system::error_code error;
        co_await http::async_read(socket, buffer, request, asio::redirect_error(asio::use_awaitable, error));
        if (error)
            co_return;
        if (inserts)
            inserts->insert(request.body());
        http::response<http::string_body> response{http::status::ok, request.version()};
        response.set(http::field::content_type, "application/json");
        response.keep_alive(request.keep_alive());
        response.body() = answer_for(request.body());
        response.prepare_payload();
        co_await http::async_write(socket, response, asio::redirect_error(asio::use_awaitable, error));
        if (error || !response.keep_alive())
            co_return;
    }
}

asio::awaitable<void> accept(tcp::acceptor& acceptor, Inserts* inserts)
{
    for (;;) {
        tcp::socket socket = co_await acceptor.async_accept(asio::use_awaitable);
        socket.set_option(tcp::no_delay(true));
        asio::co_spawn(acceptor.get_executor(), serve(std::move(socket), inserts), asio::detached);
    }
}

// Stops the server once the one who started it closes its standard input.
asio::awaitable<void> until_stdin_closes(asio::io_context& io)
{
    asio::posix::stream_descriptor input(io, ::dup(STDIN_FILENO));
    asio::streambuf sink;
    boost::system::error_code error;
    while (!error)
        co_await asio::async_read(input, sink, asio::transfer_at_least(1),
                                  asio::redirect_error(asio::use_awaitable, error));
    io.stop();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "ping" && mode != "insert")
        fail("usage: zintra-bench-minimal-mcp ping|insert");
    std::optional<Inserts> inserts;
    std::filesystem::path folder;
    if (mode == "insert") {
        char pattern[] = "/tmp/zintra-minimal-mcp-XXXXXX";
        if (!::mkdtemp(pattern))
            fail("no temporary folder");
        folder = pattern;
        inserts.emplace(folder / "rows.sqlite3");
    }
    asio::io_context io(1);
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    std::printf("{\"port\":%u,\"token\":\"%s\"}\n", acceptor.local_endpoint().port(), token);
    std::fflush(stdout);
    asio::co_spawn(io, accept(acceptor, inserts ? &*inserts : nullptr), asio::detached);
    asio::co_spawn(io, until_stdin_closes(io), asio::detached);
    io.run();
    inserts.reset();
    if (!folder.empty())
        std::filesystem::remove_all(folder);
    return 0;
}
