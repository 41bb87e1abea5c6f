#!/usr/bin/env bash
# Builds and runs the JSON and Base64 benchmarks; each ends with the time
# ratios against its baselines, measured in the same run.
#   scripts/bench.sh           full runs (five repetitions, the fastest counts)
#   scripts/bench.sh --short   a few seconds, to check that they still run
# ZINTRA_JOBS limits the parallel compile jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZINTRA_TESTS=OFF -DZINTRA_BENCH=ON >/dev/null
cmake --build build/bench -j "${ZINTRA_JOBS:-$(nproc)}" --target bench_json bench_base64
build/bench/bench/json/bench_json "$@"
build/bench/bench/base64/bench_base64 "$@"
