#!/usr/bin/env bash
# Uploads from disk and downloads to a file against the curl program (see
# upload_bench.mjs and download_bench.mjs).
set -euo pipefail
cd "$(dirname "$0")/../.."
export ZEMBRA_BUILD=${ZEMBRA_BUILD:-$PWD/build}
node bench/files/upload_bench.mjs
node bench/files/download_bench.mjs
