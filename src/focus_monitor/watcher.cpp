#include "focus_monitor/watcher.hpp"

#include <pthread.h>

namespace focus_monitor {
namespace {

// The window system's word is waited for without end: a stop cuts the wait short.
constexpr auto without_end = std::chrono::hours(24);

}  // namespace

void WatcherChannel::send(WatcherEvent event)
{
    {
        std::scoped_lock lock(mutex_);
        if (closed_)
            return;
        events_.push_back(event);
    }
    ready_.notify_one();
}

std::optional<WatcherEvent> WatcherChannel::receive_until(std::chrono::steady_clock::time_point deadline,
                                                          std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    ready_.wait_until(lock, stop, deadline, [&] { return !events_.empty() || closed_; });
    if (events_.empty())
        return std::nullopt;
    WatcherEvent event = events_.front();
    events_.pop_front();
    return event;
}

std::size_t WatcherChannel::drain()
{
    std::scoped_lock lock(mutex_);
    std::size_t count = events_.size();
    events_.clear();
    return count;
}

void WatcherChannel::close()
{
    {
        std::scoped_lock lock(mutex_);
        closed_ = true;
    }
    ready_.notify_all();
}

bool WatcherChannel::closed()
{
    std::scoped_lock lock(mutex_);
    return closed_;
}

ForegroundWatcher::ForegroundWatcher(std::shared_ptr<platform::ForegroundWindows> windows,
                                     std::shared_ptr<WatcherChannel> channel, std::uint32_t own_process_id,
                                     std::chrono::milliseconds check_every)
    : windows_(std::move(windows))
    , channel_(std::move(channel))
    , own_process_id_(own_process_id)
    , check_every_(check_every)
    , changes_(windows_->watch_active_window())
    , last_(windows_->foreground())
    , thread_([this](std::stop_token stop) { run(stop); })
{
}

ForegroundWatcher::~ForegroundWatcher() { stop(); }

void ForegroundWatcher::stop()
{
    if (thread_.joinable()) {
        thread_.request_stop();
        wake_.notify_all();
        if (changes_)
            changes_->interrupt();
        thread_.join();
    }
    channel_->close();
}

void ForegroundWatcher::run(std::stop_token stop)
{
    pthread_setname_np(pthread_self(), "focus-fg-watch");
    std::unique_lock lock(wake_mutex_);
    while (!stop.stop_requested()) {
        if (changes_) {
            if (!changes_->wait(without_end))
                continue;
        } else {
            wake_.wait_for(lock, stop, check_every_, [] { return false; });
        }
        if (stop.stop_requested())
            break;
        std::optional<platform::NativeWindow> current = windows_->foreground();
        if (current == last_)
            continue;
        last_ = current;
        // Switching between our own windows is none of the guard's business.
        if (current && windows_->process_id(*current) == own_process_id_)
            continue;
        channel_->send(WatcherEvent::foreground);
    }
}

}  // namespace focus_monitor
