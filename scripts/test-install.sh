#!/usr/bin/env bash
# Builds Kelvo as it is installed (Release, without tests), installs it into
# a temporary prefix and uses it there as a host developer would: checks what
# was installed and what the libraries export, compiles kelvo.h as C and C++
# hosts do, builds and runs the C and C++ examples against that prefix only,
# tests the Python, Node.js and C# packages against it
# (scripts/test-bindings.sh), and builds the Debian package and checks its
# contents. Prints each step's time.
#   scripts/test-install.sh [--arch arm64] [BUILD_FOLDER]
#
# The build machine's own architecture by default (the preset install, in
# build/install). With --arch arm64 the same checks are made of the arm64
# build (the preset install-arm64, in build/install-arm64): the examples and
# the header checks cross-built with g++-aarch64-linux-gnu, and every
# program (kelvo-id, the examples, the loader's list of libraries) run under
# qemu-aarch64. The packages for Python, Node.js and C# would need an arm64
# python3, node and mono, which Debian does not install beside the build
# machine's: they are skipped, and say so.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD

arch=native
if [ "${1:-}" = --arch ]; then
  arch=${2:?--arch needs an architecture}
  shift 2
fi
case "$arch" in
  native)
    preset=install
    cc=gcc cxx=g++
    run=()             # what runs a program built here
    libraries=(ldd)    # what lists the libraries a program loads
    cmake_target=()    # what CMake needs to build a host for the target
    ;;
  arm64)
    preset=install-arm64
    cc=aarch64-linux-gnu-gcc cxx=aarch64-linux-gnu-g++
    # Debian's arm64 loader and libraries (libc6:arm64 ...), as the suite's
    # emulator takes them (cmake/toolchain-aarch64-linux-gnu.cmake); -E sets
    # the loader's variable for the Arm program alone, not for qemu.
    run=(qemu-aarch64 -L /)
    libraries=(qemu-aarch64 -L / -E LD_TRACE_LOADED_OBJECTS=1)
    cmake_target=(-DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchain-aarch64-linux-gnu.cmake")
    ;;
  *) echo "test-install: unknown architecture $arch (arm64, or none for this machine's)" >&2; exit 2 ;;
esac

