#pragma once
// What the test-support servers that run as processes of their own share (the fake
// backend and the fake provider, for the end-to-end tests): each prints its base URL
// as one line on standard output and serves until its standard input closes (its
// parent ended) or it receives SIGTERM or SIGINT.
#include <signal.h>

#include <string>

namespace standalone {

class StopSignals {
public:
    // Blocks SIGTERM and SIGINT; made before any thread starts, so that every thread
    // inherits the mask and the signals wait for `serve` instead of ending the
    // process in the middle of a request.
    StopSignals();

    // Prints `base_url`, then returns once a stop signal comes or standard input ends.
    void serve(const std::string& base_url) const;

private:
    sigset_t set_;
};

}  // namespace standalone
