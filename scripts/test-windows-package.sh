#!/usr/bin/env bash
# Cross-builds Kelvo as it ships for one Windows architecture (Release,
# without tests), makes its zip, and uses the zip's contents as Windows host
# developers would:
#   - checks the files, that the binaries are stripped, the DLL's exports,
#     that nothing in bin/ needs a DLL that is neither beside it nor
#     Windows' own, and the names kelvo.lib gives MSVC hosts;
#   - compiles kelvo.h as C and C++ hosts do, with both mingw-w64 compilers
#     and with clang in MSVC mode;
#   - builds hosts against the zip: the C example with pkg-config, the C++
#     example with its CMake package, a C++ host with the compiler's runtime
#     linked statically and the same host built the default way (with the
#     compiler's runtime DLLs), and a host as MSVC builds one, in C and in
#     C++ (clang in MSVC mode, lld-link, kelvo.lib, no C runtime);
#   - runs them and kelvo-id.exe under Wine, each host's texts compared with
#     kelvo-id.exe's.
# Prints each step's time.
#   scripts/test-windows-package.sh [BUILD_FOLDER] [TRIPLE]
# BUILD_FOLDER defaults to build/windows-package, TRIPLE (i686-w64-mingw32 or
# x86_64-w64-mingw32) to i686-w64-mingw32; the build is the preset
# windows-x86-package or windows-x64-package.
# Uses the Wine prefix of WINEPREFIX when it is set up (test-windows.sh's, with
# its server running), else a 64-bit one of its own that it stops at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/windows-package}
case "$build" in
  /*) ;;
  *) build="$PWD/$build" ;;
esac
triple=${2:-i686-w64-mingw32}
case "$triple" in
  i686-w64-mingw32) system=win32 architecture=x86 msvc_target=i686-pc-windows-msvc lld_machine=x86 dlltool_machine=i386 ;;
  x86_64-w64-mingw32) system=win64 architecture=x64 msvc_target=x86_64-pc-windows-msvc lld_machine=x64 dlltool_machine=i386:x86-64 ;;
  *) echo "test-windows-package: unknown triple $triple" >&2; exit 2 ;;
esac
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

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
  echo "test-windows-package ($architecture): $1 ($((SECONDS - started)) s)"
  started=$SECONDS
}
fail() {
  echo "test-windows-package ($architecture): $*" >&2
  exit 1
}

cmake --preset "windows-$architecture-package" -B "$build" >/dev/null
cmake --build "$build" -j"$jobs"
step "cross-built without tests"

rm -f "$build"/kelvo-*-win*.zip
(cd "$build" && cpack -G ZIP >/dev/null)
zip=$(ls "$build"/kelvo-*-$system.zip)
(cd "$work" && cmake -E tar xf "$zip")
root=$(ls -d "$work"/kelvo-*-$system)
for file in bin/Kelvo.dll bin/kelvomfc.dll bin/kelvo-id.exe lib/libKelvo.dll.a lib/libkelvomfc.dll.a lib/kelvo.lib \
  lib/kelvo.def include/kelvo.h include/kelvo/version.h include/kelvo/afx_string.h include/kelvo/afx_export.h \
  lib/cmake/Kelvo/KelvoConfig.cmake lib/cmake/Kelvo/KelvoConfigVersion.cmake lib/pkgconfig/kelvo.pc \
  lib/pkgconfig/kelvo++.pc share/man/man1/kelvo-id.1 share/doc/kelvo/LICENSE share/doc/kelvo/README.md; do
  [ -e "$root/$file" ] || fail "not in the zip: $file"
done
for binary in "$root"/bin/*; do
  if $triple-objdump -h "$binary" | grep -q '\.debug'; then fail "not stripped: $binary"; fi
done
python3 tests/install/check_symbols.py dll-exports "$root/bin/Kelvo.dll" exports/kelvo.def $triple-objdump
python3 tests/install/check_symbols.py dll-imports "$root/bin" $triple-objdump
python3 tests/install/check_symbols.py msvc-import-library "$root/lib/kelvo.lib" exports/kelvo.def llvm-nm $architecture
step "made $(basename "$zip") ($(stat -c %s "$zip") bytes)"
echo "test-windows-package ($architecture): $(basename "$zip") holds:"
(cd "$work" && find "$(basename "$root")" -type f -printf '  %s %p\n' | sort -k2)

# The header as every Windows compiler sees it: both mingw-w64 compilers,
# and clang in MSVC mode for x86 and x64.
bash scripts/check-installed-header.sh "$root" $triple-gcc $triple-g++ windows
# The other mingw-w64 compiler too (the header is the same for both
# architectures), and clang in MSVC mode, for x86 and x64.
if [ "$architecture" = x86 ]; then
  bash scripts/check-installed-header.sh "$root" x86_64-w64-mingw32-gcc x86_64-w64-mingw32-g++ windows
else
  bash scripts/check-installed-header.sh "$root" i686-w64-mingw32-gcc i686-w64-mingw32-g++ windows
fi
bash scripts/check-installed-header.sh "$root" clang clang++ msvc
# Every host goes beside the DLLs in bin/, where a Windows host ships its
# program; pkg-config reads the zip's kelvo.pc (C hosts) or kelvo++.pc (C++
# hosts, with the MFC-style layer) alone: pc_flags MODULE FLAGS...
pc_flags() {
  local module=$1
  shift
  PKG_CONFIG_LIBDIR="$root/lib/pkgconfig" pkg-config "$@" "$module"
}
# shellcheck disable=SC2046  # pkg-config's flags are words
$triple-gcc -std=c99 -Wall -Wextra -Werror -pedantic examples/c/kelvo_example.c \
  $(pc_flags kelvo --cflags --libs) -o "$root/bin/kelvo_example.exe"
# The README's licensing flow in C, as its snippet has it, with the test's host.
python3 tests/bindings/readme_snippets.py README.md "Two minutes per language" "$work/snippets" >/dev/null
# shellcheck disable=SC2046
$triple-gcc -std=c99 -Wall -Wextra -Werror -pedantic "$work/snippets/licence.c" tests/bindings/host.c \
  $(pc_flags kelvo --cflags --libs) -o "$work/licence_host.exe"
# The C++ example finds the zip's CMake package (the toolchain confines
# package searches to its own root, so the package folder is named).
cmake -S examples/cpp -B "$work/cpp" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-$triple.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DKelvo_DIR="$root/lib/cmake/Kelvo" >/dev/null
cmake --build "$work/cpp" >/dev/null
cp "$work/cpp/kelvo_example.exe" "$root/bin/kelvo_cpp_example.exe"
step "cross-built the C and C++ examples and the README's licensing flow against the zip"

# A C++ host with the compiler's runtime of its own, linked statically; then
# the same host built the default way, which needs the compiler's runtime
# DLLs: they are the host's to ship, so they go beside it in a folder of its
# own, with copies of Kelvo's two DLLs, and not into the zip's bin/.
# shellcheck disable=SC2046
$triple-g++ -std=c++17 -Wall -Wextra -Werror -static-libgcc -static-libstdc++ tests/windows_hosts/cpp_runtime_host.cpp \
  $(pc_flags kelvo++ --cflags --libs) -o "$root/bin/cpp_static_runtime_host.exe"
shared_host="$work/shared-runtime-host"
mkdir "$shared_host"
# shellcheck disable=SC2046
$triple-g++ -std=c++17 -Wall -Wextra -Werror tests/windows_hosts/cpp_runtime_host.cpp \
  $(pc_flags kelvo++ --cflags --libs) -o "$shared_host/cpp_shared_runtime_host.exe"
cp "$root/bin/Kelvo.dll" "$root/bin/kelvomfc.dll" "$shared_host/"
for imported in $($triple-objdump -p "$shared_host/cpp_shared_runtime_host.exe" | sed -n 's/^\s*DLL Name: //p'); do
  runtime_dll=$($triple-g++ -print-file-name="$imported")
  [ -f "$runtime_dll" ] && cp "$runtime_dll" "$shared_host/"
  # libstdc++ of the posix variant needs winpthread, which sits with the
  # target's libraries rather than the compiler's.
  [ -f "/usr/$triple/lib/$imported" ] && cp "/usr/$triple/lib/$imported" "$shared_host/"
done
python3 tests/install/check_symbols.py dll-imports "$shared_host" $triple-objdump
step "built the C++ host with a static and with a shared compiler runtime"

# The host as MSVC builds it: clang in MSVC mode compiles kelvo.h and the
# host, lld-link links kelvo.lib and a kernel32 import library made from
# kernel32.def (the decorated names on x86, where "-k" gives the DLL's plain
# ones), with no C runtime.
if [ "$architecture" = x86 ]; then
  cp tests/windows_hosts/kernel32.def "$work/kernel32.def"
  kill_at=-k
else
  sed 's/@[0-9]*$//' tests/windows_hosts/kernel32.def >"$work/kernel32.def"
  kill_at=
fi
llvm-dlltool -m $dlltool_machine -d "$work/kernel32.def" -l "$work/kernel32.lib" $kill_at
# The same source as C and as C++: kelvo.h compiles either way under MSVC.
for language in c c++; do
  case $language in
    c) standard=c99 host=msvc_host ;;
    c++) standard=c++17 host=msvc_cpp_host ;;
  esac
  clang --target=$msvc_target -x $language -std=$standard -Wall -Wextra -Werror -pedantic -O2 -ffreestanding \
    -fno-stack-protector -I"$root/include" -c tests/windows_hosts/msvc_host.c -o "$work/$host.obj"
  lld-link /nologo /nodefaultlib /entry:HostEntry /subsystem:console /machine:$lld_machine \
    /out:"$root/bin/$host.exe" "$work/$host.obj" "$root/lib/kelvo.lib" "$work/kernel32.lib"
done
# Every host in bin/ (the examples, the static-runtime host, the MSVC-style
# ones) runs with Kelvo's two DLLs and Windows' own alone.
python3 tests/install/check_symbols.py dll-imports "$root/bin" $triple-objdump
step "built the MSVC-style hosts, C and C++, against kelvo.lib"

export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ -z "${WINEPREFIX:-}" ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
  export WINEPREFIX="$work/wine-prefix"
  own_wine=yes
  wineboot --init >/dev/null 2>&1
  wineserver --wait
fi
# Runs a program under Wine into a file, its line ends as a Linux program's:
# run_host OUTPUT PROGRAM [ARGUMENTS...]
run_host() {
  local output=$1 status=0
  shift
  wine "$@" </dev/null >"$output.raw" || status=$?
  [ "$status" -eq 0 ] || fail "$(basename "$1") exited with status $status"
  tr -d '\r' <"$output.raw" >"$output"
}
# same_as EXPECTED OUTPUT WHAT
same_as() {
  cmp -s "$1" "$2" || { diff "$1" "$2" >&2 || true; fail "$3's output under Wine differs from kelvo-id.exe's"; }
}
run_host "$work/identity-all" "$root/bin/kelvo-id.exe" --all
run_host "$work/identity" "$root/bin/kelvo-id.exe"
[ -s "$work/identity" ] || fail "kelvo-id.exe printed nothing"
run_host "$work/c_example.out" "$root/bin/kelvo_example.exe"
same_as "$work/identity-all" "$work/c_example.out" "the C example"
run_host "$work/cpp_example.out" "$root/bin/kelvo_cpp_example.exe"
same_as "$work/identity" "$work/cpp_example.out" "the C++ example"
run_host "$work/static_host.out" "$root/bin/cpp_static_runtime_host.exe"
same_as "$work/identity" "$work/static_host.out" "the C++ host with a static runtime"
run_host "$work/shared_host.out" "$shared_host/cpp_shared_runtime_host.exe"
same_as "$work/identity" "$work/shared_host.out" "the C++ host with a shared runtime"
run_host "$work/msvc_host.out" "$root/bin/msvc_host.exe"
same_as "$work/identity" "$work/msvc_host.out" "the MSVC-style C host"
run_host "$work/msvc_cpp_host.out" "$root/bin/msvc_cpp_host.exe"
same_as "$work/identity" "$work/msvc_cpp_host.out" "the MSVC-style C++ host"
# The README's licensing flow in its own folder (app.key and
# licence.fingerprint beside it): the activation stores kelvo-id.exe's
# fingerprint; the next start runs where kelvo-id.exe says the same machine
# (storing the current text again) and, unconfirmed, refuses where it says
# unsure.
mkdir "$work/licence"
cp "$work/licence_host.exe" "$root/bin/"
head -c 32 /dev/urandom >"$work/licence/app.key"
(cd "$work/licence" && run_host activation.out "$root/bin/licence_host.exe")
grep -qx activated "$work/licence/activation.out" || fail "the licensing flow did not activate: $(cat "$work/licence/activation.out")"
run_host "$work/licence/now" "$root/bin/kelvo-id.exe" --fingerprint --key-file "$work/licence/app.key"
cmp -s "$work/licence/now" <(cat "$work/licence/licence.fingerprint"; echo) ||
  fail "the licensing flow stored another text than kelvo-id.exe's"
compared=0
wine "$root/bin/kelvo-id.exe" --compare "$(cat "$work/licence/licence.fingerprint")" --key-file "$work/licence/app.key" \
  </dev/null >/dev/null || compared=$?
started=0
(cd "$work/licence" && wine "$root/bin/licence_host.exe" </dev/null >start.out 2>&1) || started=$?
# kelvo-id.exe's own output, its CRLF kept, passes back to --compare as it is.
own_output=$(cat "$work/licence/now.raw"; echo .)
own_output=${own_output%.}
[[ "$own_output" == *$'\r\n' ]] || fail "kelvo-id.exe --fingerprint ends its line with no CRLF"
compared_own=0
wine "$root/bin/kelvo-id.exe" --compare "$own_output" --key-file "$work/licence/app.key" </dev/null >/dev/null ||
  compared_own=$?
[ "$compared_own" -eq "$compared" ] ||
  fail "kelvo-id.exe --compare gives $compared_own for its own output with its CRLF, $compared without"
case "$compared" in
  0) [ "$started" -eq 0 ] || fail "the licensing flow refused the same machine: $(cat "$work/licence/start.out")" ;;
  13) [ "$started" -eq 10 ] || fail "the licensing flow ran, unsure and unconfirmed: $(cat "$work/licence/start.out")" ;;
  *) fail "kelvo-id.exe --compare gives $compared for the fingerprint just stored" ;;
esac
rm -f "$root/bin/licence_host.exe"
# The one version, the project's, in the zip's name, kelvo-id.exe, the
# header and the .pc files.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$(basename "$root")" = "kelvo-$version-$system" ] || fail "the zip holds $(basename "$root"), not version $version"
[ "$(wine "$root/bin/kelvo-id.exe" --version </dev/null | tr -d '\r')" = "kelvo-id $version" ] ||
  fail "kelvo-id.exe --version does not say $version"
grep -qx "#define KELVO_VERSION_STRING \"$version\"" "$root/include/kelvo/version.h" ||
  fail "kelvo/version.h does not say $version"
for module in kelvo kelvo++; do
  [ "$(PKG_CONFIG_LIBDIR="$root/lib/pkgconfig" pkg-config --modversion $module)" = "$version" ] ||
    fail "$module.pc does not say $version"
done
step "ran kelvo-id.exe, the six hosts and the README's licensing flow under Wine"

echo "test-windows-package ($architecture): stripped sizes in bytes:"
(cd "$root" && stat -c '  %s %n' bin/Kelvo.dll bin/kelvomfc.dll bin/kelvo-id.exe)
