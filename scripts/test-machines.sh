#!/usr/bin/env bash
# The machine lab (tests/machines/): boots Debian's own kernel in QEMU
# guests of emulated hardware (the rows of tests/machines/machine_table.py),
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

bash scripts/install-debian-packages.sh --with-lab

# Kelvo as installed: the install preset as test-install.sh configures it,
# installed into the lab's own prefix.
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
build=build/install
prefix=build/machines/prefix
cmake --preset install -B "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" --strip >/dev/null

exec python3 tests/machines/machine_lab.py --prefix x86_64="$prefix" --build build/machines "$@"
