#!/bin/sh
# Runs every fuzz target in BUILD_DIR/bin for SECONDS each, seeded from the shared corpus
# when it is present. A crash, leak or timeout fails the run.
set -eu
build=${1:-build-fuzz}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
corpus="$root/../shared/corpus"
found=0
# Undefined behaviour ends the run like a crash (the fuzz tree is built with recoverable checks).
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export UBSAN_OPTIONS
for target in "$build"/bin/fuzz_*; do
    [ -x "$target" ] || continue
    found=1
    name=$(basename "$target")
    work="$build/fuzz-work/$name"
    mkdir -p "$work"
    seeds=""
    [ -d "$corpus" ] && seeds="$corpus"
    [ -d "$root/fuzz/seeds/$name" ] && seeds="$seeds $root/fuzz/seeds/$name"
    echo "fuzz: $name for ${seconds}s"
    # shellcheck disable=SC2086
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1048576 \
        -artifact_prefix="$work/" -print_final_stats=1 "$work" $seeds
done
[ "$found" -eq 1 ] || echo "fuzz: no targets built"
