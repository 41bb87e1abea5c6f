#!/usr/bin/env bash
# Runs the end-to-end tests against the given zintra executable. Each test file starts
# its own X server (Xvfb) and WebKitWebDriver, so nothing else needs to be running.
#   tests/e2e/run.sh build/release/zintra
set -euo pipefail
if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 <path to the zintra executable>" >&2
  exit 2
fi
ZINTRA_EXE="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
export ZINTRA_EXE
cd "$(dirname "$0")"
exec node --test --test-reporter=spec ./*.test.mjs