build=${1:-build/$preset}
case "$build" in
  /*) ;;
  *) build="$PWD/$build" ;;
esac
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

started=$SECONDS
step() {
  echo "test-install: $1 ($((SECONDS - started)) s)"
  started=$SECONDS
}
fail() {
  echo "test-install: $*" >&2
  exit 1
}
# The two files are the same, byte for byte; $3 says what they are.
same_output() {
  cmp -s "$1" "$2" || { diff "$1" "$2" >&2 || true; fail "$3 differs from kelvo-id's output"; }
}

# For /usr, as the Debian package has it; the temporary prefix is given at
# install time, and nothing installed depends on the prefix it was built for.
cmake --preset "$preset" -B "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j"$jobs"
step "built without tests"

cmake --install "$build" --prefix "$prefix" --strip >/dev/null
pkgconfig=$(dirname "$(find "$prefix" -name kelvo.pc)")
libdir=$(dirname "$pkgconfig")
for file in bin/kelvo-id include/kelvo.h include/kelvo/version.h include/kelvo/afx_string.h \
  include/kelvo/afx_exception.h include/kelvo/afx_export.h share/man/man1/kelvo-id.1.gz \
  "${libdir#"$prefix"/}/libkelvo.so" "${libdir#"$prefix"/}/libkelvo.so.1" "${libdir#"$prefix"/}/libkelvomfc.so.1" \
  "${libdir#"$prefix"/}/libkelvocom.so.1" "${libdir#"$prefix"/}/cmake/Kelvo/KelvoConfig.cmake" \
  "${libdir#"$prefix"/}/cmake/Kelvo/KelvoConfigVersion.cmake"; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
# Nothing installed leads back to the source or build folders.
if grep -rlF -e "$source" -e "$build" "$prefix"; then fail "the files above name the build's folders"; fi
for elf in "$prefix/bin/kelvo-id" "$libdir"/lib*.so.1; do
  file -L "$elf" | grep -q ', stripped' || fail "not stripped: $elf"
done
[ "$(readelf -d "$libdir/libkelvo.so.1" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')" = libkelvo.so.1 ] ||
  fail "libkelvo.so has no SONAME libkelvo.so.1"
# The manual page's SEE ALSO names files of the install it came with, under
# the prefix it was installed into: check_see_also ROOT PREFIX WHAT, where
# ROOT is the folder that holds what was installed under PREFIX.
check_see_also() {
  zcat "$1$2/share/man/man1/kelvo-id.1.gz" | sed -n '/^\.SH SEE ALSO/,$p' | sed -n 's/^\.IR \(\/[^ ,]*\).*/\1/p' \
    >"$work/see-also"
  [ -s "$work/see-also" ] || fail "the manual page of $3 names no installed file in its SEE ALSO"
  while read -r path; do
    case "$path" in
      "$2"/*) [ -e "$1$path" ] || fail "the manual page of $3 names $path, which is not installed" ;;
      *) fail "the manual page of $3 names $path, outside its prefix $2" ;;
    esac
  done <"$work/see-also"
}
check_see_also "" "$prefix" "the install into a temporary prefix"
step "installed into a temporary prefix"

python3 tests/install/check_symbols.py exports "$libdir/libkelvo.so.1" exports/kelvo.def "$prefix/include/kelvo.h" "$prefix/include/kelvo/cstring.h"
python3 tests/install/check_symbols.py stand-in "$libdir/libkelvocom.so.1" "$libdir/libkelvo.so.1" \
  "$libdir/libkelvomfc.so.1" "$build/bin/libkelvocom.so"
python3 tests/install/check_symbols.py mfc "$libdir/libkelvomfc.so.1" "$libdir/libkelvo.so.1"
bash scripts/check-installed-header.sh "$prefix" "$cc" "$cxx"
step "checked the exports and the header"

# The examples see only the prefix: pkg-config searches its folder alone,
# CMake finds the package there, the loader takes the libraries from there.
export PKG_CONFIG_LIBDIR=$pkgconfig
"${run[@]}" "$prefix/bin/kelvo-id" --all >"$work/identity-all"
"${run[@]}" "$prefix/bin/kelvo-id" >"$work/identity"

# shellcheck disable=SC2046  # pkg-config's flags are words
"$cc" -std=c99 -Wall -Wextra -Werror -pedantic examples/c/kelvo_example.c $(pkg-config --cflags --libs kelvo) \
  -o "$work/c_example"
LD_LIBRARY_PATH=$libdir "${run[@]}" "$work/c_example" >"$work/c_example.out"
same_output "$work/identity-all" "$work/c_example.out" "the C example's output"

# The same host with a COM shim of its own, whose platform names (exported
# from the program) Kelvo must not take.
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -Werror -pedantic examples/c/kelvo_example.c tests/hosts/own_com_names.c -rdynamic \
  $(pkg-config --cflags --libs kelvo) -o "$work/own_com_names_host"
LD_LIBRARY_PATH=$libdir "${run[@]}" "$work/own_com_names_host" >"$work/own_com_names_host.out"
same_output "$work/identity-all" "$work/own_com_names_host.out" "the output of the host with its own COM names"

cmake -S examples/cpp -B "$work/cpp" "${cmake_target[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF >/dev/null
grep -q "^Kelvo_DIR:PATH=$prefix/" "$work/cpp/CMakeCache.txt" || fail "the C++ example found Kelvo outside the prefix"
cmake --build "$work/cpp" >/dev/null
"${run[@]}" "$work/cpp/kelvo_example" >"$work/cpp_example.out"
same_output "$work/identity" "$work/cpp_example.out" "the C++ example's output"

# The C++ example again with pkg-config: kelvo++ adds the MFC-style layer to
# what kelvo gives a C host.
# shellcheck disable=SC2046
"$cxx" -std=c++17 -Wall -Wextra -Werror -pedantic examples/cpp/kelvo_example.cpp $(pkg-config --cflags --libs kelvo++) \
  -o "$work/cpp_pkg_config_example"
LD_LIBRARY_PATH=$libdir "${run[@]}" "$work/cpp_pkg_config_example" >"$work/cpp_pkg_config_example.out"
same_output "$work/identity" "$work/cpp_pkg_config_example.out" "the C++ example's output (pkg-config)"
[ "$(pkg-config --modversion kelvo)" = "$(pkg-config --modversion kelvo++)" ] || fail "kelvo.pc and kelvo++.pc differ in version"
pkg-config --libs kelvo | grep -q kelvomfc && fail "kelvo.pc gives a C host the MFC-style layer"

for program in "$work/c_example" "$work/cpp/kelvo_example" "$work/cpp_pkg_config_example"; do
  LD_LIBRARY_PATH=$libdir "${libraries[@]}" "$program" | grep kelvo | grep -vF "=> $libdir/" &&
    fail "$program loads Kelvo from elsewhere"
done
unset PKG_CONFIG_LIBDIR
if [ "$arch" = native ]; then
  step "built and ran the C and C++ examples and the host with its own COM names against the prefix"
else
  step "built and ran the C and C++ examples and the host with its own COM names against the prefix ($arch)"
fi

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/kelvo_*_*.deb)
dpkg-deb -x "$deb" "$work/deb"
# The package holds what the install put in the prefix, under /usr.
(cd "$prefix" && find . | sort) >"$work/prefix.list"
(cd "$work/deb/usr" && find . | sort) >"$work/deb.list"
cmp -s "$work/prefix.list" "$work/deb.list" || { diff "$work/prefix.list" "$work/deb.list" >&2; fail "$deb differs from the install"; }
for elf in "$work/deb/usr/bin/kelvo-id" "$work/deb/usr/lib/"*/lib*.so.1; do
  file -L "$elf" | grep -q ', stripped' || fail "not stripped in the package: $elf"
