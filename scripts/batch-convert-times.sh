#!/bin/sh
# How a batch's time grows with its size: converts N tiny documents of one folder in one
# `varnholt-cli convert -j 8` run, for each N given, and prints the wall and system time of each.
# A batch costs in proportion to its inputs: doubling N should about double the time.
#   scripts/batch-convert-times.sh [BUILD_DIR] [N...]   (defaults: build, 1000 2000 4000)
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- 1000 2000 4000
cli=$(cd "$build/bin" && pwd)/varnholt-cli
for n in "$@"; do
    dir=$(mktemp -d)
    i=1
    while [ "$i" -le "$n" ]; do
        printf 'Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nMaterial 1 {\r\n\t"red" col(1 0 0 1) dif(0.8) amb(0.6) emi(0) spc(0) power(5)\r\n}\r\nObject "o%d" {\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t}\r\n\tface 1 {\r\n\t\t3 V(0 1 2) M(0)\r\n\t}\r\n}\r\nEof\r\n' "$i" >"$dir/m$i.mqo"
        i=$((i + 1))
    done
    start=$(date +%s.%N)
    times_before=$(cut -d' ' -f15,17 /proc/$$/stat)
    (cd "$dir" && "$cli" convert -j 8 --quiet ./*.mqo) 2>"$dir/stderr" || true
    end=$(date +%s.%N)
    # The children's system time, in clock ticks, before and after the run.
    set -- $times_before $(cut -d' ' -f15,17 /proc/$$/stat)
    ticks=$(getconf CLK_TCK)
    printf '%s inputs: %.2f s wall, %.2f s system, %s lines on stderr\n' "$n" "$(echo "$end - $start" | bc)" \
        "$(echo "scale=2; ($4 - $2) / $ticks" | bc)" "$(wc -l <"$dir/stderr")"
    rm -rf "$dir"
done
