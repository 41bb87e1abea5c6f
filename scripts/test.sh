#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test:
# the native tests (under ASan and UBSan) through CTest, short fuzzing runs of the
# shell command parser and the MCP message layer, the MCP client test, the front end's tests,
# the end-to-end tests that drive the real program under Xvfb, and short runs of the
# benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check_format.sh
scripts/build.sh asan

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/ubsan.supp"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"

echo "== native tests (zintra-server's storage tests on SQLite and on a private PostgreSQL)"
scripts/with_postgres.sh ctest --test-dir build/asan --output-on-failure -j "$(nproc)"

echo "== fuzzing the shell command parser, short run"
scripts/fuzz.sh 30 shell_parser

echo "== fuzzing the MCP message layer, short run"
scripts/fuzz.sh 15 mcp_message

echo "== MCP client test (the official MCP SDK against the server)"
(cd tests/mcp && ZINTRA_MCP_TEST_SERVER="$PWD/../../build/asan/zintra-mcp-test-server" npm test --silent)

echo "== benchmarks, short run"
scripts/bench.sh --short native

echo "== front-end tests"
# The command and event names the native build declares, for the bridge's tests.
export ZINTRA_BRIDGE_CONTRACT="$PWD/build/asan/bridge_contract.json"
(cd frontend && npm test --silent)

if [ -d tests/e2e ]; then
  echo "== end-to-end tests"
  scripts/build.sh release
  tests/e2e/run.sh build/release/zintra

  # The files whose backend can be the real server run against it twice: as one process on
  # SQLite, and as two processes on one PostgreSQL database behind the cluster proxy.
  real_server_files=(account.test.mjs tasks.test.mjs tasks_page.test.mjs notes.test.mjs finance.test.mjs
    flashcards.test.mjs workspace.test.mjs first_run.test.mjs companion.test.mjs dayplan.test.mjs
    file_access.test.mjs overlays.test.mjs task_sharing.test.mjs checkins.test.mjs two_windows.test.mjs
    notes_page.test.mjs projects.test.mjs automations.test.mjs)

  echo "== end-to-end tests of the synced pages, the assistant, sharing and check-ins against the real zintra-server"
  ZINTRA_E2E_SERVER="$PWD/build/release/zintra-server" tests/e2e/run.sh build/release/zintra "${real_server_files[@]}"

  echo "== the same end-to-end tests against two zintra-server processes on one PostgreSQL, behind the cluster proxy"
  scripts/with_postgres.sh env ZINTRA_E2E_SERVER="$PWD/build/release/zintra-server" \
    bash -c 'ZINTRA_E2E_POSTGRES_URL="$ZINTRA_TEST_POSTGRES_URL" exec tests/e2e/run.sh "$@"' -- \
    build/release/zintra "${real_server_files[@]}"

  echo "== window benchmarks, short run"
  scripts/bench.sh --short window
fi
