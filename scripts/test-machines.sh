#!/usr/bin/env bash
# The machine lab (tests/machines/): boots Debian's own kernel in QEMU
# guests of emulated hardware (the rows of tests/machines/machine_table.py,
# x86 and arm64),
# each with an initramfs of busybox, the installed kelvo-id and its
# libraries, systemd-detect-virt and the lab's probes; checks in every guest
# what Kelvo reads against what QEMU was told and what the guest's kernel
# shows; then compares the fingerprints of pairs of boots
# (tests/machines/scenario_table.py). Prints the kernel it booted, a line
# per guest and scenario, and fails when any guest fails, does not boot,
# prints nothing or runs past its timeout, with its console log.
#   scripts/test-machines.sh [--jobs N] [--timeout S] [MACHINE...]
#   scripts/test-machines.sh --list
# The kernel package, its modules, the probes and the initramfs are cached
# in build/machines/, so a second run only boots; the consoles are kept in
# build/machines/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."

for argument in "$@"; do
  if [ "$argument" = --list ]; then exec python3 tests/machines/machine_lab.py --list; fi
done

bash scripts/install-debian-packages.sh --with-lab --with-arm64

# Kelvo as installed, for each architecture of the rows: the install
# presets as test-install.sh configures them (install, install-arm64, the
# arm64 one cross-built), each installed into a prefix of the lab's own.
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
prefixes=()
for entry in x86_64=install arm64=install-arm64; do
  arch=${entry%%=*} preset=${entry#*=}
  build=build/$preset
  prefix=build/machines/prefix-$arch
  cmake --preset "$preset" -B "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
  cmake --build "$build" -j"$jobs" >/dev/null
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix" --strip >/dev/null
  prefixes+=(--prefix "$arch=$prefix")
done

exec python3 tests/machines/machine_lab.py "${prefixes[@]}" --build build/machines "$@"
