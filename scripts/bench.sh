#!/usr/bin/env bash
# Builds and runs the benchmarks; each ends with its ratios against its baselines,
# measured in the same run.
#   scripts/bench.sh [--short] [native|window]   (default: both groups)
# native: the JSON and Base64 benchmarks (full runs take five repetitions, the fastest
#         counts), and the store's: a save against the collection's size, tasks_list
#         against the store's load, the load against decryption; flashcard_cards_list of
#         20,000 cards against the store's load; a finance edit on 5,000 transactions
#         against the decryption and parse of the same document; a 1 MB chat reply in
#         small deltas relayed as page events against a raw read of the same reply, and the
#         same reply from an OpenAI-compatible provider through zintra-server's agent loop
#         and the reader against the provider's own stream read raw; the
#         focus monitor's CPU per hour of sampling against the bare window queries, and its
#         memory over a simulated week of samples; the peak memory of a 25 MiB attachment
#         uploaded and downloaded against its Base64 held once; the text of a 200-page PDF
#         and a 50,000-row sheet through the document reader process against the same
#         extraction in process, with the reader's time and peak memory; the MCP server under
#         20 concurrent loopback clients (throughput and p99 of ping and tools/call against a
#         minimal server answering on its reading thread, with and without a durable insert);
#         zintra-server under 8 keep-alive clients (requests per second and p99 of a sync v2
#         push and of a legacy list for users of 1,000 and 10,000 tasks, on SQLite and on a
#         private PostgreSQL, against the same server answering a fixed body); zintra-server
#         as 1, 2 and 4 processes on one private PostgreSQL behind the cluster proxy, under
#         10,000 realtime sockets, v2 pushes and legacy lists from 1,000 users and 100 chats
#         against the scripted provider at once (throughput and p99 of each, against one process).
# window: the real program under Xvfb beside a bare GTK + WebKitGTK window: tasks_list
#         of 10,000 tasks through the page bridge against the command's own time (the
#         records alone, and as the page's bridge lists keeping its last answer, with
#         nothing changed and with a task saved before each list; the same signed in
#         with the tasks synced, when the fake backend server is there), and
#         the program's memory and idle CPU; the Tasks page with 10,000 synced tasks (first
#         rows and a filter against tasks_list through the bridge, and the process start to
#         those rows); cat of 50 MiB through a terminal pane to the page against a raw pty
#         read and against xterm.js alone in the same page; a 1 MB chat reply streamed to the
#         Companion page against the same stream only counted there (web process CPU, dropped frames),
#         and the same reply in 20-byte deltas only counted, against 100 ms of web process CPU. Full runs use the optimised build/bench;
#         --short uses the release build that scripts/test.sh has just made. The
#         signed-in part runs against the fake backend server built optimised: in short
#         runs the one the native group built beside its benchmarks when there is one, else
#         the one of build/asan; or the one ZINTRA_FAKE_BACKEND_SERVER names.
# --short runs each for a few seconds, to check that they still run.
# ZINTRA_JOBS sets the parallel compile jobs (default: scripts/compile_jobs.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

short=()
if [ "${1:-}" = "--short" ]; then
  short=(--short)
  shift
fi
group="${1:-all}"
jobs="$(scripts/compile_jobs.sh)"

native() {
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZINTRA_TESTS=OFF -DZINTRA_BENCH=ON >/dev/null
  cmake --build build/bench -j "$jobs" --target bench_json bench_base64 store_ratios bench_flashcards_store bench_finance_store bench_ai_chat bench_server_chat bench_focus_monitor \
    bench_attachments bench_shell_documents bench_server bench_cluster
  build/bench/bench/json/bench_json "${short[@]}"
  build/bench/bench/base64/bench_base64 "${short[@]}"
  build/bench/bench/tasks_store/store_ratios "${short[@]}"
  build/bench/bench/flashcards_store/bench_flashcards_store "${short[@]}"
  build/bench/bench/finance_store/bench_finance_store "${short[@]}"
  build/bench/bench/ai_chat/bench_ai_chat "${short[@]}"
  build/bench/bench/ai_chat/bench_server_chat "${short[@]}"
  build/bench/bench/focus_monitor/bench_focus_monitor "${short[@]}"
  build/bench/bench/attachments/bench_attachments "${short[@]}"
  build/bench/bench/shell_documents/bench_shell_documents "${short[@]}"
  scripts/with_postgres.sh build/bench/bench/server/bench_server "${short[@]}"
  scripts/with_postgres.sh build/bench/bench/server/bench_cluster "${short[@]}"
  mcp_load
}

