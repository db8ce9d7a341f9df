#!/usr/bin/env bash
# Cross-builds Kelvo.dll, its host and the Windows tests with mingw-w64
# (i686) and runs the tests under Wine, in a fresh 32-bit Wine prefix inside
# the build folder; then the Windows zip and the C example built against it
# (test-windows-package.sh, in BUILD_FOLDER-package). Stops the Wine server
# it started when the tests end, whatever their result, and exits with the
# first failure's exit code.
#   scripts/test-windows.sh [BUILD_FOLDER]   (default: build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-windows}
case "$build" in
  /*) ;;
  *) build="$PWD/$build" ;;
esac

cmake --preset windows-x86 -B "$build"
cmake --build "$build" -j"$(nproc)"

export WINEPREFIX="$build/wine-prefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
}
trap stop_wine EXIT

rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
wineboot --init >/dev/null 2>&1
wineserver --wait
# Then one server for the whole run, kept alive between the test programs
# and stopped by stop_wine, with Wine's own services started once here: a
# service started by a test program would hold on to ctest's output pipe.
wineserver --persistent
wine cmd.exe /c exit </dev/null >/dev/null 2>&1

status=0
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" || status=$?
bash scripts/test-windows-package.sh "$build-package" || status=$?
exit "$status"
