// zintra-server as 1, 2 and 4 processes on one private PostgreSQL database
// (ZINTRA_TEST_POSTGRES_URL names the cluster, as scripts/with_postgres.sh does),
// all on 127.0.0.1, under the load of many simulated clients at once:
//   - realtime sockets held open by many users (their handshakes timed, and the
//     change notices they receive counted while the others send);
//   - sync v2 pushes and legacy whole-collection lists from many users, through
//     the cluster proxy;
//   - concurrent chats through the proxy, answered by the scripted provider.
// Printed for each number of processes: throughput and p99 of each kind, and
// their ratio against the same load on one process.
//
// The sockets go to the processes in turn directly rather than through the proxy,
// which would hold two descriptors more for each of them.
//
//   bench_cluster            10,000 sockets, 1,000 users, 100 chats, 5 s a case
//   bench_cluster --short    a small crowd for a moment, to check that it still runs
#include <boost/asio/executor_work_guard.hpp>
#include <boost/beast/websocket.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "cluster_proxy/cluster_proxy.hpp"
#include "fake_provider/fake_provider.hpp"
#include "load_client.hpp"

namespace {

using namespace bench_server;
namespace websocket = beast::websocket;

struct Sizes {
    std::size_t sockets;
    std::size_t users;
    std::size_t chats;
    int request_clients;  // of each of the push and the list traffic
    double seconds;
};
constexpr Sizes full_sizes{10'000, 1'000, 100, 32, 5.0};
constexpr Sizes short_sizes{200, 40, 8, 8, 0.5};
constexpr std::int64_t tasks_per_user = 20;
constexpr std::size_t process_counts[] = {1, 2, 4};

// The soft limit of open descriptors raised to what the sockets need (the server
// processes inherit it), as far as the hard limit allows.
void make_room_for(std::size_t sockets)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, sockets + 4'096);
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < sockets + 1'024)
        throw std::runtime_error(fmt::format("{} sockets need more open files than the limit of {}", sockets,
                                             static_cast<unsigned long long>(limit.rlim_cur)));
}

// A zintra-server process, killed when this ends; its output is read on (and
// dropped) so that it never waits on a full pipe.
class ServerProcess {
public:
    ServerProcess(const std::filesystem::path& data, const std::string& database)
    {
        int ends[2];
        if (pipe(ends) != 0)
            throw std::runtime_error("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        std::vector<std::string> words = {ZINTRA_SERVER_PATH, "serve",       "--data",     data.string(),
                                          "--listen",         "127.0.0.1:0", "--database", database};
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, ZINTRA_SERVER_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        if (spawned != 0)
            throw std::runtime_error("cannot start " ZINTRA_SERVER_PATH);
        output_ = fdopen(ends[0], "r");
    }
    ~ServerProcess()
    {
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        if (reader_.joinable())
            reader_.join();
        std::fclose(output_);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The port, once the server names it.
    std::uint16_t wait_for_port()
    {
        const std::string serving = "serving on http://127.0.0.1:";
        std::string said;
        char line[1024];
        while (std::fgets(line, sizeof line, output_)) {
            const std::string text = line;
            if (const auto named = text.find(serving); named != std::string::npos) {
                reader_ = std::thread([this] {
                    char rest[4096];
                    while (std::fgets(rest, sizeof rest, output_)) { }
                });
                return static_cast<std::uint16_t>(std::stoi(text.substr(named + serving.size())));
            }
            said += text;
        }
        throw std::runtime_error("zintra-server did not start: " + said);
    }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
    std::thread reader_;
};

// Realtime sockets held open, each reading the notices its server sends.
class SocketCrowd {
public:
    SocketCrowd()
    {
        for (int i = 0; i < 2; ++i)
            readers_.emplace_back([this] { io_.run(); });
    }
    ~SocketCrowd()
    {
        for (auto& held : held_) {
            beast::error_code ignored;
            held->socket.next_layer().close(ignored);
        }
        work_.reset();
        io_.stop();
        for (auto& reader : readers_)
            reader.join();
    }

