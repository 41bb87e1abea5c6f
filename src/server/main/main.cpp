// zintra-server: Zintra's self-hostable backend.
//
//   zintra-server serve --data DIR --listen 127.0.0.1:8787 [--database postgresql://...]
//   zintra-server admin COMMAND ... (see admin.hpp)
//
// Serves until SIGTERM or SIGINT, then stops accepting, answers the requests it
// holds, closes its sockets (1012) and ends.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <span>
#include <string_view>

#include "clock/now_millis.hpp"
#include "io_runtime/io_runtime.hpp"
#include "server/main/admin.hpp"
#include "server/main/config.hpp"
#include "server/main/server.hpp"

namespace {

sigset_t stop_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// Waits for a stop signal, compacting old tombstones once an hour meanwhile.
void serve_until_stopped(server_main::Server& server)
{
    const sigset_t signals = stop_signals();
    const timespec hour{3600, 0};
    for (;;) {
        if (sigtimedwait(&signals, nullptr, &hour) > 0)
            return;
        if (auto compacted = server.compact(clock_time::now_millis()); !compacted)
            std::fprintf(stderr, "zintra-server: compaction failed: %s\n", compacted.error().c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string_view(argv[1]) == "admin")
        return server_main::run_admin(std::span<char* const>(argv + 2, static_cast<std::size_t>(argc - 2)));
    auto invocation =
        server_main::read_invocation(std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
    if (!invocation) {
        std::fprintf(stderr, "zintra-server: %s\n\n%s", invocation.error().c_str(), server_main::help_text().c_str());
        return 2;
    }
    if (invocation->help) {
        std::fputs(server_main::help_text().c_str(), stdout);
        return 0;
    }
    // Blocked before any thread starts, so that only the wait below receives them.
    const sigset_t signals = stop_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    io_runtime::IoRuntime runtime(invocation->config.threads);
    auto server = server_main::Server::start(invocation->config, runtime);
    if (!server) {
        std::fprintf(stderr, "zintra-server: %s\n", server.error().c_str());
        return 1;
    }
    // The port actually bound, which differs from the setting's when that asks for any free one (0).
    const std::string& listen = invocation->config.listen;
    std::fprintf(stderr, "zintra-server: serving on %s://%s:%u (data in %s)\n",
                 invocation->config.serves_tls() ? "https" : "http", listen.substr(0, listen.rfind(':')).c_str(),
                 static_cast<unsigned>((*server)->port()), invocation->config.data.c_str());
    if (auto compacted = (*server)->compact(clock_time::now_millis()); !compacted)
        std::fprintf(stderr, "zintra-server: compaction failed: %s\n", compacted.error().c_str());
    serve_until_stopped(**server);
    (*server)->stop();
    // The requests being handled are answered and the sockets' close frames (1012) go out
    // before the runtime ends, for half a minute at most.
    if (!(*server)->drain(std::chrono::seconds(30)))
        std::fputs("zintra-server: stopping with requests still unanswered\n", stderr);
    runtime.stop();
    return 0;
}
