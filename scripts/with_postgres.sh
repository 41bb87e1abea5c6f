#!/usr/bin/env bash
# Runs a command beside a private PostgreSQL cluster: made in a temporary folder,
# reachable only through its socket there, and removed afterwards. The command
# finds it in ZINTRA_TEST_POSTGRES_URL (zintra-server's storage tests run on it).
#   scripts/with_postgres.sh ctest --test-dir build/asan -R server
set -euo pipefail
bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
if [ -z "$bin" ]; then
  echo "PostgreSQL is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
folder="$(mktemp -d /tmp/zintra-postgres-XXXXXX)"
# PostgreSQL refuses to run as root: the cluster belongs to an unprivileged user.
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$folder"
  as_owner=(runuser -u nobody --)
fi
stop() {
  "${as_owner[@]}" "$bin/pg_ctl" -D "$folder/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$folder"
}
trap stop EXIT
"${as_owner[@]}" "$bin/initdb" -D "$folder/data" -A trust -U zintra >"$folder/initdb.log" 2>&1 ||
  { cat "$folder/initdb.log" >&2; exit 1; }
"${as_owner[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w \
  -o "-c listen_addresses='' -k $folder -c fsync=off -c max_connections=1000" start >/dev/null
export ZINTRA_TEST_POSTGRES_URL="postgresql://zintra@/postgres?host=$folder"
"$@"
