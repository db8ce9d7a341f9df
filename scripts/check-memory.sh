#!/usr/bin/env bash
# Runs the Linux build under valgrind's memcheck:
# - 100 calls of each of the four exports on this machine's live provider:
#   no memory error, and no byte definitely, indirectly or possibly lost;
# - 100 cycles of dlopen, one call and dlclose of libkelvo.so, which unload
#   it and the two libraries it needs: nothing lost either;
# - every other test program of the suite once, for reads of memory never
#   set and any other memory error, and lost bytes too; except the programs
#   that replace the allocator to make allocations fail, which cannot run on
#   valgrind's own, the many-thread runs, which ThreadSanitizer takes, and the
#   hostile machine rows of 10,000 interfaces and 10,000 disks (minutes on
#   valgrind; their code is that of the small rows, and AddressSanitizer
#   runs them whole), nor the children forked from a host of sixteen busy
#   threads.
#   scripts/check-memory.sh [BUILD_FOLDER]   (default: build/linux, the test
#   command's build; built here when it is not)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-debian-packages.sh --with-checks

build=${1:-build/linux}
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake --preset linux -B "$build"
cmake --build "$build" -j"$jobs"

memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
  --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible
  --track-origins=yes --num-callers=30)

logs="$build/memcheck"
rm -rf "$logs"
mkdir -p "$logs"

# Runs one test program under memcheck, its log in the logs folder.
run_memcheck() {
  local name=$1 filter=$2
  if "${memcheck[@]}" "$build/bin/$name" --gtest_filter="$filter" >"$logs/$name.log" 2>&1; then
    # A filter that selects nothing checks nothing: that is no pass.
    if grep -q 'Running 0 tests' "$logs/$name.log"; then
      echo "memcheck $name: FAILED, the filter '$filter' selects no test"
      return 1
    fi
    echo "memcheck $name: no error, nothing lost"
  else
    echo "memcheck $name: FAILED (see $logs/$name.log)"
    return 1
  fi
}

echo "memcheck: 100 calls of each export on the live provider"
run_memcheck live_export_tests 'RepeatedCallsTest.*'
grep -E 'in use at exit|total heap usage|definitely lost|possibly lost|no leaks are possible' \
  "$logs/live_export_tests.log" | sed 's/^==[0-9]*== */  /'

# The programs that replace malloc or operator new to make them fail.
replaces_allocator=" encoding_allocation_tests mfc_memory_tests export_exception_tests fresh_process_memory_tests "
status=0
running=0
for program in "$build"/bin/*_tests; do
  name=$(basename "$program")
  case "$replaces_allocator" in *" $name "*) continue ;; esac
  filter='*'
  [ "$name" = live_export_tests ] && filter='-ExportsOnThreadsTest.*:MachineKindOnThreadsTest.*'
  # The hundred cycles of dlopen, one call and dlclose; the five thousand
  # (for resident memory) run in the suite.
  [ "$name" = reload_tests ] && filter='ReloadTest.AHundred*'
  # Sixteen busy threads and their forked children: minutes on valgrind,
  # and the code is that of the calls above.
  [ "$name" = fork_from_host_tests ] && continue
  [ "$name" = hostile_machine_tests ] && filter='-*/10_000_*'
  # valgrind answers CPUID itself, without a hypervisor, so the program
  # sees no virtual machine where systemd-detect-virt (run natively) does.
  [ "$name" = machine_kind_live_tests ] && filter='-LiveMachineKind.AgreesWithSystemdDetectVirt'
  # valgrind keeps a descriptor limit its program sets to itself, so the
  # kelvo-id that the program starts runs without it.
  [ "$name" = refused_live_read_tests ] && filter='-RefusedLiveReadsTest.UnderEveryDescriptorLimit*'
  run_memcheck "$name" "$filter" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
echo "memcheck: 100 cycles of dlopen, one call and dlclose"
grep -E 'in use at exit|total heap usage|definitely lost|indirectly lost|possibly lost|no leaks are possible' \
  "$logs/reload_tests.log" | sed 's/^==[0-9]*== */  /'
exit "$status"
