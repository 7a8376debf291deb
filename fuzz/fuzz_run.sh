#!/usr/bin/env bash
# The fuzz run, as the CTest test fuzz_calllist (label fuzz) of the fuzz build:
#   ctest --preset fuzz    (or ctest --test-dir build-fuzz -L fuzz)
# First it shows that undefined behaviour stops a run (the probe must fail), then
# it runs the call-list import under libFuzzer for one minute, seeded from the
# folders named. The run's output is kept in LOG; a fault found leaves its input
# in the folder named at the end.
#   fuzz_run.sh FUZZER PROBE LOG SEED_FOLDER...
set -uo pipefail
fuzzer=$1 probe=$2 log=$3
shift 3

corpus=$(mktemp -d)
printf '!' >"$corpus.probe"
if "$probe" "$corpus.probe" >"$log" 2>&1; then
    rm -rf "$corpus" "$corpus.probe"
    echo "undefined behaviour would not stop the fuzz run"
    exit 1
fi
rm -f "$corpus.probe"
# Leaks are looked for at the end only: Qt's lasting caches would make every input look leaky.
if ! "$fuzzer" -max_total_time=60 -max_len=8192 -timeout=10 -detect_leaks=0 -print_final_stats=1 \
    -artifact_prefix="$corpus/" "$corpus" "$@" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzzing found a fault; the input is in $corpus"
    exit 1
fi
grep -E '^(Done|stat::number_of_executed_units)' "$log"
rm -rf "$corpus"
