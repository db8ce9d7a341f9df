#!/usr/bin/env bash
# Builds Kelvo and runs every test: the Linux suite, the installed build with
# its examples and Debian package, Kelvo built inside two CMake hosts, the
# machine lab (the installed kelvo-id on Debian's kernel in QEMU guests),
# the arm64 build's suite and package under qemu-aarch64, then the Windows
# build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-debian-packages.sh --with-windows --with-lab --with-arm64

# The benchmarks are built, so they keep compiling, but not run.
cmake --preset linux
cmake --build --preset linux -j"$(nproc)"
ctest --preset linux -j"$(nproc)"
bash scripts/test-install.sh
bash scripts/test-cmake-hosts.sh
bash scripts/test-machines.sh
bash scripts/test-arm64.sh

bash scripts/test-windows.sh
