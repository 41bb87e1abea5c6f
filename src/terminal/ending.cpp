#include "terminal/ending.hpp"

#include <signal.h>

#include <thread>

#include "platform/pty/process_table.hpp"

namespace terminal {
namespace {

constexpr std::chrono::milliseconds poll_interval{10};
// After a kill the end is a matter of the kernel's scheduling; this only keeps a
// process stuck in the kernel from holding up the close for ever.
constexpr int killed_wait_ms = 2000;

bool all_ended(const std::vector<std::shared_ptr<Pane>>& panes)
{
    bool ended = true;
    for (const auto& pane : panes) {
        pane->shell().reap_if_ended();
        ended = platform::live_session_members(pane->shell_pid()) == 0 && ended;
    }
    return ended;
}

}  // namespace

void end_panes(const std::vector<std::shared_ptr<Pane>>& panes, std::chrono::milliseconds grace)
{
    for (const auto& pane : panes) {
        pane->close();
        platform::signal_session(pane->shell_pid(), SIGHUP);
        platform::signal_session(pane->shell_pid(), SIGCONT);
    }
    auto deadline = std::chrono::steady_clock::now() + grace;
    while (!all_ended(panes) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(poll_interval);
    for (const auto& pane : panes) {
        platform::signal_session(pane->shell_pid(), SIGKILL);
        pane->shell().reap_within(killed_wait_ms);
    }
}

}  // namespace terminal
