#!/usr/bin/env bash
# Runs the end-to-end tests against the given zintra executable. Each test file starts
# its own X server (Xvfb) and WebKitWebDriver, so nothing else needs to be running.
#   tests/e2e/run.sh build/release/zintra [account.test.mjs ...]
# With ZINTRA_E2E_SERVER naming a zintra-server, the tests that start a backend start
# that real server instead of the fake one.
set -euo pipefail
if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 <path to the zintra executable> [test files, default: every one]" >&2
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
files=("${@:2}")
cd "$(dirname "$0")"
if [ ${#files[@]} -eq 0 ]; then files=(./*.test.mjs); fi
exec node --test --test-reporter=spec "${files[@]}"
