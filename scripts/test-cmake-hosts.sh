#!/usr/bin/env bash
# Builds Kelvo inside two small CMake hosts, as a host developer would take
# it from source (tests/cmake_hosts/): one with add_subdirectory of this
# working tree, one with FetchContent from a git repository made of this
# working tree (local, no network). For each it checks that
# - the host's C and C++ programs, linked to Kelvo::kelvo, print what the
#   kelvo-id built with them prints;
# - Kelvo's warnings stay warnings there (no -Werror);
# - Kelvo left nothing in the host's top build folder (no CPack or package
#   files), looked for none of its test tools (GoogleTest, Google Benchmark)
#   and built no test seam into the libraries;
# - the host's `cmake --install` succeeds and installs the host's programs
#   only; with -DKELVO_INSTALL=ON it installs Kelvo's files too.
# Prints each step's time.
#   scripts/test-cmake-hosts.sh [BUILD_FOLDER]   (default: build/cmake-hosts)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD

build=${1:-build/cmake-hosts}
case "$build" in
  /*) ;;
  *) build="$PWD/$build" ;;
esac
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

started=$SECONDS
step() {
  echo "test-cmake-hosts: $1 ($((SECONDS - started)) s)"
  started=$SECONDS
}
fail() {
  echo "test-cmake-hosts: $*" >&2
  exit 1
}

# The working tree as it is, tracked and new files alike, committed to a
# repository of its own for FetchContent to clone.
repository=$work/kelvo.git
mkdir -p "$repository"
# (A file deleted in the working tree is left out.)
git ls-files -z --cached --others --exclude-standard |
  tar --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -xf - -C "$repository"
git -C "$repository" init -q
git -C "$repository" add -A
git -C "$repository" -c user.name=test -c user.email=test@localhost commit -qm "working tree"
commit=$(git -C "$repository" rev-parse HEAD)
step "made a repository of the working tree"

rm -rf "$build"
cmake -S tests/cmake_hosts/subdirectory -B "$build/subdirectory" -DKELVO_SOURCE_DIR="$source" >/dev/null
cmake -S tests/cmake_hosts/fetch_content -B "$build/fetch-content" -DKELVO_REPOSITORY="$repository" \
  -DKELVO_COMMIT="$commit" >/dev/null
step "configured both hosts"

for host in subdirectory fetch-content; do
  dir=$build/$host
  cmake --build "$dir" -j"$jobs" >/dev/null || { cmake --build "$dir" 2>&1 | tail -30 >&2; fail "$host: the build failed"; }

  # Nothing of Kelvo's at the top of the host's build folder.
  for name in CPackConfig.cmake CPackSourceConfig.cmake KelvoConfig.cmake KelvoConfigVersion.cmake kelvo.pc \
    kelvo++.pc bin lib include; do
    [ ! -e "$dir/$name" ] || fail "$host: Kelvo wrote $name into the host's top build folder"
  done
  for variable in GTest_DIR benchmark_DIR; do
    if grep -q "^$variable:" "$dir/CMakeCache.txt"; then fail "$host: Kelvo looked for its test tools ($variable)"; fi
  done
  # Kelvo's warnings stay warnings in a host's build: a newer compiler's
  # warning must not break a host.
  grep -q '^KELVO_WARNINGS_AS_ERRORS:BOOL=OFF$' "$dir/CMakeCache.txt" ||
    fail "$host: Kelvo's warnings are errors in the host's build"
  if grep -rl -- '-Werror' "$dir" --include=flags.make >/dev/null; then
    fail "$host: Kelvo's code is compiled with -Werror in the host's build"
  fi
  stand_in=$(find "$dir" -name 'libkelvocom.so.*.*' -type f | head -1)
  [ -n "$stand_in" ] || fail "$host: no libkelvocom.so was built"
  if nm -C "$stand_in" | grep -q 'SetWmiProvider'; then fail "$host: the libraries have the test seam"; fi

  kelvo_id=$(cat "$dir/kelvo-id-path.txt")
  "$kelvo_id" --all >"$work/$host-identity-all"
  "$kelvo_id" >"$work/$host-identity"
  "$dir/c_host" >"$work/$host-c.out"
  "$dir/cpp_host" >"$work/$host-cpp.out"
  cmp -s "$work/$host-identity-all" "$work/$host-c.out" ||
    { diff "$work/$host-identity-all" "$work/$host-c.out" >&2 || true; fail "$host: the C host differs from kelvo-id --all"; }
  cmp -s "$work/$host-identity" "$work/$host-cpp.out" ||
    { diff "$work/$host-identity" "$work/$host-cpp.out" >&2 || true; fail "$host: the C++ host differs from kelvo-id"; }

  cmake --install "$dir" --prefix "$work/$host-prefix" >/dev/null || fail "$host: cmake --install failed"
  (cd "$work/$host-prefix" && find . -type f | sort) >"$work/$host-installed"
  printf './bin/c_host\n./bin/cpp_host\n' >"$work/host-programs"
  cmp -s "$work/host-programs" "$work/$host-installed" ||
    { diff "$work/host-programs" "$work/$host-installed" >&2 || true; fail "$host: cmake --install installed Kelvo's files"; }
  step "$host: built, ran the C and C++ hosts, installed the host alone"
done

# A host that asks for Kelvo's files gets them with its own.
cmake "$build/subdirectory" -DKELVO_INSTALL=ON >/dev/null
cmake --build "$build/subdirectory" -j"$jobs" >/dev/null
cmake --install "$build/subdirectory" --prefix "$work/with-kelvo" >/dev/null || fail "cmake --install with KELVO_INSTALL failed"
for file in bin/c_host bin/cpp_host bin/kelvo-id include/kelvo.h include/kelvo/version.h include/kelvo/afx_string.h \
  include/kelvo/afx_export.h lib/libkelvo.so.1 lib/libkelvomfc.so.1 lib/libkelvocom.so.1 \
  lib/cmake/Kelvo/KelvoConfig.cmake lib/pkgconfig/kelvo.pc; do
  [ -e "$work/with-kelvo/$file" ] || fail "with KELVO_INSTALL=ON, not installed: $file"
done
[ ! -e "$build/subdirectory/CPackConfig.cmake" ] || fail "with KELVO_INSTALL=ON, Kelvo wrote the host's CPackConfig.cmake"
step "subdirectory: with KELVO_INSTALL=ON, installed Kelvo's files with the host's"
