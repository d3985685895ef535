#!/usr/bin/env bash
# Every suite in turn; stops at the first that fails.
set -euo pipefail
cd "$(dirname "$0")/.."
export BUILD=${BUILD:-build}
step() { echo; echo "=== $1"; }

step "core (CTest)"
scripts/with-session.sh make --no-print-directory test-core
step "core under AddressSanitizer and UndefinedBehaviorSanitizer"
scripts/with-session.sh make --no-print-directory test-asan
step "interface (Vitest)"
make --no-print-directory test-web
step "browser end-to-end (Chromium against zembra-devserver)"
make --no-print-directory test-e2e
step "real window end-to-end (WebKitWebDriver)"
scripts/with-session.sh make --no-print-directory test-window
step "package and install (.deb, cmake --install)"
make --no-print-directory test-package
