// Decoding the Base64 of the local store (URL-safe, no padding) with our
// strict decoder beside libsodium's, on the same text; the ratio of this run
// is printed at the end.
//
//   bench_base64            full run
//   bench_base64 --short    a few seconds, to check that everything still runs
#include <benchmark/benchmark.h>

#include "support/benchmark_run.hpp"
#include <sodium.h>

#include <cstdio>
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

}  // namespace

BENCHMARK(BM_Decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SodiumDecode)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    auto runs = bench::run_benchmarks(argc, argv);
    auto ours = runs.seconds("BM_Decode"), sodium = runs.seconds("BM_SodiumDecode");
    if (ours && sodium)
        std::printf("\ndecode: %.0f MB/s, libsodium %.0f MB/s; time ratio ours / libsodium %.2f\n",
                    static_cast<double>(encoded().size()) / *ours / 1e6,
                    static_cast<double>(encoded().size()) / *sodium / 1e6, *ours / *sodium);
    return 0;
}
