#pragma once
// What every benchmark here measures with: timing a piece of work, the median of
// several timings, and a ratio against a baseline measured in the same run, in
// pairs whose order alternates so that a busy machine slows both sides alike.
#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

namespace bench {

template <class Work>
double time_ms(Work&& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The CPU time the whole process has used so far, every thread counted, so that work
// spread over threads is not mistaken for less work.
double process_cpu_now_ms();

double median(std::vector<double> values);
// The value below which `fraction` of the values lie (0.5: the median).
double quantile(std::vector<double> values, double fraction);

struct PairedTimes {
    double measured_ms;  // median
    double baseline_ms;  // median
    double ratio;  // the median of the pairs' ratios
    double ratio_low;  // their first quartile
    double ratio_high;  // their third quartile
    double measured_cpu_ms;  // median process CPU time
    double baseline_cpu_ms;  // median process CPU time
    double cpu_ratio;  // the median of the pairs' CPU ratios
};

// Runs `measured` and `baseline` back to back `pairs` times, in alternating order,
// timing each by the clock and by the process's CPU time.
PairedTimes paired_ratio(int pairs, const std::function<void()>& measured, const std::function<void()>& baseline);

// Whether the command line asks for the short run (`--short`, which only checks
// that the benchmark still runs); the flag is taken out of argv.
bool take_short_flag(int& argc, char** argv);

}  // namespace bench
