#!/usr/bin/env bash
# Installs what building and testing Kelvo needs on Debian: the native
# toolchain, test libraries, and what the bindings are tested with (mono,
# Python's venv and pytest, Node.js where there is none); with --with-windows, for the Windows
# builds mingw-w64 (i686 and x86_64) with Wine, llvm, clang and lld (clang
# also compiles the header checks in MSVC mode); with --with-arm64, the
# arm64 cross compiler, qemu's user-mode emulator and Debian's arm64
# libraries of the suite beside the build machine's (multiarch: the arm64
# architecture is added to dpkg's); with --with-checks, clang with its
# sanitizer and libFuzzer runtimes, and valgrind, for the thread, fuzz and
# memory checks; with --with-lab, what the machine lab boots its guests
# with. Runs apt-get as root, through sudo when not root.
set -euo pipefail

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# nettle-dev: nettle's HMAC-SHA-256, the stand-in's CNG hashes;
# libssl-dev: OpenSSL, an outside opinion in the Base64 tests and benchmarks;
# iproute2: ip, with which the provider tests make a network namespace of their own;
# libseccomp-dev: the filter with which a test refuses kelvo-id a system call;
# mono-mcs and mono-runtime: the C# binding and example, built and run against the installed build;
# python3-venv, python3-setuptools, python3-wheel and python3-pytest: the Python
# package, installed offline into a virtual environment with Debian's setuptools
# and tested there;
# systemd: systemd-detect-virt, whose answers the machine-kind tests compare with.
native=(build-essential cmake pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev nettle-dev libssl-dev
        python3 file groff-base iproute2 libseccomp-dev mono-mcs mono-runtime systemd
        python3-venv python3-setuptools python3-wheel python3-pytest)
# Node.js (18 or later) and npm, for the Node.js package: Debian's, only where
# no node is on the path. A Node.js of another source (NodeSource's, which
# brings its own npm) stays as it is: Debian's npm package conflicts with it.
if ! command -v node >/dev/null 2>&1; then
  native+=(nodejs npm)
fi
# Both Windows architectures: mingw-w64 for x86 (i686) and x64 (x86_64), in
# both thread variants (a host's default g++ is the win32 one); Wine for
# both (wine64 runs a 64-bit prefix, wine32 its 32-bit programs); llvm's
# dlltool for kelvo.lib, clang and lld-link for the MSVC-style host.
windows=(g++-mingw-w64-i686 g++-mingw-w64-i686-posix g++-mingw-w64-i686-win32 mingw-w64-i686-dev
         binutils-mingw-w64-i686
         g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-win32 mingw-w64-x86-64-dev
         binutils-mingw-w64-x86-64
         wine wine32 wine64 llvm clang lld file)
# 64-bit Arm: g++-aarch64-linux-gnu builds it, qemu-aarch64 (qemu-user) runs
# it; libc6:arm64 brings the loader and C library the emulated programs run
# on, the others what the suite links: GoogleTest, nettle (the CNG
# stand-in), OpenSSL (the Base64 cross-check) and libseccomp.
arm64=(g++-aarch64-linux-gnu qemu-user libc6:arm64 libstdc++6:arm64 libgtest-dev:arm64 libgmock-dev:arm64
       nettle-dev:arm64 libssl-dev:arm64 libseccomp-dev:arm64)
checks=(clang libclang-rt-14-dev valgrind)
# The machine lab (scripts/test-machines.sh): QEMU for the x86 guests (with
# SeaBIOS, and qboot for microvm) and for the arm64 ones (with edk2's UEFI
# firmware, which gives them SMBIOS), a static busybox for the x86
# initramfs, kmod's depmod and modprobe for the kernel packages' modules;
# the kernels, and the arm64 guests' busybox and systemd, are downloaded by
# the lab (apt-get download), not installed.
lab=(qemu-system-x86 qemu-system-arm qemu-efi-aarch64 busybox-static kmod)

want=("${native[@]}")
with_windows=false
with_arm64=false
for option in "$@"; do
  case "$option" in
    --with-windows) want+=("${windows[@]}"); with_windows=true ;;
    --with-arm64) want+=("${arm64[@]}"); with_arm64=true ;;
    --with-checks) want+=("${checks[@]}") ;;
    --with-lab) want+=("${lab[@]}") ;;
    *) echo "install-debian-packages.sh: unknown option $option" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ "${#missing[@]}" -eq 0 ] && exit 0

if "$with_windows" && ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
fi
if "$with_arm64" && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  as_root dpkg --add-architecture arm64
fi
as_root apt-get update
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
