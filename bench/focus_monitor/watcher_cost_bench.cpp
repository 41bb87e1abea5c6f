// What watching the foreground costs: CPU time per hour of sampling at the
// default poll interval (2 s) with the watcher's checks (every 250 ms), beside
// the bare window-system queries the same samples need, measured in the same
// run; and the memory after a simulated week of poll ticks against the memory
// after its first day.
//   bench_focus_monitor           a week of samples
//   bench_focus_monitor --short   a day, to check that it still runs
// With $DISPLAY set the window queries go to that X server; else to the fake desktop.
#include <cstdio>
#include <ctime>
#include <fstream>
#include <unistd.h>

#include "focus_monitor/monitor.hpp"
#include "platform/desktop_input/fake_desktop_input.hpp"
#include "platform/desktop_input/x11_desktop_input.hpp"
#include "support/paired_ratio.hpp"

namespace {

constexpr double poll_seconds = 2.0;
constexpr double watcher_check_seconds = 0.25;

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

struct NullOutput final : focus_monitor::MonitorOutput {
    void engage_shield(const focus_guard::ShieldDecision&, std::int64_t) override { }
    void record_activity(const focus_guard::ForegroundSample&, const records::FocusGuardSettings&) override { }
    void show_notification_window() override { }
    void append_history(const records::FocusHistoryEntry&) override { }
    void emit(std::string_view, std::string) override { }
};

// CPU seconds per call of `step`, the fastest of three runs of `count` calls.
template <class Step>
double cpu_per_call(int count, Step step)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        double start = thread_cpu_seconds();
        for (int i = 0; i < count; ++i)
            step(i);
        best = std::min(best, (thread_cpu_seconds() - start) / count);
    }
    return best;
}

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
    if (!windows) {
        auto fake = std::make_shared<platform::FakeDesktop>();
        // Real processes, so the /proc reads are real: this one and its parent.
        fake->open_window(1, "notes.txt - editor", own_pid);
        fake->open_window(2, "Store - Steam", static_cast<std::uint32_t>(::getppid()));
        fake->set_foreground(1);
        windows = fake;
    }
    auto fake = std::dynamic_pointer_cast<platform::FakeDesktop>(windows);

    records::FocusGuardSettings settings;
    settings.blockProcesses = {"bash", "make"};
    auto guard = std::make_shared<focus_guard::FocusGuard>(settings, own_pid);
    guard->start_session(90, {.sessionLabel = "Benchmark", .shield = records::ShieldLevel::shield}, 0);
    std::int64_t now = 1'000'000;
    focus_monitor::FocusMonitor monitor(guard, focus_monitor::ForegroundSampler(windows), nullptr,
                                        std::make_shared<NullOutput>(), [&] { return now; });

    auto switch_now_and_then = [&](int i) {
        now += 2000;
        if (fake && i % 7 == 0)
            fake->set_foreground(i % 14 == 0 ? 1 : 2);
    };

    const int calls = short_run ? 2000 : 20000;
    double raw_query = cpu_per_call(calls, [&](int) {
        if (auto window = windows->foreground()) {
            windows->title(*window);
            windows->process_id(*window);
        }
        windows->idle_time();
    });
    double poll_tick = cpu_per_call(calls, [&](int i) {
        switch_now_and_then(i);
        monitor.poll_tick();
    });
    double watcher_check = cpu_per_call(calls, [&](int) { windows->foreground(); });

    double per_hour_ms = (3600 / poll_seconds * poll_tick + 3600 / watcher_check_seconds * watcher_check) * 1e3;
    double raw_per_hour_ms = (3600 / poll_seconds * raw_query + 3600 / watcher_check_seconds * watcher_check) * 1e3;
    std::printf("focus monitor on the %s (poll %.0f s, watcher check %.0f ms)\n", where, poll_seconds,
                watcher_check_seconds * 1e3);
    std::printf("  poll tick: %.1f us CPU; bare window queries of a sample (baseline): %.1f us\n", poll_tick * 1e6,
                raw_query * 1e6);
    std::printf("  CPU per hour: %.1f ms (%.4f %% of a core); with bare queries only: %.1f ms\n", per_hour_ms,
                per_hour_ms / 36000.0, raw_per_hour_ms);
    std::printf("  ratio, monitor to bare queries: %.2f\n", per_hour_ms / raw_per_hour_ms);

    const int ticks_per_day = static_cast<int>(86400 / poll_seconds);
    const int days = short_run ? 2 : 7;
    for (int i = 0; i < ticks_per_day; ++i) {
        switch_now_and_then(i);
        monitor.poll_tick();
    }
    long after_first_day = resident_kib();
    for (int i = ticks_per_day; i < ticks_per_day * days; ++i) {
        switch_now_and_then(i);
        monitor.poll_tick();
    }
    long after_all = resident_kib();
    std::printf("  memory after day 1: %ld KiB, after day %d: %ld KiB, growth %ld KiB (ratio %.3f)\n", after_first_day,
                days, after_all, after_all - after_first_day,
                static_cast<double>(after_all) / static_cast<double>(after_first_day));
    return 0;
}
