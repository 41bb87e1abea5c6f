// The cluster proxy as a process of its own, for the end-to-end tests that run
// the program against several zintra-server processes: it listens on 127.0.0.1
// on a port the system picks, prints its base URL as one line on standard
// output, and forwards to the given ports until its standard input closes or it
// receives SIGTERM or SIGINT.
//
//   zintra-cluster-proxy PORT PORT...
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cluster_proxy/cluster_proxy.hpp"

int main(int argc, char** argv)
{
    std::vector<std::uint16_t> ports;
    for (int i = 1; i < argc; ++i) {
        try {
            const int port = std::stoi(argv[i]);
            if (port <= 0 || port > 65535)
                throw std::out_of_range("port");
            ports.push_back(static_cast<std::uint16_t>(port));
        } catch (const std::exception&) {
            std::fprintf(stderr, "zintra-cluster-proxy: %s is not a port\n", argv[i]);
            return 2;
        }
    }
    if (ports.empty()) {
        std::fputs("usage: zintra-cluster-proxy PORT PORT...\n", stderr);
        return 2;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    cluster_proxy::ClusterProxy proxy(ports);
    std::printf("%s\n", proxy.base_url().c_str());
    std::fflush(stdout);
    // Standard input closing (its parent gone) ends the proxy as a signal does.
    std::thread([] {
        char byte;
        while (::read(STDIN_FILENO, &byte, 1) > 0) { }
        ::kill(::getpid(), SIGTERM);
    }).detach();
    int received = 0;
    sigwait(&signals, &received);
    return 0;
}
