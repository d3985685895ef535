#!/usr/bin/env bash
# Runs a command with a display and a private session bus: Xvfb when there
# is no display, and always a bus of its own (which starts no services) so
# tests never touch the user's.
set -euo pipefail
# With no services there is no accessibility bus either; GTK is told not to look.
export NO_AT_BRIDGE=1
bus=(dbus-run-session --config-file="$(dirname "$0")/session-bus.conf" --)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "${bus[@]}" "$@"
fi
exec "${bus[@]}" "$@"
