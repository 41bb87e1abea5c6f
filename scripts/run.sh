#!/usr/bin/env bash
# Installs what is missing, builds, and starts Zintra. Extra arguments go to the program.
#
# Unless ZINTRA_BACKEND_URL names a backend or ZINTRA_LOCAL_SERVER=0, Zintra talks to a
# zintra-server on this machine (http://127.0.0.1:8787): when none answers there, one is
# started on SQLite under the user's data folder, and stopped again when Zintra ends.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release

local_url="http://127.0.0.1:8787"
server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}

if [ -z "${ZINTRA_BACKEND_URL:-}" ] && [ "${ZINTRA_LOCAL_SERVER:-1}" != "0" ]; then
  if ! curl -fsS -m 2 "$local_url/healthz" >/dev/null 2>&1; then
    data="${XDG_DATA_HOME:-$HOME/.local/share}/zintra-server"
    mkdir -p "$data"
    build/release/zintra-server serve --listen 127.0.0.1:8787 --data "$data" >>"$data/server.log" 2>&1 &
    server_pid=$!
    trap stop_server EXIT
    for _ in $(seq 1 100); do
      curl -fsS -m 1 "$local_url/healthz" >/dev/null 2>&1 && break
      if ! kill -0 "$server_pid" 2>/dev/null; then
        echo "zintra-server did not start; see $data/server.log" >&2
        exit 1
      fi
      sleep 0.1
    done
  fi
  export ZINTRA_BACKEND_URL="$local_url"
fi

build/release/zintra "$@"
