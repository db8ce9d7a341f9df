#!/usr/bin/env bash
# Builds Kelvo for this Linux machine and prints the machine's identity.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-debian-packages.sh
cmake --preset install >/dev/null
cmake --build --preset install -j"$(nproc)" --target kelvo-id >/dev/null
build/install/bin/kelvo-id "$@"
