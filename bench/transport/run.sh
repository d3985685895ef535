#!/usr/bin/env bash
# The dev transport's call cost and its answer to 64 parallel calls (see transport_bench.mjs).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/transport/transport_bench.mjs
