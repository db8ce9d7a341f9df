#!/usr/bin/env bash
# Cross-builds Kelvo as it ships for Windows (Release, without tests), makes
# the zip, and uses the zip's contents as a Windows host developer would:
# checks the DLL's exports and that the binaries are stripped, compiles
# kelvo.h with mingw-w64 as C and C++ hosts do, cross-builds the C example
# against the zip with pkg-config and the C++ one with its CMake package, and
# runs them and kelvo-id.exe under Wine from the zip's bin folder. Prints
# each step's time.
#   scripts/test-windows-package.sh [BUILD_FOLDER]   (default: build/windows-package,
#   the preset windows-x86-package)
# Uses the Wine prefix of WINEPREFIX when it is set up (test-windows.sh's, with
# its server running), else one of its own that it stops at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/windows-package}
case "$build" in
  /*) ;;
  *) build="$PWD/$build" ;;
esac
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
triple=i686-w64-mingw32

work=$(mktemp -d)
own_wine=no
cleanup() {
  if [ "$own_wine" = yes ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

started=$SECONDS
step() {
  echo "test-windows-package: $1 ($((SECONDS - started)) s)"
  started=$SECONDS
}
fail() {
  echo "test-windows-package: $*" >&2
  exit 1
}

cmake --preset windows-x86-package -B "$build" >/dev/null
cmake --build "$build" -j"$jobs"
step "cross-built without tests"

rm -f "$build"/kelvo-*-win32.zip
(cd "$build" && cpack -G ZIP >/dev/null)
zip=$(ls "$build"/kelvo-*-win32.zip)
(cd "$work" && cmake -E tar xf "$zip")
root=$(ls -d "$work"/kelvo-*-win32)
for file in bin/Kelvo.dll bin/kelvomfc.dll bin/kelvo-id.exe lib/libKelvo.dll.a lib/libkelvomfc.dll.a lib/kelvo.def \
  include/kelvo.h include/kelvo/version.h include/kelvo/afx_string.h lib/cmake/Kelvo/KelvoConfig.cmake \
  lib/cmake/Kelvo/KelvoConfigVersion.cmake lib/pkgconfig/kelvo.pc lib/pkgconfig/kelvo++.pc share/man/man1/kelvo-id.1; do
  [ -e "$root/$file" ] || fail "not in the zip: $file"
done
for binary in "$root"/bin/*; do
  if $triple-objdump -h "$binary" | grep -q '\.debug'; then fail "not stripped: $binary"; fi
done
python3 tests/install/check_symbols.py dll-exports "$root/bin/Kelvo.dll" exports/kelvo.def $triple-objdump
step "made $(basename "$zip") ($(stat -c %s "$zip") bytes)"

# The header as every Windows compiler sees it: both mingw-w64 compilers,
# and clang in MSVC mode for x86 and x64.
bash scripts/check-installed-header.sh "$root" $triple-gcc $triple-g++ windows
bash scripts/check-installed-header.sh "$root" x86_64-w64-mingw32-gcc x86_64-w64-mingw32-g++ windows
bash scripts/check-installed-header.sh "$root" clang clang++ msvc
# pkg-config reads the zip's kelvo.pc alone; the program goes beside the
# DLLs, where a Windows host ships it.
# shellcheck disable=SC2046  # pkg-config's flags are words
$triple-gcc -std=c99 -Wall -Wextra -Werror -pedantic examples/c/kelvo_example.c \
  $(PKG_CONFIG_LIBDIR="$root/lib/pkgconfig" pkg-config --cflags --libs kelvo) -o "$root/bin/kelvo_example.exe"
# The C++ example finds the zip's CMake package (the toolchain confines
# package searches to its own root, so the package folder is named).
cmake -S examples/cpp -B "$work/cpp" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-$triple.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DKelvo_DIR="$root/lib/cmake/Kelvo" >/dev/null
cmake --build "$work/cpp" >/dev/null
cp "$work/cpp/kelvo_example.exe" "$root/bin/kelvo_cpp_example.exe"
step "cross-built the C and C++ examples against the zip"

export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ -z "${WINEPREFIX:-}" ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
  export WINEPREFIX="$work/wine-prefix"
  own_wine=yes
  wineboot --init >/dev/null 2>&1
  wineserver --wait
fi
wine "$root/bin/kelvo-id.exe" --all </dev/null >"$work/identity-all"
wine "$root/bin/kelvo_example.exe" </dev/null >"$work/c_example.out"
cmp -s "$work/identity-all" "$work/c_example.out" ||
  { diff "$work/identity-all" "$work/c_example.out" >&2 || true; fail "the C example's output under Wine differs from kelvo-id.exe's"; }
wine "$root/bin/kelvo-id.exe" </dev/null >"$work/identity"
wine "$root/bin/kelvo_cpp_example.exe" </dev/null >"$work/cpp_example.out"
cmp -s "$work/identity" "$work/cpp_example.out" ||
  { diff "$work/identity" "$work/cpp_example.out" >&2 || true; fail "the C++ example's output under Wine differs from kelvo-id.exe's"; }
version=$(wine "$root/bin/kelvo-id.exe" --version </dev/null | tr -d '\r')
[ "$version" = "kelvo-id $(basename "$root" | sed 's/^kelvo-\(.*\)-win32$/\1/')" ] || fail "kelvo-id.exe --version says '$version'"
step "ran the examples and kelvo-id.exe under Wine"

echo "test-windows-package: stripped sizes in bytes:"
(cd "$root" && stat -c '  %s %n' bin/Kelvo.dll bin/kelvomfc.dll bin/kelvo-id.exe)
