/*
 * Blocking HTTP/1.1 clients turn request builders into throughput and latency figures. A benchmark
 * usually creates a private database first, then registers users for their bearer tokens, and then
 * runs the load, in which each client thread owns one connection and asks a callback for its next
 * request. The times gathered per thread are merged only after the threads have been joined, so
 * the lists need no lock. Exchanges report failure as status 0, whereas the setup helpers throw,
 * because a run without its users or database has nothing to measure.
 */
#pragma once
// Keep-alive HTTP clients on 127.0.0.1 for the server benchmarks: one
// connection's exchanges, many connections sending for a while with the
// throughput and quantiles of their answers' times, the users they act for and
// the private database the server runs on.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "clock/now_millis.hpp"
#include "server/store/database.hpp"
#include "support/paired_ratio.hpp"
#include "json/value.hpp"

namespace bench_server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using HttpRequest = bhttp::request<bhttp::string_body>;

// One keep-alive connection, opened again when the server closes it; from
// `source` when given (any of 127.0.0.0/8, so that limits kept per address let a
// benchmark act for many users).
class Connection {
public:
    explicit Connection(std::uint16_t port, std::string source = {})
        : endpoint_(asio::ip::make_address("127.0.0.1"), port)
        , source_(std::move(source))
    {
    }

    // The status of the answer, or 0 when the exchange failed.
    unsigned exchange(HttpRequest& request, std::string* body = nullptr)
    {
        beast::error_code error;
        // A fresh connection and one closed by an earlier exchange both arrive here with a closed
        // socket, so connecting is part of the exchange and of any time measured around it.
        if (!stream_.socket().is_open())
            open(error);
        if (!error)
            bhttp::write(stream_, request, error);
        bhttp::response_parser<bhttp::string_body> parser;
        // 256 << 20 is 268,435,456 bytes. Beast's much smaller default limit would turn a long
        // list reply into an error, and so into status 0.
        parser.body_limit(256ull << 20);
        if (!error)
            bhttp::read(stream_, buffer_, parser, error);
        // A failed connect, write or read ends here. Closing drops a half-finished exchange, so
        // that the next call starts on a new connection; the request is not sent again.
        if (error) {
            stream_.close();
            return 0;
        }
        // The server asked to end the connection. The parser already holds the whole answer, so
        // the status and body can still be read after the close.
        if (!parser.get().keep_alive())
            stream_.close();
        if (body)
            *body = parser.get().body();
        return parser.get().result_int();
    }

private:
    void open(beast::error_code& error)
    {
        // The source address must be bound between opening and connecting, hence the three
        // separate steps. Port 0 lets the system pick a free local port.
        if (!source_.empty()) {
            stream_.socket().open(asio::ip::tcp::v4(), error);
            if (!error)
                stream_.socket().bind({asio::ip::make_address(source_), 0}, error);
            if (!error)
                stream_.socket().connect(endpoint_, error);
            return;
        }
        stream_.connect(endpoint_, error);
    }

    // Declared before the stream, which is constructed from it and must be destroyed first.
    asio::io_context context_;
    beast::tcp_stream stream_{context_};
    // Kept between exchanges, since a read may take in bytes beyond the end of one message.
    beast::flat_buffer buffer_;
    asio::ip::tcp::endpoint endpoint_;
    std::string source_;
};

inline HttpRequest request(bhttp::verb method, const std::string& target, const std::string& token = {},
                           std::string body = {})
{
    // 11 means HTTP/1.1, where connections stay open unless one side says otherwise.
    HttpRequest made{method, target, 11};
    made.set(bhttp::field::host, "127.0.0.1");
    if (!token.empty())
        made.set(bhttp::field::authorization, "Bearer " + token);
    if (!body.empty()) {
        made.set(bhttp::field::content_type, "application/json");
        made.body() = std::move(body);
    }
    // Sets the length header from the body, so it has to come after the body is assigned.
    made.prepare_payload();
    return made;
}

struct Outcome {
    double per_second = 0;
    double p50_ms = 0;
    double p99_ms = 0;
    std::size_t failed = 0;
};

