#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on Debian 12:
# Debian packages by name, and the npm packages of the front end and of the MCP
# client test. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git clang-format
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  libx11-dev libxtst-dev libxss-dev libxcb1-dev libxcb-xtest0-dev libxcb-screensaver0-dev libxcb-xkb-dev libsecret-1-dev
  libsqlite3-dev sqlite3 libsodium-dev libpq-dev postgresql libopus-dev libogg-dev
  libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev
  libssl-dev libcurl4-openssl-dev libhowardhinnant-date-dev libfmt-dev libgoogle-perftools-dev
  libpoppler-cpp-dev libzip-dev libpugixml-dev libcairo2-dev fonts-dejavu-core libicu-dev libbrotli-dev libzstd-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsimdjson-dev clang-14 libclang-rt-14-dev
  xvfb xauth webkit2gtk-driver chromium xdotool openbox dbus-x11 at-spi2-core x11-apps x11-xkb-utils cmark-gfm xterm python3-dateutil fonts-noto-color-emoji
  pulseaudio pulseaudio-utils espeak-ng sox
  gnome-keyring dbus-daemon libglib2.0-bin bubblewrap
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The machine's Node.js may come with its own npm; Debian's only when it has none.
if ! command -v npm >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends nodejs npm
fi

for project in frontend tests/mcp; do
  if [ -f "$project/package.json" ]; then
    (cd "$project" && if [ -f package-lock.json ]; then npm ci --no-audit --no-fund; else npm install --no-audit --no-fund; fi)
  fi
done
