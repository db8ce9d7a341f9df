#!/usr/bin/env bash
# Installs what building and testing Kelvo needs on Debian: the native
# toolchain and test libraries, and for the Windows build mingw-w64 (i686)
# with wine32. Runs apt-get as root, through sudo when not root.
set -euo pipefail

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# iproute2: ip, with which the provider tests make a network namespace of their own.
native=(build-essential cmake pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev libssl-dev iproute2)
windows=(g++-mingw-w64-i686 g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686 wine wine32 file)

want=("${native[@]}")
if [ "${1:-}" = "--with-windows" ]; then
  want+=("${windows[@]}")
fi

missing=()
for package in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ "${#missing[@]}" -eq 0 ] && exit 0

if [ "${1:-}" = "--with-windows" ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
fi
as_root apt-get update
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