# The MCP server runs as a test-support program, built optimised as the program is,
# beside the minimal server it is measured against.
mcp_load() {
  cmake -S . -B build/bench-mcp -G Ninja -DCMAKE_BUILD_TYPE=Release -DZINTRA_TESTS=ON -DZINTRA_BENCH=ON >/dev/null
  cmake --build build/bench-mcp -j "$jobs" --target zintra_mcp_test_server zintra_bench_minimal_mcp
  echo "== MCP server under load, beside a minimal server"
  node bench/mcp_server/load.bench.mjs build/bench-mcp/zintra-mcp-test-server \
    build/bench-mcp/bench/mcp_server/zintra-bench-minimal-mcp "${short[@]}"
}

window() {
  local build=build/bench
  if [ ${#short[@]} -gt 0 ]; then
    build=build/release
    cmake -S . -B "$build" -DZINTRA_BENCH=ON >/dev/null
  else
    (cd frontend && npm run build --silent)
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZINTRA_TESTS=OFF -DZINTRA_BENCH=ON >/dev/null
    # Signed in, the program's figures include the backend's answers: a full run talks to
    # a fake backend built optimised as the program is, not to the sanitizer build's.
    if [ -z "${ZINTRA_FAKE_BACKEND_SERVER:-}" ]; then
      cmake -S . -B build/bench-mcp -G Ninja -DCMAKE_BUILD_TYPE=Release -DZINTRA_TESTS=ON -DZINTRA_BENCH=ON >/dev/null
      cmake --build build/bench-mcp -j "$jobs" --target zintra_fake_backend_server
      export ZINTRA_FAKE_BACKEND_SERVER="$PWD/build/bench-mcp/zintra-fake-backend-server"
    fi
  fi
  cmake --build "$build" -j "$jobs" --target zintra zintra-bare-window zintra-bench-tasks zintra-bench-pty
  # The sanitizer build's backend answers many times slower: a chat reply streamed from it
  # took 5 s in place of 0.3, and the page's figures then held that wait.
  for server in build/bench/zintra-fake-backend-server build/asan/zintra-fake-backend-server; do
    if [ -z "${ZINTRA_FAKE_BACKEND_SERVER:-}" ] && [ -x "$server" ]; then
      export ZINTRA_FAKE_BACKEND_SERVER="$PWD/$server"
    fi
  done
  local tools="$build/bench/window"
  echo "== bridge round trip"
  node bench/window/round_trip.bench.mjs "$build/zintra" "$tools/zintra-bench-tasks" "${short[@]}"
  echo "== memory and idle CPU beside a bare window"
  node bench/window/footprint.bench.mjs "$build/zintra" "$tools/zintra-bare-window" "$tools/zintra-bench-tasks" "${short[@]}"
  # Full runs only for now: after its restarts with many synced tasks, the window's
  # automation session at times does not close and the run waits on the program
  # to end (see the open performance work).
  if [ ${#short[@]} -eq 0 ]; then
    echo "== the Tasks page with many tasks"
    node bench/window/tasks_page.bench.mjs "$build/zintra" "$tools/zintra-bench-tasks"
  fi
  echo "== a 1 MB chat reply streamed to the Companion page, beside the same stream only counted"
  node bench/window/chat_reply.bench.mjs "$build/zintra" "${short[@]}"
  echo "== cat of a large file through a terminal pane to the page, beside a raw pty read"
  node bench/window/terminal.bench.mjs "$build/zintra" "$tools/zintra-bench-pty" "${short[@]}"
}

case "$group" in
  native) native ;;
  window) window ;;
  all) native; window ;;
  *) echo "unknown benchmark group: $group" >&2; exit 2 ;;
esac
