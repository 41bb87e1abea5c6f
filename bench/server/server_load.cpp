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
#include "load_client.hpp"
#include "server/main/server.hpp"
#include "server/store/database.hpp"
#include "support/paired_ratio.hpp"
#include "json/value.hpp"

namespace {

using namespace bench_server;

constexpr int clients = 8;
constexpr std::int64_t sizes[] = {1'000, 10'000};

void print(const std::string& what, const Outcome& outcome, const Outcome& baseline)
{
    std::printf("%-34s %9.0f req/s  p50 %7.2f ms  p99 %7.2f ms   %5.1f%% of the fixed body's req/s, p99 x%.1f%s\n",
                what.c_str(), outcome.per_second, outcome.p50_ms, outcome.p99_ms,
                100.0 * outcome.per_second / baseline.per_second, outcome.p99_ms / baseline.p99_ms,
                outcome.failed ? fmt::format("  ({} failed)", outcome.failed).c_str() : "");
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
        return load(port, clients, seconds, [](int, int) { return request(bhttp::verb::get, "/healthz"); });
    };
    std::printf("== zintra-server on %s, %d clients\n", store.c_str(), clients);
    const Outcome before = fixed_body();
    std::vector<std::pair<std::string, Outcome>> measured;
    for (std::int64_t size : sizes) {
        const std::string token = user_with_tasks(port, size, fmt::format("bench-{}-{}@example.org", ::getpid(), size));
        measured.emplace_back(
            fmt::format("v2 push, {} tasks", size), load(port, clients, seconds, [&](int client, int n) {
                const std::int64_t id = (client * 7919 + n * 104'729) % size;
                HttpRequest put = request(bhttp::verb::put, "/v1/workspace/tasks/task-" + std::to_string(id), token,
                                          task(id, fmt::format("edit {} of client {}", n, client)).dump());
                put.set("x-zintra-sync", "v2");
                put.set("x-zintra-client", fmt::format("00000000-0000-4000-8000-{:012}", client));
                return put;
            }));
        measured.emplace_back(fmt::format("legacy list, {} tasks", size), load(port, clients, seconds, [&](int, int) {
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
