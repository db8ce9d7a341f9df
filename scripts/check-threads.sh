#!/usr/bin/env bash
# Builds the live-export tests with ThreadSanitizer (clang) and runs them:
# 16 threads calling the four exports 1,000 times each at once on this
# machine's live provider, then the repeated calls on one thread. Fails on
# any data race or any failed test.
#   scripts/check-threads.sh [BUILD_FOLDER]   (default: build/tsan)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-debian-packages.sh --with-checks

build=${1:-build/tsan}
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

cmake --preset tsan -B "$build"
# The whole tree builds under ThreadSanitizer; the live exports run here.
cmake --build "$build" -j"$jobs"

# A race ends the run at once with ThreadSanitizer's report and exit code 66.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$build/bin/live_export_tests"
