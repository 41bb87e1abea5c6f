#include "standalone/standalone.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace standalone {
namespace {

// Turns the end of standard input into the same stop signal, so that the parent
// ending (and its pipe closing) stops this server too.
void stop_when_input_ends()
{
    std::thread([] {
        char buffer[256];
        while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
        kill(getpid(), SIGTERM);
    }).detach();
}

}  // namespace

StopSignals::StopSignals()
{
    sigemptyset(&set_);
    sigaddset(&set_, SIGTERM);
    sigaddset(&set_, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
}

void StopSignals::serve(const std::string& base_url) const
{
    std::printf("%s\n", base_url.c_str());
    std::fflush(stdout);
    stop_when_input_ends();
    int received = 0;
    sigwait(&set_, &received);
}

}  // namespace standalone
