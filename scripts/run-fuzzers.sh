#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang and runs each for a
# bounded time, all at once (at most eight), starting from its committed
# seeds (the corpus a run grows stays in the build folder). Fails on any
# finding: a broken property, a sanitizer report, a crash, a hang or a
# memory blow-up. Prints each target's executions.
#   scripts/run-fuzzers.sh [SECONDS_EACH]   (default 60; at least 30 in CI)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-debian-packages.sh --with-checks

seconds=${1:-60}
build=build/fuzz
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

cmake --preset fuzz
cmake --build --preset fuzz -j"$jobs"

# Every folder of tests/fuzz with seeds is a target.
targets=()
for seeds in tests/fuzz/*/seeds; do
  targets+=("$(basename "$(dirname "$seeds")")")
done

run_one() {
  local name=$1 work="$build/runs/$1"
  rm -rf "$work"
  mkdir -p "$work/corpus"
  "$build/bin/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "tests/fuzz/$name/seeds" \
    >"$work/log" 2>&1
}

# All at once, so that the run takes one target's time; no more than the
# build's jobs.
parallel=${#targets[@]}
[ "$parallel" -gt "$jobs" ] && parallel=$jobs
pids=()
names=()
status=0
for name in "${targets[@]}"; do
  run_one "$name" &
  pids+=($!)
  names+=("$name")
  if [ "${#pids[@]}" -ge "$parallel" ]; then
    wait "${pids[0]}" || { echo "FAILED: ${names[0]} (see $build/runs/${names[0]}/log)"; status=1; }
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { echo "FAILED: ${names[$i]} (see $build/runs/${names[$i]}/log)"; status=1; }
done

for name in "${targets[@]}"; do
  log="$build/runs/$name/log"
  executions=$(sed -n 's/^stat::number_of_executed_units: //p' "$log")
  findings=$(find "$build/runs/$name" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' \
    -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  echo "fuzz $name: ${executions:-?} executions in ${seconds} s, $findings findings"
  [ "$findings" -eq 0 ] || { grep -m3 -E 'property broken|ERROR|SUMMARY' "$log" || true; status=1; }
done
exit "$status"
