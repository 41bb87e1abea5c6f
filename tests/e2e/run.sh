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
# The account tests talk to the fake backend server, a test-support program: the
# release build has no tests, so unless ZINTRA_FAKE_BACKEND_SERVER names one, it is
# taken from beside the executable or else from the sanitizer build of scripts/test.sh.
if [ -z "${ZINTRA_FAKE_BACKEND_SERVER:-}" ]; then
  repo="$(cd "$(dirname "$0")/../.." && pwd)"
  for candidate in "$(dirname "$ZINTRA_EXE")/zintra-fake-backend-server" "$repo/build/asan/zintra-fake-backend-server"; do
    if [ -x "$candidate" ]; then ZINTRA_FAKE_BACKEND_SERVER="$candidate"; break; fi
  done
fi
export ZINTRA_FAKE_BACKEND_SERVER="${ZINTRA_FAKE_BACKEND_SERVER:-}"
cd "$(dirname "$0")"
exec node --test --test-reporter=spec ./*.test.mjs
