#!/usr/bin/env bash
# Builds fuzz targets with clang and libFuzzer and runs each for a bounded time.
#   scripts/fuzz.sh [seconds] [target...]   (default 60 seconds; every target:
#                                            json_reader shell_parser mcp_message)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(json_reader shell_parser mcp_message)
build=build/fuzz

CXX=clang++-14 cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
for target in "${targets[@]}"; do
  cmake --build "$build" -j "$(scripts/compile_jobs.sh)" --target "fuzz_$target"
done

declare -A max_len=([json_reader]=4096 [shell_parser]=1024 [mcp_message]=4096)
for target in "${targets[@]}"; do
  # Findings are written to the build folder; the seed corpus stays untouched.
  work="$build/corpus-$target"
  mkdir -p "$work" "$build/artifacts"
  cp -n "fuzz/corpus/$target"/* "$work"/ 2>/dev/null || true
  echo "== fuzzing $target for ${seconds}s"
  "$build/fuzz_$target" "$work" -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=10 \
    -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1
done
