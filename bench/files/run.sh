#!/usr/bin/env bash
# Uploads from disk against the curl program (see upload_bench.mjs).
set -euo pipefail
cd "$(dirname "$0")/../.."
ZEMBRA_BUILD=${ZEMBRA_BUILD:-$PWD/build} exec node bench/files/upload_bench.mjs
