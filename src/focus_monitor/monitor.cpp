#include "focus_monitor/monitor.hpp"

#include <pthread.h>

#include <condition_variable>
#include <mutex>

#include "json/write.hpp"

namespace focus_monitor {
namespace {

// The notification window's page must be listening before the nudge is sent.
constexpr auto notification_window_settle = std::chrono::milliseconds(100);

}  // namespace

FocusMonitor::FocusMonitor(std::shared_ptr<focus_guard::FocusGuard> guard, ForegroundSampler sampler,
                           std::shared_ptr<WatcherChannel> events, std::shared_ptr<MonitorOutput> output, Clock now)
    : guard_(std::move(guard))
    , sampler_(std::move(sampler))
    , events_(std::move(events))
    , output_(std::move(output))
    , now_(std::move(now))
{
}

FocusMonitor::~FocusMonitor() { stop(); }

void FocusMonitor::start()
{
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void FocusMonitor::stop()
{
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    thread_.join();
}

MonitorCounters FocusMonitor::counters() const
{
    std::scoped_lock lock(counters_mutex_);
    return counters_;
}

void FocusMonitor::run(std::stop_token stop)
{
    pthread_setname_np(pthread_self(), "focus-monitor");
    using std::chrono::steady_clock;
    auto interval = [&] { return std::chrono::seconds(guard_->read_poll_interval()); };
    auto poll_deadline = steady_clock::now() + interval();
    while (!stop.stop_requested()) {
        if (wait_for_event(poll_deadline, stop)) {
            event_tick();
        } else if (steady_clock::now() >= poll_deadline) {
            poll_deadline = steady_clock::now() + interval();
            poll_tick();
        }
    }
}

// Sleeps until a watcher's event, the deadline or a stop, whichever comes first: the
// thread wakes for nothing else.
bool FocusMonitor::wait_for_event(std::chrono::steady_clock::time_point deadline, std::stop_token stop)
{
    if (events_ && !events_->closed())
        return events_->receive_until(deadline, stop).has_value();
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    woken.wait_until(lock, stop, deadline, [] { return false; });
    return false;
}

std::optional<focus_guard::ForegroundSample> FocusMonitor::sample_and_shield()
{
    auto sample = sampler_.sample_foreground(now_());
    if (sample)
        output_->engage_shield(guard_->decide_shield(*sample), sample->observed_at);
    return sample;
}

void FocusMonitor::event_tick()
{
    std::size_t absorbed = events_ ? events_->drain() : 0;
    {
        std::scoped_lock lock(counters_mutex_);
        counters_.coalesced_events += absorbed;
        counters_.foreground_events += 1;
    }
    if (sample_and_shield())
        emit_state_if_changed(guard_->snapshot_focus_state());
}

void FocusMonitor::poll_tick()
{
    {
        std::scoped_lock lock(counters_mutex_);
        counters_.poll_ticks += 1;
    }
    auto sample = sample_and_shield();
    if (!sample)
        return;
    output_->record_activity(*sample, guard_->read_focus_guard_settings());
    if (auto outcome = guard_->guard_tick(*sample))
        deliver(*outcome);
    else
        emit_state_if_changed(guard_->snapshot_focus_state());
}

void FocusMonitor::deliver(const focus_guard::TickOutcome& outcome)
{
    if (outcome.show_window) {
        output_->show_notification_window();
        std::this_thread::sleep_for(notification_window_settle);
    }
    output_->append_history(outcome.history_entry);
    output_->emit(focus_guard_nudge_event, json::write_text(outcome.nudge));
    emit_state_if_changed(outcome.state);
}

void FocusMonitor::emit_state_if_changed(const records::FocusState& state)
{
    std::string text = json::write_text(state);
    if (text == last_state_json_)
        return;
    output_->emit(focus_state_changed_event, text);
    last_state_json_ = std::move(text);
}

}  // namespace focus_monitor
