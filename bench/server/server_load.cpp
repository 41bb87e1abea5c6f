// zintra-server under load from concurrent keep-alive clients on 127.0.0.1:
// requests per second and p99 of a sync v2 push and of a legacy whole-collection
// list, for a user with 1,000 and with 10,000 tasks, on SQLite and (when
// ZINTRA_TEST_POSTGRES_URL names a database, as scripts/with_postgres.sh does)
// on PostgreSQL, against the same server answering a fixed body (/healthz),
// measured in the same run before and after.
//
//   bench_server            5 s a case
//   bench_server --short    a moment a case, to check that it still runs
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "clock/now_millis.hpp"
#include "io_runtime/io_runtime.hpp"
#include "server/main/server.hpp"
#include "server/store/database.hpp"
#include "support/paired_ratio.hpp"
#include "json/value.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using HttpRequest = bhttp::request<bhttp::string_body>;

constexpr int clients = 8;
constexpr std::int64_t sizes[] = {1'000, 10'000};

// One keep-alive connection, opened again when the server closes it.
class Connection {
public:
    explicit Connection(std::uint16_t port)
        : endpoint_(asio::ip::make_address("127.0.0.1"), port)
    {
    }

    // The status of the answer, or 0 when the exchange failed.
    unsigned exchange(HttpRequest& request, std::string* body = nullptr)
    {
        beast::error_code error;
        if (!stream_.socket().is_open())
            stream_.connect(endpoint_, error);
        if (!error)
            bhttp::write(stream_, request, error);
        bhttp::response_parser<bhttp::string_body> parser;
        parser.body_limit(256ull << 20);
        if (!error)
            bhttp::read(stream_, buffer_, parser, error);
        if (error) {
            stream_.close();
            return 0;
        }
        if (!parser.get().keep_alive())
            stream_.close();
        if (body)
            *body = parser.get().body();
        return parser.get().result_int();
    }

private:
    asio::io_context context_;
    beast::tcp_stream stream_{context_};
    beast::flat_buffer buffer_;
    asio::ip::tcp::endpoint endpoint_;
};

HttpRequest request(bhttp::verb method, const std::string& target, const std::string& token = {}, std::string body = {})
{
    HttpRequest made{method, target, 11};
    made.set(bhttp::field::host, "127.0.0.1");
    if (!token.empty())
        made.set(bhttp::field::authorization, "Bearer " + token);
    if (!body.empty()) {
        made.set(bhttp::field::content_type, "application/json");
        made.body() = std::move(body);
    }
    made.prepare_payload();
    return made;
}

json::Value task(std::int64_t n, const std::string& title)
{
    return {{"id", "task-" + std::to_string(n)},
            {"title", title},
            {"description", "A task of the benchmark's, with a line of text as most have."},
            {"createdAt", 1'700'000'000'000},
            {"updatedAt", clock_time::now_millis()},
            {"tags", json::Value::array({"work", "bench"})}};
}

struct Outcome {
    double per_second = 0;
    double p50_ms = 0;
    double p99_ms = 0;
    std::size_t failed = 0;
};

// `clients` connections sending what `next` makes for `seconds`, each waiting for its answer.
Outcome load(std::uint16_t port, double seconds, const std::function<HttpRequest(int client, int n)>& next)
{
    std::vector<std::vector<double>> latencies(clients);
    std::atomic<std::size_t> failed{0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client)
        threads.emplace_back([&, client] {
            Connection connection(port);
            for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
                HttpRequest sent = next(client, n);
                unsigned status = 0;
                latencies[client].push_back(bench::time_ms([&] { status = connection.exchange(sent); }));
                if (status != 200)
                    ++failed;
            }
        });
    const auto started = std::chrono::steady_clock::now();
    for (auto& thread : threads)
        thread.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::vector<double> all;
    for (auto& each : latencies)
        all.insert(all.end(), each.begin(), each.end());
    return {static_cast<double>(all.size()) / elapsed, bench::quantile(all, 0.5), bench::quantile(all, 0.99),
            failed.load()};
}

