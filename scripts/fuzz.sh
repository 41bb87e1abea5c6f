#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for a bounded time.
#   scripts/fuzz.sh [seconds]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build/json-fuzz

CXX=clang++-14 cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(scripts/compile_jobs.sh)"

# Findings are written to the build folder; the seed corpus stays untouched.
work="$build/corpus-json_reader"
mkdir -p "$work" "$build/artifacts"
cp -n fuzz/corpus/json_reader/* "$work"/ 2>/dev/null || true
"$build/fuzz_json_reader" "$work" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1
