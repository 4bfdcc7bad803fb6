#!/bin/sh
# Runs every fuzz target in BUILD_DIR/bin for SECONDS each, PARALLEL of them at once, seeded from
# the shared corpus when it is present. A crash, leak, timeout or broken invariant fails the run;
# each target's output is printed when it ends, and its findings stay in fuzz-work/<target>/.
set -eu
build=${1:-build-fuzz}
seconds=${2:-60}
parallel=${3:-4}
root=$(cd "$(dirname "$0")/.." && pwd)
corpus="$root/../shared/corpus"
# Undefined behaviour ends the run like a crash (the fuzz tree is built with recoverable checks).
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export UBSAN_OPTIONS

found=0
failed=""
running=""

# Waits for every target of the running batch and prints what each said.
finish_batch() {
    for entry in $running; do
        pid=${entry%%:*}
        name=${entry#*:}
        if ! wait "$pid"; then failed="$failed $name"; fi
        echo "== fuzz: $name"
        tail -n 25 "$build/fuzz-work/$name.log"
    done
    running=""
}

count=0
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
        -artifact_prefix="$work/" -print_final_stats=1 "$work" $seeds >"$build/fuzz-work/$name.log" 2>&1 &
    running="$running $!:$name"
    count=$((count + 1))
    if [ "$count" -ge "$parallel" ]; then
        finish_batch
        count=0
    fi
done
finish_batch
[ "$found" -eq 1 ] || echo "fuzz: no targets built"
if [ -n "$failed" ]; then
    echo "fuzz: failed:$failed (inputs in $build/fuzz-work/<target>/)"
    exit 1
fi
