#!/usr/bin/env bash
# Prints how many compile jobs to run at once: ZINTRA_JOBS when set, else one per
# core but no more than the memory holds (a sanitized compile of the larger
# template-heavy files takes up to about 2 GiB).
set -euo pipefail
if [ -n "${ZINTRA_JOBS:-}" ]; then
  echo "$ZINTRA_JOBS"
  exit 0
fi
cores=$(nproc)
available_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
by_memory=$(( available_kib / (2 * 1024 * 1024) ))
jobs=$(( cores < by_memory ? cores : by_memory ))
echo $(( jobs > 0 ? jobs : 1 ))
