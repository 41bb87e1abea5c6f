/*
 * Times two pieces of work in alternating pairs and condenses the samples into medians and
 * quartiles, by wall clock and by process CPU time. The short-run flag is parsed here too.
 */
#include "paired_ratio.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace bench {

double process_cpu_now_ms()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) { return quantile(std::move(values), 0.5); }

// Picks the nearest rank without interpolating: for five values, 0.25 gives 0.25 * 4 + 0.5 = 1.5,
// cut to index 1, the second smallest. With four values the median is index 2, the upper middle
// one. The values must not be empty, or size() - 1 wraps around.
double quantile(std::vector<double> values, double fraction)
{
    std::ranges::sort(values);
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
}

PairedTimes paired_ratio(int pairs, const std::function<void()>& measured, const std::function<void()>& baseline)
{
    struct Timed {
        double wall_ms, cpu_ms;
    };
    auto run = [](const std::function<void()>& work) {
        double cpu_start = process_cpu_now_ms();
        double wall = time_ms(work);
        return Timed{wall, process_cpu_now_ms() - cpu_start};
    };
    std::vector<double> measured_times, baseline_times, ratios, measured_cpu, baseline_cpu, cpu_ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        Timed measured_run{}, baseline_run{};
        if (pair % 2) {
            measured_run = run(measured);
            baseline_run = run(baseline);
        } else {
            baseline_run = run(baseline);
            measured_run = run(measured);
        }
        measured_times.push_back(measured_run.wall_ms);
        baseline_times.push_back(baseline_run.wall_ms);
        ratios.push_back(measured_run.wall_ms / baseline_run.wall_ms);
        measured_cpu.push_back(measured_run.cpu_ms);
        baseline_cpu.push_back(baseline_run.cpu_ms);
        // The floor keeps the division finite when the baseline used no CPU time the clock could
        // show.
        cpu_ratios.push_back(measured_run.cpu_ms / std::max(baseline_run.cpu_ms, 1e-6));
    }
    // The ratio is not the quotient of the two medians: measured 10, 12, 30 against baseline 5,
    // 10, 10 gives ratios 2, 1.2, 3 and so 2, where the medians would give 1.2.
    return {median(measured_times), median(baseline_times), median(ratios),       quantile(ratios, 0.25),
            quantile(ratios, 0.75), median(measured_cpu),   median(baseline_cpu), median(cpu_ratios)};
}

bool take_short_flag(int& argc, char** argv)
{
    auto end = argv + argc;
    auto flag = std::find_if(argv + 1, end, [](const char* arg) { return std::string_view(arg) == "--short"; });
    if (flag == end)
        return false;
    // Later arguments move down one place and the list stays null-terminated; only the first
    // `--short` is removed.
    std::copy(flag + 1, end, flag);
    argv[--argc] = nullptr;
    return true;
}

}  // namespace bench
