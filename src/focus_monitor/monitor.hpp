#pragma once
// The focus monitor: the one place focus mode looks at the desktop. It samples
// the foreground window on every poll tick and on every window event from the
// watcher; each sample goes to the guard's shield decision, and a poll sample
// also to the guard's scoring, whose nudges are delivered here.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "focus_guard/guard.hpp"
#include "focus_monitor/sampler.hpp"
#include "focus_monitor/watcher.hpp"
#include "records/events.hpp"

namespace focus_monitor {

// What the monitor does with what it learns; every call may fail silently.
class MonitorOutput {
public:
    virtual ~MonitorOutput() = default;
    virtual void engage_shield(const focus_guard::ShieldDecision& decision, std::int64_t observed_at) = 0;
    virtual void record_activity(const focus_guard::ForegroundSample& sample,
                                 const records::FocusGuardSettings& settings) = 0;
    virtual void show_notification_window() = 0;
    virtual void append_history(const records::FocusHistoryEntry& entry) = 0;
    // `payload` is compact JSON.
    virtual void emit(std::string_view event, std::string payload) = 0;
};

inline constexpr std::string_view focus_state_changed_event = records::event_names::focus_state_changed;
inline constexpr std::string_view focus_guard_nudge_event = records::event_names::focus_guard_nudge;

struct MonitorCounters {
    std::uint64_t poll_ticks = 0;
    std::uint64_t foreground_events = 0;
    std::uint64_t coalesced_events = 0;
};

class FocusMonitor {
public:
    using Clock = std::function<std::int64_t()>;  // epoch ms

    FocusMonitor(std::shared_ptr<focus_guard::FocusGuard> guard, ForegroundSampler sampler,
                 std::shared_ptr<WatcherChannel> events, std::shared_ptr<MonitorOutput> output, Clock now);
    ~FocusMonitor();

    // Runs the loop on a thread of its own until `stop`.
    void start();
    void stop();

    // One tick each, for the loop and for tests that drive it step by step.
    void poll_tick();
    void event_tick();

    MonitorCounters counters() const;

private:
    void run(std::stop_token stop);
    bool wait_for_event(std::chrono::steady_clock::time_point deadline, std::stop_token stop);
    void deliver(const focus_guard::TickOutcome& outcome);
    void emit_state_if_changed(const records::FocusState& state);
    std::optional<focus_guard::ForegroundSample> sample_and_shield();

    std::shared_ptr<focus_guard::FocusGuard> guard_;
    ForegroundSampler sampler_;
    std::shared_ptr<WatcherChannel> events_;
    std::shared_ptr<MonitorOutput> output_;
    Clock now_;
    std::optional<std::string> last_state_json_;
    mutable std::mutex counters_mutex_;
    MonitorCounters counters_;
    std::jthread thread_;
};

}  // namespace focus_monitor
