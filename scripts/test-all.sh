#!/usr/bin/env bash
# Builds Kelvo and runs every test: the Linux suite, the installed build with
# its examples and Debian package, then the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-debian-packages.sh --with-windows

# The benchmarks are built, so they keep compiling, but not run.
cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=Debug -DKELVO_BUILD_BENCH=ON
cmake --build build/linux -j"$(nproc)"
ctest --test-dir build/linux --output-on-failure -j"$(nproc)"
bash scripts/test-install.sh

bash scripts/test-windows.sh
