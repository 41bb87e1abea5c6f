// The terminal benchmark's baseline: `cat` of a file on a pty, read here as fast as
// the pty gives it, with nothing sent anywhere. Prints {"bytes":N,"seconds":S}.
//   zintra-bench-pty <file>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pty/pty_process.hpp"

// Runs the file through a shell on an 80 by 24 pty and drains it in one loop, adding up the bytes
// until the read reports the end. The clock starts before the spawn, so the seconds include
// starting the shell and cat.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
        return 2;
    }
    // Raw mode stops the terminal turning each newline into two bytes, which would add 1,000 to
    // the count for 1,000 lines.
    platform::PtyCommand command{.program = "/bin/sh",
                                 .arguments = {"-c", std::string("stty raw; exec cat ") + argv[1]},
                                 .working_folder = {},
                                 .environment = {}};
    auto started = std::chrono::steady_clock::now();
    auto pty = platform::PtyProcess::start(command, {80, 24});
    if (!pty) {
        std::fprintf(stderr, "could not start cat: %s\n", pty.error().text.c_str());
        return 1;
    }
    std::vector<char> buffer(65536);
    std::size_t total = 0;
    for (;;) {
        auto read = pty->read_some(buffer);
        if (read.status == platform::ReadStatus::data) {
            total += read.bytes;
            continue;
        }
        if (read.status == platform::ReadStatus::ended)
            break;
        // Nothing to read yet: sleep until output comes, at most a second, then read again
        // whatever poll returned.
        pollfd ready{pty->master_fd(), POLLIN, 0};
        poll(&ready, 1, 1000);
    }
    // Taken before the reaping, so the wait for the child's exit is not counted.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    pty->reap_within(-1);
    std::printf("{\"bytes\":%zu,\"seconds\":%.6f}\n", total, seconds);
    return 0;
}
