#!/usr/bin/env bash
# Browser figures of a WebSocket flood (see page_bench.mjs).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/socket/page_bench.mjs
