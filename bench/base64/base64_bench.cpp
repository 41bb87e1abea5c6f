// Decoding the Base64 of the local store (URL-safe, no padding) with our
// strict decoder beside libsodium's, on the same text; the ratio of this run
// is printed at the end.
//
//   bench_base64            full run
//   bench_base64 --short    a few seconds, to check that everything still runs
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base64/base64.hpp"

namespace {

// About what 10,000 stored tasks hold: a megabyte and a half of ciphertext.
const std::string& encoded()
{
    static const std::string text = [] {
        std::string bytes(1'500'000, '\0');
        std::mt19937 random(3);
        for (auto& byte : bytes)
            byte = static_cast<char>(random());
        return base64::encode(bytes, base64::url_safe_unpadded);
    }();
    return text;
}

void set_bytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * encoded().size()));
}

void BM_Decode(benchmark::State& state)
{
    std::string out;
    for (auto _ : state) {
        if (!base64::decode(encoded(), base64::url_safe_unpadded, out))
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(out.data());
    }
    set_bytes(state);
}

void BM_SodiumDecode(benchmark::State& state)
{
    const std::string& text = encoded();
    std::string out(text.size(), '\0');
    for (auto _ : state) {
        std::size_t length = 0;
        if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                              nullptr, &length, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(out.data());
    }
    set_bytes(state);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // The fastest repetition: the others lost time to whatever else the machine ran.
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred)
                continue;
            double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            auto [slot, added] = seconds_.try_emplace(run.run_name.function_name, seconds);
            if (!added && seconds < slot->second)
                slot->second = seconds;
        }
    }
    const std::map<std::string, double>& seconds() const { return seconds_; }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

BENCHMARK(BM_Decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SodiumDecode)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Five repetitions unless told otherwise; --short runs each once, briefly.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char short_time[] = "--benchmark_min_time=0.02";
    std::vector<char*> args(argv, argv + argc);
    auto short_flag =
        std::find_if(args.begin(), args.end(), [](char* arg) { return std::strcmp(arg, "--short") == 0; });
    if (short_flag != args.end())
        *short_flag = short_time;
    else
        args.insert(args.begin() + 1, repetitions);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.seconds().size() == 2) {
        double ours = reporter.seconds().at("BM_Decode"), sodium = reporter.seconds().at("BM_SodiumDecode");
        std::printf("\ndecode: %.0f MB/s, libsodium %.0f MB/s; time ratio ours / libsodium %.2f\n",
                    static_cast<double>(encoded().size()) / ours / 1e6,
                    static_cast<double>(encoded().size()) / sodium / 1e6, ours / sodium);
    }
    return 0;
}
