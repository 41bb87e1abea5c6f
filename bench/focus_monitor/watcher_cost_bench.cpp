// What watching the foreground costs. The CPU time per hour of sampling at the
// default poll interval (2 s): a poll tick (the sample, the process name from
// /proc, the shield decision, the guard's scoring and the activity count) beside
// the bare window-system queries the same sample needs, timed in alternating
// pairs in the same run; the watcher thread's own CPU while it waits for the
// window system's word of a switch; and the memory after a simulated week of
// poll ticks (the activity day turning over each midnight) against the memory
// after its first day.
//   bench_focus_monitor           a week of samples
//   bench_focus_monitor --short   two days, to check that it still runs
// With $DISPLAY set the window queries go to that X server; else to the fake desktop.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "focus_activity/aggregator.hpp"
#include "focus_monitor/monitor.hpp"
#include "platform/desktop_input/fake_desktop_input.hpp"
#include "platform/desktop_input/x11_desktop_input.hpp"
#include "support/paired_ratio.hpp"

namespace {

using namespace std::chrono_literals;

constexpr double poll_seconds = 2.0;
constexpr std::int64_t day_ms = 86'400'000;

double thread_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long resident_kib()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// CPU seconds a thread of this process with that name has used so far.
double named_thread_cpu_seconds(const std::string& name)
{
    DIR* tasks = opendir("/proc/self/task");
    double seconds = 0;
    while (tasks) {
        dirent* entry = readdir(tasks);
        if (!entry)
            break;
        std::string folder = std::string("/proc/self/task/") + entry->d_name;
        std::string comm;
        std::getline(std::ifstream(folder + "/comm"), comm);
        if (comm != name)
            continue;
        std::ifstream stat(folder + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14)
                utime = std::stol(field);
            if (i == 15)
                stime = std::stol(field);
        }
        seconds += static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    if (tasks)
        closedir(tasks);
    return seconds;
}

struct ActivityOutput final : focus_monitor::MonitorOutput {
    explicit ActivityOutput(std::shared_ptr<focus_activity::ActivityAggregator> activity)
        : activity(std::move(activity))
    {
    }
    void engage_shield(const focus_guard::ShieldDecision&, std::int64_t) override { }
    void record_activity(const focus_guard::ForegroundSample& sample,
                         const records::FocusGuardSettings& settings) override
    {
        activity->record_foreground_sample(sample, settings);
    }
    void show_notification_window() override { }
    void append_history(const records::FocusHistoryEntry&) override { }
    void emit(std::string_view, std::string) override { }
    std::shared_ptr<focus_activity::ActivityAggregator> activity;
};

}  // namespace

int main(int argc, char** argv)
{
    const bool short_run = bench::take_short_flag(argc, argv);
    const auto own_pid = static_cast<std::uint32_t>(::getpid());

    std::shared_ptr<platform::ForegroundWindows> windows;
    const char* where = "fake desktop";
    if (std::getenv("DISPLAY")) {
        if (auto x11 = platform::open_x11_desktop_input()) {
            windows = x11->foreground;
            where = "X server";
        }
    }
    auto fake = std::dynamic_pointer_cast<platform::FakeDesktop>(windows);
    if (!windows) {
        fake = std::make_shared<platform::FakeDesktop>();
        // Real processes, so the /proc reads are real: this one and its parent.
        fake->open_window(1, "notes.txt - editor", own_pid);
        fake->open_window(2, "Store - Steam", static_cast<std::uint32_t>(::getppid()));
        fake->set_foreground(1);
        windows = fake;
    }

    records::FocusGuardSettings settings;
    settings.blockProcesses = {"bash", "make"};
    auto guard = std::make_shared<focus_guard::FocusGuard>(settings, own_pid);
    guard->start_session(90, {.sessionLabel = "Benchmark", .shield = records::ShieldLevel::shield}, 0);
    std::int64_t now = 1'000'000;
    auto activity = std::make_shared<focus_activity::ActivityAggregator>(
        records::FocusRollupSettings{}, focus_activity::CategoryMap{}, [&] { return now; });
    focus_monitor::FocusMonitor monitor(guard, focus_monitor::ForegroundSampler(windows), nullptr,
                                        std::make_shared<ActivityOutput>(activity), [&] { return now; });

    int tick = 0;
    auto poll_tick = [&] {
        now += static_cast<std::int64_t>(poll_seconds * 1000);
        if (fake && tick % 7 == 0)
            fake->set_foreground(tick % 14 == 0 ? 1 : 2);
        ++tick;
        monitor.poll_tick();
    };
    auto bare_queries = [&] {
        if (auto window = windows->foreground()) {
            windows->title(*window);
            windows->process_id(*window);
        }
        windows->idle_time();
    };

    const int block = short_run ? 200 : 2000;
    auto timed = bench::paired_ratio(
        short_run ? 3 : 9,
        [&] {
            for (int i = 0; i < block; ++i)
                poll_tick();
        },
        [&] {
            for (int i = 0; i < block; ++i)
                bare_queries();
        });
    double start = thread_cpu_seconds();
    for (int i = 0; i < block; ++i)
        poll_tick();
    double tick_cpu = (thread_cpu_seconds() - start) / block;
    double per_hour_ms = 3600 / poll_seconds * tick_cpu * 1e3;

    // The watcher between switches: waiting on the window system's word costs it
    // a wake-up four times a second to see whether it is to stop, and nothing else.
    auto channel = std::make_shared<focus_monitor::WatcherChannel>();
    double watcher_before = named_thread_cpu_seconds("focus-fg-watch");
    auto watched = short_run ? 1s : 5s;
    {
        focus_monitor::ForegroundWatcher watcher(windows, channel, own_pid, 250ms);
        std::this_thread::sleep_for(watched);
        watcher_before = named_thread_cpu_seconds("focus-fg-watch") - watcher_before;
    }
    double watcher_per_hour_ms = watcher_before / std::chrono::duration<double>(watched).count() * 3600 * 1e3;

    std::printf("focus monitor on the %s (poll every %.0f s)\n", where, poll_seconds);
    std::printf("  poll tick: %.1f us CPU; per hour: %.1f ms (%.4f %% of a core)\n", tick_cpu * 1e6, per_hour_ms,
                per_hour_ms / 36000.0);
    std::printf("  ratio, poll tick to its bare window queries: %.2f (%.3f ms / %.3f ms per %d)\n", timed.ratio,
                timed.measured_ms, timed.baseline_ms, block);
    std::printf("  watcher thread waiting for switches: %.1f ms CPU per hour (measured over %.0f s)\n",
                watcher_per_hour_ms, std::chrono::duration<double>(watched).count());

    const int ticks_per_day = static_cast<int>(86400 / poll_seconds);
    const int days = short_run ? 2 : 7;
    now = (now / day_ms + 1) * day_ms + day_ms / 2;  // from noon, so the last tick is no midnight
    for (int i = 0; i < ticks_per_day; ++i)
        poll_tick();
    long after_first_day = resident_kib();
    for (int i = ticks_per_day; i < ticks_per_day * days; ++i)
        poll_tick();
    long after_all = resident_kib();
    std::printf("  memory after day 1: %ld KiB, after day %d: %ld KiB, growth %ld KiB (ratio %.3f)\n", after_first_day,
                days, after_all, after_all - after_first_day,
                static_cast<double>(after_all) / static_cast<double>(after_first_day));
    std::printf("  activity accounts on the last day: %zu\n", activity->snapshot_live_day().byApp.size());
    return 0;
}
