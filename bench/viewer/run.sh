#!/usr/bin/env bash
# Browser figures of the request editor and response viewer (see viewer_bench.mjs).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/viewer/viewer_bench.mjs
