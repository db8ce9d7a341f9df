#!/usr/bin/env bash
# Cross-builds Kelvo.dll, its host, the Windows tests and the Windows
# benchmark (built, so that it keeps compiling, not run) with mingw-w64 for
# both Windows architectures, x86 (i686) and x64 (x86_64), and runs each
# build's tests under Wine, in a fresh 64-bit Wine prefix inside its build
# folder (a 64-bit prefix runs the programs of both); then each
# architecture's zip and the hosts built against it
# (test-windows-package.sh, in <build folder>-package). Stops each Wine
# server it started when its tests end, whatever their result, and exits
# with the first failure's exit code.
#   scripts/test-windows.sh [BUILD_FOLDER]
# The x86 build goes into BUILD_FOLDER (default: build-windows), the x64 one
# into BUILD_FOLDER-x64.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-windows}
case "$build" in
  /*) ;;
  *) build="$PWD/$build" ;;
esac

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
}

# Builds and tests one architecture: test_architecture ARCHITECTURE TRIPLE
# FOLDER, with the preset windows-ARCHITECTURE. Called in a list (||), where
# set -e does not hold, so each step says its failure.
test_architecture() {
  local architecture=$1 triple=$2 folder=$3 status=0
  cmake --preset "windows-$architecture" -B "$folder" || return
  cmake --build "$folder" -j"$jobs" || return

  export WINEPREFIX="$folder/wine-prefix"
  trap stop_wine EXIT
  rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
  wineboot --init >/dev/null 2>&1 || return
  wineserver --wait
  # Then one server for the whole run, kept alive between the test programs
  # and stopped by stop_wine, with Wine's own services started once here: a
  # service started by a test program would hold on to ctest's output pipe.
  wineserver --persistent
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1

  ctest --test-dir "$folder" --output-on-failure -j"$jobs" || status=$?
  bash scripts/test-windows-package.sh "$folder-package" "$triple" || { [ "$status" -ne 0 ] || status=$?; }
  stop_wine
  trap - EXIT
  return "$status"
}

# The virtual machine this machine is, as Linux finds it, for the Windows
# build to find the same (systemd-detect-virt prints "none" and exits 1
# where there is none).
if command -v systemd-detect-virt >/dev/null; then
  export KELVO_LINUX_VIRTUAL_MACHINE="$(systemd-detect-virt --vm || true)"
fi

status=0
test_architecture x86 i686-w64-mingw32 "$build" || status=$?
test_architecture x64 x86_64-w64-mingw32 "$build-x64" || { [ "$status" -ne 0 ] || status=$?; }
exit "$status"
