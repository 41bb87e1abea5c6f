#!/usr/bin/env bash
# Runs the end-to-end tests against the given zintra executable. Each test file starts
# its own X server (Xvfb) and WebKitWebDriver, so nothing else needs to be running.
#   tests/e2e/run.sh build/release/zintra [account.test.mjs ...]
# With ZINTRA_E2E_SERVER naming a zintra-server, the tests that start a backend start
# that real server instead of the fake one, its assistant behind the fake provider; with
# ZINTRA_E2E_POSTGRES_URL naming a PostgreSQL cluster too, two processes of it on a database
# there, behind the cluster proxy.
set -euo pipefail
if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 <path to the zintra executable> [test files, default: every one]" >&2
  exit 2
fi
ZINTRA_EXE="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
export ZINTRA_EXE
# The account tests talk to the fake backend server, and the real server's assistant to
# the fake provider server, test-support programs: the release build has no tests, so
# unless ZINTRA_FAKE_BACKEND_SERVER / ZINTRA_FAKE_PROVIDER_SERVER name them, each is
# taken from beside the executable or else from the sanitizer build of scripts/test.sh.
repo="$(cd "$(dirname "$0")/../.." && pwd)"
support_program() {
  for candidate in "$(dirname "$ZINTRA_EXE")/$1" "$repo/build/asan/$1"; do
    if [ -x "$candidate" ]; then echo "$candidate"; return; fi
  done
}
export ZINTRA_FAKE_BACKEND_SERVER="${ZINTRA_FAKE_BACKEND_SERVER:-$(support_program zintra-fake-backend-server)}"
export ZINTRA_FAKE_PROVIDER_SERVER="${ZINTRA_FAKE_PROVIDER_SERVER:-$(support_program zintra-fake-provider-server)}"
# The cluster proxy too, for the runs against several server processes (ZINTRA_E2E_POSTGRES_URL).
export ZINTRA_CLUSTER_PROXY="${ZINTRA_CLUSTER_PROXY:-$(support_program zintra-cluster-proxy)}"
files=("${@:2}")
cd "$(dirname "$0")"
if [ ${#files[@]} -eq 0 ]; then files=(./*.test.mjs); fi
exec node --test --test-reporter=spec "${files[@]}"
