#pragma once
// Running Google Benchmark the way the benchmarks here do: five repetitions,
// interleaved across benchmarks, of which the fastest counts (the others lost
// time to whatever else the machine ran), or with `--short` each once and
// briefly, to check that it still runs.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace bench {

// Seconds per iteration of each benchmark's fastest repetition.
class FastestRuns {
public:
    void record(const std::string& name, double seconds);
    std::optional<double> seconds(const std::string& name) const;
    // Prints "what  ratio  (a ms / b ms)" when both ran.
    void print_ratio(const char* what, const std::string& measured, const std::string& baseline) const;

private:
    std::map<std::string, double> seconds_;
};

// Runs the registered benchmarks, printing them as Google Benchmark does.
FastestRuns run_benchmarks(int argc, char** argv);

// The body of a benchmark of one iteration that times a command against the
// store's load of the same records in `pairs` pairs (paired_ratio), after one
// load that warms the page cache; the medians become the counters `load_ms`,
// `command_ms` and `overhead_pct`. Steadier on a busy machine than two
// benchmarks timed apart.
void time_command_over_load(benchmark::State& state, int pairs, const std::function<void()>& command,
                            const std::function<void()>& load);

}  // namespace bench
