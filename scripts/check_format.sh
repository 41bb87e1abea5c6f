#!/usr/bin/env bash
# Fails when a native source file differs from the house style in .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== formatting"
git ls-files -z -- 'src/*.cpp' 'src/*.hpp' 'src/*.h' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp' 'bench/*.hpp' 'fuzz/*.cpp' \
  | xargs -0 clang-format --dry-run -Werror
