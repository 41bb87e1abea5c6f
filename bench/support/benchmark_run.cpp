/*
 * Runs the registered Google Benchmark cases with flags chosen here, and keeps the fastest time of
 * each while the usual console table is printed. run_benchmarks() hands a FastestRuns to the
 * Reporter, which records into it as results arrive, and returns it so that the caller can print
 * ratios between two cases. time_command_over_load() is separate: it runs inside a benchmark and
 * reports through that benchmark's counters.
 */
#include "benchmark_run.hpp"

#include "paired_ratio.hpp"

#include <cstdio>
#include <vector>

namespace bench {
namespace {

// Holds only a reference, so the FastestRuns must outlive the reporter.
class Reporter : public benchmark::ConsoleReporter {
public:
    explicit Reporter(FastestRuns& runs)
        : runs_(runs)
    {
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the library also reports aggregates such as the mean, which must not
        // compete for the fastest time. Runs without iterations are skipped too, as the division
        // needs a nonzero count. The key is the function name alone, so variants of one function
        // with different arguments share an entry.
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations != 0 && !run.error_occurred)
                runs_.record(run.run_name.function_name,
                             run.real_accumulated_time / static_cast<double>(run.iterations));
    }

private:
    FastestRuns& runs_;
};

}  // namespace

void FastestRuns::record(const std::string& name, double seconds)
{
    auto [slot, added] = seconds_.try_emplace(name, seconds);
    if (!added && seconds < slot->second)
        slot->second = seconds;
}

std::optional<double> FastestRuns::seconds(const std::string& name) const
{
    auto found = seconds_.find(name);
    return found == seconds_.end() ? std::nullopt : std::optional(found->second);
}

void FastestRuns::print_ratio(const char* what, const std::string& measured, const std::string& baseline) const
{
    // Prints nothing unless both names have a time, as when a filter on the command line left one
    // out.
    auto a = seconds(measured), b = seconds(baseline);
    if (a && b)
        std::printf("%-50s %6.2f  (%.2f ms / %.2f ms)\n", what, *a / *b, *a * 1e3, *b * 1e3);
}

FastestRuns run_benchmarks(int argc, char** argv)
{
    static char repetitions[] = "--benchmark_repetitions=5";
    // The repetitions of the benchmarks compared take turns, so that a busy
    // spell of the machine does not fall on one side only.
    static char interleaved[] = "--benchmark_enable_random_interleaving=true";
    static char short_time[] = "--benchmark_min_time=0.02";
    const bool short_run = take_short_flag(argc, argv);
    // The flags go in directly after the program name, ahead of the caller's own, so that a
    // repetition count given on the command line is parsed later and wins.
    std::vector<char*> args(argv, argv + argc);
    if (short_run)
        args.insert(args.begin() + 1, short_time);
    else
        args.insert(args.begin() + 1, {repetitions, interleaved});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    FastestRuns fastest;
    Reporter reporter(fastest);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return fastest;
}

void time_command_over_load(benchmark::State& state, int pairs, const std::function<void()>& command,
                            const std::function<void()>& load)
{
    load();
    for (auto _ : state) {
        auto times = paired_ratio(pairs, command, load);
        state.counters["load_ms"] = times.baseline_ms;
        state.counters["command_ms"] = times.measured_ms;
        // A ratio of 1.08 gives 8 percent; a command faster than the load gives a negative figure.
        state.counters["overhead_pct"] = 100.0 * (times.ratio - 1.0);
    }
}

}  // namespace bench
