#!/usr/bin/env bash
# Uploads from disk against the curl program (see upload_bench.mjs).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node bench/files/upload_bench.mjs
