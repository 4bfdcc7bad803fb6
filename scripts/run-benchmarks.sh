#!/bin/sh
# Runs every benchmark program built in BUILD_DIR/bin. The window's benchmark runs in an X server
# of its own (Xvfb) when xvfb-run is installed: SDL's offscreen driver has no blocking event wait
# (it polls every millisecond), which would show as idle CPU the program does not spend on a desktop.
set -eu
build=${1:-build-bench}
for b in "$build"/bin/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    if [ "$(basename "$b")" = bench_app ]; then
        if command -v xvfb-run >/dev/null 2>&1; then
            SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1024x768x24" "$b"
        else
            "$b"
        fi
        continue
    fi
    "$b" --benchmark_repetitions="${BENCH_REPS:-3}" --benchmark_report_aggregates_only=true
done