// A registered user with `size` tasks, imported in one request.
std::string user_with_tasks(std::uint16_t port, std::int64_t size)
{
    Connection connection(port);
    const std::string email = fmt::format("bench-{}-{}@example.org", ::getpid(), size);
    json::Value sign_in = {{"email", email},
                           {"password", "a long enough password"},
                           {"deviceName", "Bench"},
                           {"devicePlatform", "windows"}};
    HttpRequest registration = request(bhttp::verb::post, "/v1/auth/register", {}, sign_in.dump());
    std::string answer;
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

void print(const std::string& what, const Outcome& outcome, const Outcome& baseline)
{
    std::printf("%-34s %9.0f req/s  p50 %7.2f ms  p99 %7.2f ms   %5.1f%% of the fixed body's req/s, p99 x%.1f%s\n",
                what.c_str(), outcome.per_second, outcome.p50_ms, outcome.p99_ms,
                100.0 * outcome.per_second / baseline.per_second, outcome.p99_ms / baseline.p99_ms,
                outcome.failed ? fmt::format("  ({} failed)", outcome.failed).c_str() : "");
}

// A database of the run's own on the cluster the URL names.
std::string own_postgres_database(const std::string& url)
{
    const std::string name = fmt::format("zbench_{}", ::getpid());
    auto admin = server_store::open_postgres(url);
    if (!admin)
        throw std::runtime_error(admin.error());
    if (auto made = (*admin)->execute("CREATE DATABASE " + name, {}); !made)
        throw std::runtime_error(made.error());
    const auto path = url.find('/', url.find("://") + 3);
    const auto options = url.find('?', path);
    return url.substr(0, path + 1) + name + (options == std::string::npos ? "" : url.substr(options));
}

void run_store(const std::string& store, const std::string& database, double seconds)
{
    char pattern[] = "/tmp/zintra-bench-server-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("no temporary folder");
    server_main::Config config;
    config.data = pattern;
    config.listen = "127.0.0.1:0";
    config.database = database;
    config.workspace_requests_per_six_seconds = std::size_t(1) << 40;
    auto runtime = std::make_unique<io_runtime::IoRuntime>(config.threads);
    auto started = server_main::Server::start(config, *runtime);
    if (!started)
        throw std::runtime_error(started.error());
    auto server = std::move(*started);
    const std::uint16_t port = server->port();

    auto fixed_body = [&] {
        return load(port, seconds, [](int, int) { return request(bhttp::verb::get, "/healthz"); });
    };
    std::printf("== zintra-server on %s, %d clients\n", store.c_str(), clients);
    const Outcome before = fixed_body();
    std::vector<std::pair<std::string, Outcome>> measured;
    for (std::int64_t size : sizes) {
        const std::string token = user_with_tasks(port, size);
        measured.emplace_back(fmt::format("v2 push, {} tasks", size), load(port, seconds, [&](int client, int n) {
                                  const std::int64_t id = (client * 7919 + n * 104'729) % size;
                                  HttpRequest put =
                                      request(bhttp::verb::put, "/v1/workspace/tasks/task-" + std::to_string(id), token,
                                              task(id, fmt::format("edit {} of client {}", n, client)).dump());
                                  put.set("x-zintra-sync", "v2");
                                  put.set("x-zintra-client", fmt::format("00000000-0000-4000-8000-{:012}", client));
                                  return put;
                              }));
        measured.emplace_back(fmt::format("legacy list, {} tasks", size), load(port, seconds, [&](int, int) {
                                  return request(bhttp::verb::get, "/v1/workspace/tasks", token);
                              }));
    }
    const Outcome after = fixed_body();
    // The better of the two baselines, so that a moment the machine was busy does not flatter the ratios.
    const Outcome baseline = before.per_second >= after.per_second ? before : after;
    print("fixed body (GET /healthz)", baseline, baseline);
    for (const auto& [what, outcome] : measured)
        print(what, outcome, baseline);
    server->stop();
    runtime->stop();
    server.reset();
    runtime.reset();
    std::filesystem::remove_all(pattern);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool short_run = bench::take_short_flag(argc, argv);
    const double seconds = short_run ? 0.3 : 5.0;
    try {
        run_store("SQLite", "", seconds);
        if (const char* url = std::getenv("ZINTRA_TEST_POSTGRES_URL"))
            run_store("PostgreSQL", own_postgres_database(url), seconds);
        else
            std::printf("(PostgreSQL skipped: ZINTRA_TEST_POSTGRES_URL names no database)\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_server: %s\n", error.what());
        return 1;
    }
    return 0;
}
