#!/usr/bin/env bash
# Installs what the build and the tests need and is missing: Debian packages
# (with apt-get when root, otherwise the one line to run) and web/node_modules.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  libwebkit2gtk-4.1-dev libgtk-3-dev webkit2gtk-driver libjavascriptcoregtk-4.1-dev libseccomp-dev
  libcurl4-openssl-dev libwslay-dev libnghttp2-dev libssl-dev zlib1g-dev libbrotli-dev libzstd-dev nghttp2-server nghttp2-proxy
  libsimdjson-dev libsqlite3-dev libsecret-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  chromium xvfb xauth x11-utils xdotool dbus dbus-x11 gnome-keyring
  ca-certificates curl python3 python3-requests python3-websockets openssl
  desktop-file-utils appstream libxml2-utils
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

# Node may come from elsewhere than Debian; only ask for Debian's when there is none.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "Missing Debian packages. Run:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
fi

# npm ci only when the lock changed since the last install.
if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi
