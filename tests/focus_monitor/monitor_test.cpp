#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "fake_proc.hpp"
#include "focus_monitor/monitor.hpp"
#include "platform/desktop_input/fake_desktop_input.hpp"
#include "json/write.hpp"

namespace {

using namespace std::chrono_literals;
using focus_monitor::FocusMonitor;
using focus_monitor::WatcherChannel;
using focus_monitor::WatcherEvent;

constexpr platform::NativeWindow editor_window = 1;
constexpr platform::NativeWindow game_window = 2;
constexpr std::uint32_t editor_pid = 100;
constexpr std::uint32_t game_pid = 200;

struct RecordingOutput final : focus_monitor::MonitorOutput {
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<focus_guard::ShieldDecision> decisions;
    std::vector<std::string> state_payloads;

    void add(std::string call)
    {
        std::scoped_lock lock(mutex);
        calls.push_back(std::move(call));
    }
    void engage_shield(const focus_guard::ShieldDecision& decision, std::int64_t) override
    {
        std::scoped_lock lock(mutex);
        decisions.push_back(decision);
    }
    void record_activity(const focus_guard::ForegroundSample& sample, const records::FocusGuardSettings&) override
    {
        add("activity " + sample.process_name.value_or("?"));
    }
    void show_notification_window() override { add("show window"); }
    void append_history(const records::FocusHistoryEntry& entry) override
    {
        add("history " + std::to_string(entry.nudgeCount));
    }
    void emit(std::string_view event, std::string payload) override
    {
        add(std::string(event));
        if (event == focus_monitor::focus_state_changed_event) {
            std::scoped_lock lock(mutex);
            state_payloads.push_back(std::move(payload));
        }
    }
    std::vector<std::string> take()
    {
        std::scoped_lock lock(mutex);
        return std::exchange(calls, {});
    }
    std::optional<focus_guard::ShieldDecision> last_decision()
    {
        std::scoped_lock lock(mutex);
        return decisions.empty() ? std::nullopt : std::optional(decisions.back());
    }
};

struct Desk {
    focus_monitor_test::FakeProc proc;
    std::shared_ptr<platform::FakeDesktop> desktop = std::make_shared<platform::FakeDesktop>();
    std::shared_ptr<focus_guard::FocusGuard> guard;
    std::shared_ptr<WatcherChannel> channel = std::make_shared<WatcherChannel>();
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    std::atomic<std::int64_t> now{1000};
    std::unique_ptr<FocusMonitor> monitor;