done
"${run[@]}" "$work/deb/usr/bin/kelvo-id" --all >"$work/deb-identity-all"
same_output "$work/identity-all" "$work/deb-identity-all" "the packaged kelvo-id's output"
dpkg-deb --field "$deb" Package Version Architecture Depends
package_arch=$(dpkg-deb --field "$deb" Architecture)
[ "$package_arch" = "$([ "$arch" = native ] && dpkg --print-architecture || echo "$arch")" ] ||
  fail "$(basename "$deb") is for $package_arch"
# What the libraries and kelvo-id load: the C and C++ runtimes, each other,
# and nettle for the fingerprint's keyed hashes; never libcrypto, whose
# process-wide set-up a first call could not survive running out of memory.
for elf in "$work/deb/usr/bin/kelvo-id" "$work/deb/usr/lib/"*/lib*.so.1; do
  needed=$(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
  for library in $needed; do
    case "$library" in
      libkelvo.so.1|libkelvomfc.so.1|libkelvocom.so.1|libnettle.so.8|libstdc++.so.6|libgcc_s.so.1|libc.so.6|libm.so.6) ;;
      ld-linux-*.so.*) ;;  # the dynamic loader, for thread-local storage
      *) fail "$(basename "$elf") needs $library (it needs: $needed)" ;;
    esac
  done
done
depends=$(dpkg-deb --field "$deb" Depends)
echo "$depends" | grep -q 'libnettle8' || fail "the package does not depend on libnettle8: $depends"
echo "$depends" | grep -q 'libssl' && fail "the package still depends on libssl: $depends"
# What a Debian package owes its users: the copyright file in Debian's
# machine-readable form with the licence's own text, the changelog, and the
# README, which the manual page names as installed.
docs=$work/deb/usr/share/doc/kelvo
for file in copyright changelog.gz README.md; do
  [ -f "$docs/$file" ] || fail "not in the package: usr/share/doc/kelvo/$file"
done
head -1 "$docs/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in Debian's machine-readable form"
grep -qx 'Files: \*' "$docs/copyright" && grep -qx 'License: Expat' "$docs/copyright" ||
  fail "the copyright file does not give Expat for every file"
# Its licence paragraph, the last, undone, is LICENSE's text.
tac "$docs/copyright" | sed '/^License: Expat$/q' | tac | tail -n +2 | sed 's/^ \.$//; s/^ //' >"$work/license-text"
sed -n '/^Permission is hereby granted/,$p' LICENSE | cmp -s - "$work/license-text" ||
  fail "the copyright file's licence is not LICENSE's"
cmp -s README.md "$docs/README.md" || fail "the package's README is not the tree's"
check_see_also "$work/deb" /usr "the package"
step "built $(basename "$deb") ($(stat -c %s "$deb") bytes), with its copyright, changelog and README"

# The one version, the project's, in every place it shows.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "the build has no project version"
check_version() {
  [ "$2" = "$version" ] || fail "$1 says '$2', the project $version"
}
check_version "kelvo/version.h" "$(sed -n 's/^#define KELVO_VERSION_STRING "\(.*\)"$/\1/p' "$prefix/include/kelvo/version.h")"
check_version "kelvo/version.h's numbers" "$(printf '#include <kelvo.h>\nKELVO_VERSION_MAJOR.KELVO_VERSION_MINOR.KELVO_VERSION_PATCH.KELVO_VERSION_TWEAK\n' |
  "$cc" -E -P -I"$prefix/include" - | tail -1 | tr -d ' ')"
