#!/usr/bin/env bash
# Browser figures of a fast event stream shown as it arrives (see stream_bench.mjs).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/stream/stream_bench.mjs