    explicit Desk(records::FocusGuardSettings settings = {})
    {
        proc.add(editor_pid, "/usr/bin/gedit", "", "");
        proc.add(game_pid, "/usr/games/steam", "", "");
        desktop->open_window(editor_window, "notes.txt - gedit", editor_pid);
        desktop->open_window(game_window, "Store - Steam", game_pid);
        guard = std::make_shared<focus_guard::FocusGuard>(settings, static_cast<std::uint32_t>(::getpid()));
        monitor = std::make_unique<FocusMonitor>(guard, focus_monitor::ForegroundSampler(desktop, proc.root()), channel,
                                                 output, [this] { return now.load(); });
    }
    void poll_on(platform::NativeWindow window)
    {
        desktop->set_foreground(window);
        now += 2000;
        monitor->poll_tick();
    }
};

TEST(FocusMonitorTest, SwitchingToAGameNudgesThenShieldsAndAGrantReleasesIt)
{
    Desk desk;
    desk.guard->start_session(90, {.sessionLabel = "Essay", .shield = records::ShieldLevel::shield}, 1000);

    desk.poll_on(editor_window);
    EXPECT_EQ(desk.output->take(), (std::vector<std::string>{"activity gedit", "zintra://focus-state-changed"}));
    EXPECT_TRUE(std::holds_alternative<focus_guard::ShieldClear>(*desk.output->last_decision()));

    desk.poll_on(game_window);
    auto target = desk.output->last_decision();
    ASSERT_TRUE(std::holds_alternative<focus_guard::ShieldTarget>(*target));
    EXPECT_EQ(std::get<focus_guard::ShieldTarget>(*target).process, "steam");
    EXPECT_EQ(std::get<focus_guard::ShieldTarget>(*target).processId, game_pid);

    desk.poll_on(game_window);
    desk.output->take();
    desk.poll_on(game_window);
    EXPECT_EQ(desk.output->take(),
              (std::vector<std::string>{"activity steam", "show window", "history 1", "zintra://focus-guard-nudge",
                                        "zintra://focus-state-changed"}));

    desk.guard->grant_exception({.process = "steam", .minutes = 5}, desk.now);
    desk.channel->send(WatcherEvent::foreground);
    desk.monitor->event_tick();
    EXPECT_TRUE(std::holds_alternative<focus_guard::ShieldClear>(*desk.output->last_decision()));

    desk.guard->end_session();
    desk.poll_on(game_window);
    EXPECT_TRUE(std::holds_alternative<focus_guard::ShieldClear>(*desk.output->last_decision()));
}

TEST(FocusMonitorTest, QueuedEventsMakeOneTickAndAnUnchangedStateIsNotSentAgain)
{
    Desk desk;
    desk.desktop->set_foreground(editor_window);
    for (int i = 0; i < 5; ++i)
        desk.channel->send(WatcherEvent::foreground);
    ASSERT_TRUE(desk.channel->receive_until(std::chrono::steady_clock::now()));
    desk.monitor->event_tick();
    auto counters = desk.monitor->counters();
    EXPECT_EQ(counters.foreground_events, 1u);
    EXPECT_EQ(counters.coalesced_events, 4u);
    EXPECT_EQ(desk.output->take(), std::vector<std::string>{"zintra://focus-state-changed"});

    desk.monitor->event_tick();
    desk.poll_on(editor_window);
    EXPECT_EQ(desk.output->take(), std::vector<std::string>{"activity gedit"});

    desk.desktop->set_foreground(std::nullopt);
    desk.monitor->poll_tick();
    EXPECT_TRUE(desk.output->take().empty()) << "no window in front: the tick ends";
    EXPECT_EQ(desk.monitor->counters().poll_ticks, 2u);
}

TEST(FocusMonitorTest, SoftCardNudgesShowNoWindow)
{
    records::FocusGuardSettings settings;
    settings.interventionMode = records::InterventionMode::soft;
    settings.nudgeStyle = records::NudgeStyle::card;
    Desk desk(settings);
    desk.guard->start_session(90, {.sessionLabel = "Essay"}, 1000);
    for (int i = 0; i < 3; ++i)
        desk.poll_on(game_window);
    auto calls = desk.output->take();
    EXPECT_EQ(std::ranges::count(calls, "show window"), 0);
    EXPECT_EQ(std::ranges::count(calls, "history 1"), 1);
}

bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(ForegroundWatcherTest, ReportsSwitchesToOtherProgramsButNotBetweenOurOwnWindows)
{
    // With the window system's word of each change the watcher never looks by
    // itself (a check every minute would miss the switches); without, it looks.
    for (bool reported : {true, false}) {
        SCOPED_TRACE(reported ? "told of changes" : "looking for itself");
        auto desktop = std::make_shared<platform::FakeDesktop>();
        desktop->report_active_window_changes(reported);
        const auto own = static_cast<std::uint32_t>(::getpid());
        desktop->open_window(10, "ours", own);
        desktop->open_window(11, "ours too", own);
        desktop->open_window(12, "theirs", 300);
        desktop->set_foreground(10);
        auto channel = std::make_shared<WatcherChannel>();
        focus_monitor::ForegroundWatcher watcher(desktop, channel, own, reported ? 60s : 5ms);

        desktop->set_foreground(11);
        EXPECT_FALSE(channel->receive_until(std::chrono::steady_clock::now() + 100ms)) << "our own window";
        desktop->set_foreground(12);
        EXPECT_EQ(channel->receive_until(std::chrono::steady_clock::now() + 10s), WatcherEvent::foreground);

        auto stopping = std::chrono::steady_clock::now();
        watcher.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
        EXPECT_TRUE(channel->closed());
        EXPECT_FALSE(channel->receive_until(std::chrono::steady_clock::now() + 1s));
    }
}

// A thread of this process called `name` is asleep (state S in /proc).
bool thread_asleep(std::string_view name)
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string found;
        std::getline(comm, found);
        if (found != name)
            continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        auto state = line.rfind(") ");
        return state != std::string::npos && line.substr(state + 2, 1) == "S";
    }
    return false;
}

TEST(FocusMonitorTest, StopsAtOnceWhileItSleepsTowardsAPollAnHourAway)
{
    // Nothing wakes the loop between polls but a watcher's event, so a stop has to.
    for (const char* channel : {"open", "closed", "none"}) {
        SCOPED_TRACE(channel);
        records::FocusGuardSettings settings;
        settings.pollIntervalSeconds = 3600;
        Desk desk(settings);
        if (std::string_view(channel) == "closed")
            desk.channel->close();
        if (std::string_view(channel) == "none")
            desk.monitor = std::make_unique<FocusMonitor>(
                desk.guard, focus_monitor::ForegroundSampler(desk.desktop, desk.proc.root()), nullptr, desk.output,
                [&desk] { return desk.now.load(); });
        desk.monitor->start();
        ASSERT_TRUE(wait_for([] { return thread_asleep("focus-monitor"); }));
        auto stopping = std::chrono::steady_clock::now();
        desk.monitor->stop();
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
        EXPECT_EQ(desk.monitor->counters().poll_ticks, 0u);
    }
}

TEST(FocusMonitorTest, TheRunningLoopFollowsAWindowSwitchBeforeTheNextPoll)
{
    records::FocusGuardSettings settings;
    settings.pollIntervalSeconds = 10;
    Desk desk(settings);
    desk.guard->start_session(90, {.sessionLabel = "Essay", .shield = records::ShieldLevel::shield}, 1000);
    desk.desktop->set_foreground(editor_window);
    focus_monitor::ForegroundWatcher watcher(desk.desktop, desk.channel, static_cast<std::uint32_t>(::getpid()), 5ms);
    desk.monitor->start();

    desk.desktop->set_foreground(game_window);
    EXPECT_TRUE(wait_for([&] {
        auto decision = desk.output->last_decision();
        return decision && std::holds_alternative<focus_guard::ShieldTarget>(*decision);
    }));
    EXPECT_EQ(desk.monitor->counters().poll_ticks, 0u) << "the event, not the poll, raised the shield";
    desk.monitor->stop();
    watcher.stop();
}

}  // namespace