// The outcome of `latencies` (one list per client) gathered over `elapsed` seconds.
inline Outcome outcome_of(const std::vector<std::vector<double>>& latencies, std::size_t failed, double elapsed)
{
    std::vector<double> all;
    for (const auto& each : latencies)
        all.insert(all.end(), each.begin(), each.end());
    // The rate covers every timed exchange, failed ones included: 900 answers and 100 failures
    // over 5 seconds give 200 per second with `failed` at 100.
    return {static_cast<double>(all.size()) / elapsed, bench::quantile(all, 0.5), bench::quantile(all, 0.99), failed};
}

// `clients` connections sending what `next` makes for `seconds`, each waiting for its answer.
inline Outcome load(std::uint16_t port, int clients, double seconds,
                    const std::function<HttpRequest(int client, int n)>& next)
{
    // Sized before any thread starts, so each thread appends to its own list without moving
    // another's. `next` is shared by all the threads and must bear concurrent calls.
    std::vector<std::vector<double>> latencies(clients);
    std::atomic<std::size_t> failed{0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client)
        threads.emplace_back([&, client] {
            Connection connection(port);
            // The deadline is checked only between requests. One already sent is waited for, which
            // is why the elapsed time below is taken after the joins and not assumed to equal
            // `seconds`.
            for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
                HttpRequest sent = next(client, n);
                unsigned status = 0;
                // Building the request stays outside the timing; a reconnect falls inside it.
                latencies[client].push_back(bench::time_ms([&] { status = connection.exchange(sent); }));
                if (status != 200)
                    ++failed;
            }
        });
    const auto started = std::chrono::steady_clock::now();
    for (auto& thread : threads)
        thread.join();
    return outcome_of(latencies, failed.load(),
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

// The id depends on `n` alone, so a later push of the same number addresses the task that the
// import created.
inline json::Value task(std::int64_t n, const std::string& title)
{
    return {{"id", "task-" + std::to_string(n)},
            {"title", title},
            {"description", "A task of the benchmark's, with a line of text as most have."},
            {"createdAt", 1'700'000'000'000},
            {"updatedAt", clock_time::now_millis()},
            {"tags", json::Value::array({"work", "bench"})}};
}

// A registered user with `size` tasks, imported in one request.
inline std::string user_with_tasks(std::uint16_t port, std::int64_t size, const std::string& email,
                                   const std::string& source = {})
{
    Connection connection(port, source);
    json::Value sign_in = {{"email", email},
                           {"password", "a long enough password"},
                           {"deviceName", "Bench"},
                           {"devicePlatform", "windows"}};
    HttpRequest registration = request(bhttp::verb::post, "/v1/auth/register", {}, sign_in.dump());
    std::string answer;
    // Registration must answer 201, while the import below must answer 200; any other status,
    // including 0, throws.
    if (connection.exchange(registration, &answer) != 201)
        throw std::runtime_error("registration failed: " + answer);
    const std::string token = json::Value::parse(answer)["accessToken"];
    json::Value objects = json::Value::array();
    for (std::int64_t n = 0; n < size; ++n)
        objects.push_back({{"objectId", "task-" + std::to_string(n)}, {"data", task(n, "task " + std::to_string(n))}});
    HttpRequest import =
        request(bhttp::verb::post, "/v1/workspace/tasks/import", token, json::Value{{"objects", objects}}.dump());
    if (connection.exchange(import, &answer) != 200)
        throw std::runtime_error("import failed: " + answer.substr(0, 300));
    return token;
}

// A database of the run's own on the cluster the URL names.
inline std::string own_postgres_database(const std::string& url)
{
    const std::string name = fmt::format("zbench_{}", ::getpid());
    auto admin = server_store::open_postgres(url);
    if (!admin)
        throw std::runtime_error(admin.error());
    // PostgreSQL takes no bound parameter for a database name, so it is joined into the statement.
    // A fixed prefix and the process id need no quoting.
    if (auto made = (*admin)->execute("CREATE DATABASE " + name, {}); !made)
        throw std::runtime_error(made.error());
    const auto path = url.find('/', url.find("://") + 3);
    const auto options = url.find('?', path);
    return url.substr(0, path + 1) + name + (options == std::string::npos ? "" : url.substr(options));
}

}  // namespace bench_server
