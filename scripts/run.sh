#!/usr/bin/env bash
# Starts the app, or says in one line why it cannot.
set -euo pipefail
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "zembra: no display to open a window on (set DISPLAY or WAYLAND_DISPLAY)" >&2
  exit 1
fi
exec "$1"
