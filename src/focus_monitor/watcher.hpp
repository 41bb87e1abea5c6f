#pragma once
// Tells the focus monitor at once when another program's window comes to the
// front, so that a shield follows a switch without waiting for the next poll.
// It decides nothing: the monitor samples the window itself.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "platform/desktop_input/foreground.hpp"

namespace focus_monitor {

enum class WatcherEvent { foreground };

// Many senders, one receiver; never blocks a sender.
class WatcherChannel {
public:
    void send(WatcherEvent event);
    // The next event, or none once `deadline` passes, `stop` is requested or the channel
    // closes.
    std::optional<WatcherEvent> receive_until(std::chrono::steady_clock::time_point deadline,
                                              std::stop_token stop = {});
    // Takes every event already queued; returns how many.
    std::size_t drain();
    void close();
    bool closed();

private:
    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<WatcherEvent> events_;
    bool closed_ = false;
};

class ForegroundWatcher {
public:
    // Starts the thread "focus-foreground-watcher", which reports each change
    // of the foreground window to a window of another process. It listens to
    // the window system's own word of such changes; where there is none, it
    // looks at the foreground window every `check_every`.
    ForegroundWatcher(std::shared_ptr<platform::ForegroundWindows> windows, std::shared_ptr<WatcherChannel> channel,
                      std::uint32_t own_process_id, std::chrono::milliseconds check_every);
    ~ForegroundWatcher();

    // Ends the thread and closes the channel; waits for the thread.
    void stop();

private:
    void run(std::stop_token stop);

    std::shared_ptr<platform::ForegroundWindows> windows_;
    std::shared_ptr<WatcherChannel> channel_;
    std::uint32_t own_process_id_;
    std::chrono::milliseconds check_every_;
    std::mutex wake_mutex_;
    std::condition_variable_any wake_;
    std::unique_ptr<platform::ActiveWindowChanges> changes_;
    std::optional<platform::NativeWindow> last_;  // read at start, so a switch right after counts
    std::jthread thread_;
};

}  // namespace focus_monitor
