#!/usr/bin/env bash
# Builds Kelvo for this Linux machine and prints the machine's identity.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-debian-packages.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKELVO_BUILD_TESTS=OFF -DKELVO_BUILD_BENCH=OFF
cmake --build build/release -j"$(nproc)" --target kelvo-id
build/release/bin/kelvo-id "$@"
