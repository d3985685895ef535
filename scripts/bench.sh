#!/usr/bin/env bash
# Runs every benchmark: the Google Benchmark executables in BUILD/bench, then
# each suite's own run.sh (whole-process measurements), under a display and a
# private session bus. Figures, never pass/fail.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
export ZEMBRA_BUILD=$build
for executable in "$build"/bench/*; do
  [ -x "$executable" ] && [ -f "$executable" ] || continue
  echo "=== $(basename "$executable")"
  scripts/with-session.sh "$executable" --benchmark_counters_tabular=true
done
for runner in bench/*/run.sh; do
  [ -x "$runner" ] || continue
  echo "=== $runner"
  scripts/with-session.sh "$runner"
done
