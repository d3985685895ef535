#!/usr/bin/env bash
# The real window against a plain WebKitGTK window (see app_bench.mjs). Needs a
# display and a session bus: run through scripts/bench.sh or with-session.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${ZEMBRA_BUILD:-build}" && pwd)
floor="$build/bench-app-floor"
if [ ! -x "$floor" ] || [ bench/app/floor.c -nt "$floor" ]; then
  # shellcheck disable=SC2046 # pkg-config's flags are words
  cc -O2 -Wall -Wextra -Werror -o "$floor" bench/app/floor.c $(pkg-config --cflags --libs webkit2gtk-4.1)
fi
ZEMBRA_BUILD=$build exec node bench/app/app_bench.mjs "$floor"