    // `count` sockets, the n-th for tokens[n % size] on ports[n % size]: the handshakes' throughput and times.
    Outcome open(std::size_t count, const std::vector<std::uint16_t>& ports, const std::vector<std::string>& tokens)
    {
        constexpr int openers = 16;
        std::vector<std::vector<double>> latencies(openers);
        std::atomic<std::size_t> failed{0};
        std::vector<std::vector<std::unique_ptr<Held>>> opened(openers);
        std::vector<std::thread> threads;
        const auto started = std::chrono::steady_clock::now();
        for (int opener = 0; opener < openers; ++opener)
            threads.emplace_back([&, opener] {
                for (std::size_t n = opener; n < count; n += openers) {
                    auto held = std::make_unique<Held>(io_);
                    bool done = false;
                    latencies[opener].push_back(bench::time_ms(
                        [&] { done = handshake(held->socket, ports[n % ports.size()], tokens[n % tokens.size()]); }));
                    if (done)
                        opened[opener].push_back(std::move(held));
                    else
                        ++failed;
                }
            });
        for (auto& thread : threads)
            thread.join();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        for (auto& each : opened)
            for (auto& held : each) {
                read_next(*held);
                held_.push_back(std::move(held));
            }
        return outcome_of(latencies, failed.load(), elapsed);
    }

    std::size_t notices() const { return notices_.load(); }

private:
    struct Held {
        explicit Held(asio::io_context& io)
            : socket(io)
        {
        }
        websocket::stream<asio::ip::tcp::socket> socket;
        beast::flat_buffer buffer;
    };

    static bool handshake(websocket::stream<asio::ip::tcp::socket>& socket, std::uint16_t port,
                          const std::string& token)
    {
        beast::error_code error;
        socket.next_layer().connect({asio::ip::make_address("127.0.0.1"), port}, error);
        if (error)
            return false;
        socket.set_option(websocket::stream_base::decorator([token](websocket::request_type& request) {
            request.set(bhttp::field::authorization, "Bearer " + token);
        }));
        socket.handshake("127.0.0.1", "/v1/realtime/ws", error);
        return !error;
    }

    void read_next(Held& held)
    {
        held.socket.async_read(held.buffer, [this, &held](beast::error_code error, std::size_t) {
            if (error)
                return;
            ++notices_;
            held.buffer.clear();
            read_next(held);
        });
    }

