#!/bin/sh
# Runs every benchmark program built in BUILD_DIR/bin.
set -eu
build=${1:-build-bench}
for b in "$build"/bin/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_repetitions="${BENCH_REPS:-3}" --benchmark_report_aggregates_only=true
done
