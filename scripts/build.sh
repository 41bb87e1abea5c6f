#!/usr/bin/env bash
# Builds the front end and the native program.
#   scripts/build.sh [release|asan|tsan|bench]   (default release)
# ZINTRA_JOBS sets the parallel compile jobs (default: scripts/compile_jobs.sh).
# The executable lands in build/<kind>/zintra.
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-release}"

(cd frontend && npm run build --silent)

case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZINTRA_TESTS=OFF) ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DZINTRA_SANITIZE=ON -DZINTRA_TESTS=ON) ;;
  # ThreadSanitizer replaces malloc itself, so the build links glibc's allocator.
  tsan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DZINTRA_TESTS=ON -DZINTRA_ALLOCATOR=system
                  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
                  -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread) ;;
  bench)   flags=(-DCMAKE_BUILD_TYPE=Release -DZINTRA_TESTS=OFF -DZINTRA_BENCH=ON) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac

cmake -S . -B "build/$kind" -G Ninja "${flags[@]}" >/dev/null
cmake --build "build/$kind" -j "$(scripts/compile_jobs.sh)"