printf '#include <stdio.h>\n#include <kelvo.h>\nint main(void) { return puts(KelvoVersion()) < 0; }\n' >"$work/version.c"
"$cc" -std=c99 -Wall -Wextra -Werror -I"$prefix/include" "$work/version.c" -L"$libdir" -lkelvo -o "$work/version"
check_version "KelvoVersion()" "$(LD_LIBRARY_PATH=$libdir "${run[@]}" "$work/version")"
[ -e "$libdir/libkelvo.so.$version" ] || fail "no libkelvo.so.$version"
check_version "kelvo.pc" "$(PKG_CONFIG_LIBDIR=$pkgconfig pkg-config --modversion kelvo)"
check_version "kelvo++.pc" "$(PKG_CONFIG_LIBDIR=$pkgconfig pkg-config --modversion kelvo++)"
check_version "KelvoConfigVersion.cmake" \
  "$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$libdir/cmake/Kelvo/KelvoConfigVersion.cmake")"
check_version "kelvo-id --version" "$("${run[@]}" "$prefix/bin/kelvo-id" --version | sed 's/^kelvo-id //')"
check_version "the manual page" "$(zcat "$prefix/share/man/man1/kelvo-id.1.gz" | sed -n 's/^\.TH KELVO-ID 1 "" "Kelvo \([^"]*\)".*/\1/p')"
check_version "the Debian package" "$(dpkg-deb --field "$deb" Version)"
check_version "the package's changelog" "$(zcat "$docs/changelog.gz" | dpkg-parsechangelog -l - -S Version)"
IFS=. read -r major minor patch tweak <<<"$version"
number=$(printf '#include <kelvo.h>\nKELVO_VERSION_NUMBER\n' | "$cc" -E -P -I"$prefix/include" - | tail -1 | tr -d ' ')
[[ "$number" =~ ^0x[0-9a-fA-F]+L$ ]] && [ $((${number%L})) -eq $(((major << 24) | (minor << 16) | (patch << 8) | tweak)) ] ||
  fail "KELVO_VERSION_NUMBER is '$number', not the project's $version"
# project() is the one place the version is written that the build reads:
# every other file of the build takes it from there, the README's prose
# included. Only the packages that no CMake builds carry it too, each
# checked here or by its own tests (kelvo.__version__, scripts/test-bindings.sh):
# the Python package whole, npm's as its first three numbers.
if [ -d "$source/.git" ]; then
  written=$(git -C "$source" ls-files -z | xargs -0 grep -lF -e "$version" -e "${version//./,}" -- |
    grep -vx -e CMakeLists.txt -e bindings/python/src/kelvo/__init__.py || true)
  [ -z "$written" ] || fail "the version $version is written in $(echo $written), not taken from project()"
  grep -qx "__version__ = \"$version\"" bindings/python/src/kelvo/__init__.py ||
    fail "the Python package's __version__ is not $version"
  for manifest in bindings/node/package.json bindings/node/package-lock.json; do
    python3 - "$manifest" "${version%.*}" <<'EOF' || fail "$manifest does not give the npm package the version ${version%.*}"
import json, sys
manifest = json.load(open(sys.argv[1]))
versions = [manifest["version"]] + ([manifest["packages"][""]["version"]] if "packages" in manifest else [])
sys.exit(any(found != sys.argv[2] for found in versions))
EOF
  done
else
  echo "test-install: skipped the check that only project() writes the version: $source is no git work tree"
fi
step "checked the version, $version, in the header (string and number), the library, the .pc files, the CMake package, kelvo-id, its manual page and the package"

# The Python, Node.js and C# packages, installed as their users install
# them and tested against the same prefix, with the README's licensing flow
# in each language; npm's cache, with koffi, stays in the build folder.
if [ "$arch" = native ]; then
  bash scripts/test-bindings.sh "$prefix" "$build/npm-cache"
  step "tested the bindings against the prefix"
else
  echo "test-install: SKIP the Python, Node.js and C# packages: python3, node and mono are the build machine's, and cannot load an $arch library"
fi

echo "test-install: stripped sizes in bytes:"
(cd "$prefix" && stat -c '  %s %n' bin/kelvo-id "${libdir#"$prefix"/}"/lib*.so.1.*)