    asio::io_context io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_{asio::make_work_guard(io_)};
    std::vector<std::thread> readers_;
    std::vector<std::unique_ptr<Held>> held_;
    std::atomic<std::size_t> notices_{0};
};

// The users the clients act for, registered straight on one process: five
// to an address of 127.0.0.0/8, as registrations are limited per address.
std::vector<std::string> register_users(std::uint16_t port, std::size_t count)
{
    std::vector<std::string> tokens(count);
    std::vector<std::thread> threads;
    constexpr std::size_t registrars = 16;
    for (std::size_t registrar = 0; registrar < registrars; ++registrar)
        threads.emplace_back([&, registrar] {
            for (std::size_t n = registrar; n < count; n += registrars) {
                const std::size_t address = n / 5;
                const std::string source = fmt::format("127.1.{}.{}", address / 250, address % 250 + 1);
                tokens[n] = user_with_tasks(port, tasks_per_user,
                                            fmt::format("cluster-{}-{}@example.org", ::getpid(), n), source);
            }
        });
    for (auto& thread : threads)
        thread.join();
    return tokens;
}

struct Round {
    Outcome sockets;
    double notices_per_second = 0;
    Outcome push;
    Outcome list;
    Outcome chat;
};

std::string device_of(int client) { return fmt::format("00000000-0000-4000-8000-{:012}", client); }

// One round of every kind of traffic at once against `ports` behind `proxy_port`.
Round drive(const Sizes& sizes, const std::vector<std::uint16_t>& ports, std::uint16_t proxy_port,
            const std::vector<std::string>& tokens)
{
    Round round;
    SocketCrowd crowd;
    round.sockets = crowd.open(sizes.sockets, ports, tokens);
    const std::size_t notices_before = crowd.notices();
    const auto started = std::chrono::steady_clock::now();
    const int clients = sizes.request_clients;
    std::thread push([&] {
        round.push = load(proxy_port, clients, sizes.seconds, [&](int client, int n) {
            const std::size_t user = (client + static_cast<std::size_t>(n) * clients) % tokens.size();
            const std::int64_t id = n % tasks_per_user;
            HttpRequest put = request(bhttp::verb::put, "/v1/workspace/tasks/task-" + std::to_string(id), tokens[user],
                                      task(id, fmt::format("edit {} of client {}", n, client)).dump());
            put.set("x-zintra-sync", "v2");
            put.set("x-zintra-client", device_of(client));
            return put;
        });
    });
    std::thread list([&] {
        round.list = load(proxy_port, clients, sizes.seconds, [&](int client, int n) {
            const std::size_t user = (client + static_cast<std::size_t>(n) * clients) % tokens.size();
            return request(bhttp::verb::get, "/v1/workspace/tasks", tokens[user]);
        });
    });
    const json::Value chat_body = {{"history", json::Value::array({{{"role", "user"}, {"content", "hello"}}})},
                                   {"dynamicContext", "bench"},
                                   {"toolActivityEvents", true},
                                   {"recentTaskIds", json::Value::array()},
                                   {"recentNoteIds", json::Value::array()},
                                   {"agentTerminalArmed", false}};
    round.chat = load(proxy_port, static_cast<int>(sizes.chats), sizes.seconds, [&](int client, int n) {
        // A user has one stream at a time, and its server notes a stream's end just after
        // sending it: each chat goes in turn through users no other chat takes.
        const std::size_t user = (client + static_cast<std::size_t>(n) * sizes.chats) % tokens.size();
        return request(bhttp::verb::post, "/v1/ai/chat/stream", tokens[user], chat_body.dump());
    });
    push.join();
    list.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    round.notices_per_second = static_cast<double>(crowd.notices() - notices_before) / elapsed;
    return round;
}

void print_kind(const std::string& what, const Outcome& outcome, const Outcome& one_process, const char* unit)
{
    std::printf("  %-26s %9.0f %s  p99 %8.2f ms   x%.2f of one process's throughput, p99 x%.2f%s\n", what.c_str(),
                outcome.per_second, unit, outcome.p99_ms, outcome.per_second / one_process.per_second,
                outcome.p99_ms / one_process.p99_ms,
                outcome.failed ? fmt::format("  ({} failed)", outcome.failed).c_str() : "");
}

void print(std::size_t processes, const Round& round, const Round& one_process)
{
    std::printf("%zu process%s:\n", processes, processes == 1 ? "" : "es");
    print_kind("socket handshakes", round.sockets, one_process.sockets, "/s   ");
    std::printf("  %-26s %9.0f /s      x%.2f of one process's\n", "change notices received", round.notices_per_second,
                one_process.notices_per_second > 0 ? round.notices_per_second / one_process.notices_per_second : 0.0);
    print_kind("v2 push", round.push, one_process.push, "req/s");
    print_kind("legacy list", round.list, one_process.list, "req/s");
    print_kind("chat (whole stream)", round.chat, one_process.chat, "req/s");
}

void run(const Sizes& sizes, const std::string& url)
{
    make_room_for(sizes.sockets);
    fake_provider::FakeProvider provider;
    char pattern[] = "/tmp/zintra-bench-cluster-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("no temporary folder");
    const std::filesystem::path data = pattern;
    // Every chat may reach the provider at once.
    std::ofstream(data / "zintra-server.json")
        << json::Value{{"ai", {{"baseUrl", provider.base_url()}, {"maxConcurrentUpstream", 4 * sizes.chats}}}}.dump();
    const std::string database = own_postgres_database(url);
    std::printf("== zintra-server as several processes on one PostgreSQL: %zu sockets, %zu users, %zu chats, "
                "%d clients each of push and list, %.1f s a round\n",
                sizes.sockets, sizes.users, sizes.chats, sizes.request_clients, sizes.seconds);
    std::vector<std::string> tokens;
    std::vector<Round> rounds;
    for (std::size_t count : process_counts) {
        std::vector<std::unique_ptr<ServerProcess>> processes;
        for (std::size_t i = 0; i < count; ++i)
            processes.push_back(std::make_unique<ServerProcess>(data, database));
        std::vector<std::uint16_t> ports;
        for (auto& process : processes)
            ports.push_back(process->wait_for_port());
        if (tokens.empty())
            tokens = register_users(ports.front(), sizes.users);
        cluster_proxy::ClusterProxy proxy(ports);
        rounds.push_back(drive(sizes, ports, proxy.port(), tokens));
        print(count, rounds.back(), rounds.front());
        std::fflush(stdout);
    }
    std::filesystem::remove_all(data);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool short_run = bench::take_short_flag(argc, argv);
    const char* url = std::getenv("ZINTRA_TEST_POSTGRES_URL");
    if (!url) {
        std::printf("(several processes skipped: ZINTRA_TEST_POSTGRES_URL names no database)\n");
        return 0;
    }
    try {
        run(short_run ? short_sizes : full_sizes, url);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_cluster: %s\n", error.what());
        return 1;
    }
    return 0;
}
