#!/usr/bin/env bash
# Kelvo for 64-bit Arm Linux, on this x86 machine: the Linux suite
# cross-built with g++-aarch64-linux-gnu against Debian's arm64 libraries
# (the preset linux-arm64) and run under qemu-aarch64's user-mode emulation,
# then the arm64 build as it is installed and packaged, with the install
# check of scripts/test-install.sh run under the same emulation. Prints each
# step's time, the suite's counts, and every test that did not run here
# with the reason.
#   scripts/test-arm64.sh
#
# Under qemu-user the Arm programs run on this machine's kernel: its sysfs,
# procfs and network namespaces are theirs, but not its processor (no
# CPUID; cpuinfo is x86's), and no seccomp filter. Tests that need those
# say so and are skipped. A few more cost minutes of processor time under
# emulation, each a repetition of work the build machine's suite does in
# seconds; the suite is run without them (listed below, with the time each
# took here), and `ctest --preset linux-arm64` runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-debian-packages.sh --with-arm64

started=$SECONDS
step() {
  echo "test-arm64: $1 ($((SECONDS - started)) s)"
  started=$SECONDS
}

# Cases left out here, each with the processor time it takes under
# qemu-aarch64 on a 15-core x86 machine.
left_out=(
  "ExportsOnThreadsTest.SixteenThreadsGetTheSameIdentityAsOneThread|16,000 calls from 16 threads, 150 s"
  "ForkFromBusyHostTest.*|64 children of a host with 16 busy threads, 57 s"
  "HostileMachine/HostileMachines.GiveWhatTheRulesGive/10_000_*|10,000 interfaces and 10,000 disks, 56 s"
  "FreshProcessMemoryTest.KelvoIdSurvivesEveryFailurePoint|some 6,000 emulated kelvo-id processes, 160 s"
  "EveryExport/FreshExportMemoryTest.FirstCallSurvivesEveryFailurePoint/KelvoGetFingerprint*|a fresh process for each failure point of the fingerprint's first two calls, 77 s"
  "NetworkNamespace.AdaptersThatComeAndGoGiveOnlySetsThatExisted|1,000 calls beside a loop of ip commands, 96 s"
)
filter=-
for entry in "${left_out[@]}"; do
  filter+="${entry%%|*}:"
done

cmake --preset linux-arm64 >/dev/null
cmake --build --preset linux-arm64 -j"$(nproc)"
step "built the suite for arm64"

reports=build/linux-arm64/gtest-reports
rm -rf "$reports"
status=0
GTEST_FILTER=${filter%:} ctest --preset linux-arm64 -j"$(nproc)" || status=$?
step "ran the suite under qemu-aarch64"

# What GoogleTest's reports say: the counts, and each skipped case with the
# reason it gave.
python3 - "$reports" <<'EOF' || status=1
import glob, os, sys
import xml.etree.ElementTree as ET
counts = {"passed": 0, "failed": 0, "skipped": 0}
for report in sorted(glob.glob(os.path.join(sys.argv[1], "*.xml"))):
    program = os.path.basename(report)[:-4]
    for case in ET.parse(report).getroot().iter("testcase"):
        name = f"{case.get('classname')}.{case.get('name')}"
        skipped = case.find("skipped")
        if case.find("failure") is not None:
            counts["failed"] += 1
        elif skipped is not None or case.get("result") == "skipped":
            counts["skipped"] += 1
            reason = (skipped.get("message", "") if skipped is not None else "").strip()
            reason = reason.split("\n", 1)[-1] if reason.count("\n") else reason
            print(f"test-arm64: SKIP {program}: {name}: {reason}")
        else:
            counts["passed"] += 1
print("test-arm64: GoogleTest cases under qemu-aarch64: "
      f"{counts['passed']} passed, {counts['skipped']} skipped, {counts['failed']} failed")
sys.exit(1 if counts["failed"] or not counts["passed"] else 0)
EOF
for entry in "${left_out[@]}"; do
  echo "test-arm64: SKIP ${entry%%|*}: left out under emulation (${entry#*|}); the build machine's suite runs it"
done
[ "$status" -eq 0 ] || { echo "test-arm64: the arm64 suite failed" >&2; exit 1; }

bash scripts/test-install.sh --arch arm64
step "built, installed and packaged the arm64 build and checked it under qemu-aarch64"
