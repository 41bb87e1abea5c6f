#!/usr/bin/env bash
# Installs what is missing, builds, and starts Zintra. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
exec build/release/zintra "$@"
