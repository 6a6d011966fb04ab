#!/bin/sh
# Builds the benchmarks (Release, no sanitizers) and runs them all, printing
# one table: figure | client | floor or peer | ratio | goal | met.
# Needs FUSE (the emulated dumper is mounted by the programs themselves).
#
#   bench/run.sh                 build in build-bench next to this folder
#   HARIX_BENCH_BUILD=DIR bench/run.sh
#
# Everything the programs print (each run's figures, warnings) goes to
# bench-log.txt in the build folder.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${HARIX_BENCH_BUILD:-$root/build-bench}
log=$build/bench-log.txt
mkdir -p "$build"
: > "$log"

fail() {
    echo "bench/run.sh: $1 (the end of $log follows)" >&2
    tail -n 30 "$log" >&2
    exit 1
}

echo "Building in $build ..." >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHARIX_BENCH=ON -DHARIX_SANITIZE= >>"$log" 2>&1 ||
    fail "configuring failed"
cmake --build "$build" -j2 --target harix-bench-dump harix-bench-save-ram harix-bench-crc harix-bench-window \
    harix-bench-known-dumps harix-bench-built-in-list harix-bench-confidence \
    >>"$log" 2>&1 ||
    fail "building failed"

export QT_QPA_PLATFORM=offscreen
rows=$(mktemp)
trap 'rm -f "$rows"' EXIT

run() {
    echo "Running $1 ..." >&2
    echo "== $*" >>"$log"
    out=$("$build/bench/$@" 2>>"$log") || { echo "$out" >>"$log"; fail "$1 failed"; }
    echo "$out" >>"$log"
    echo "$out" | grep '^ROW' | cut -f2- >>"$rows"
}

run harix-bench-dump          # figure 1, figure 2 (dump time)
run harix-bench-window        # figure 2 (GUI stall), figure 4
run harix-bench-crc           # figure 3
run harix-bench-known-dumps   # figure 5
run harix-bench-built-in-list # figure 5b
run harix-bench-save-ram      # figure 6
run harix-bench-confidence   # figure 7

# Figures in their numbered order, each program's rows as they came.
sort -s -n -k1,1 "$rows" | awk -F '\t' '
    BEGIN { n = 1; cell[1,1] = "Figure"; cell[1,2] = "Client"; cell[1,3] = "Floor or peer";
            cell[1,4] = "Ratio"; cell[1,5] = "Goal"; cell[1,6] = "Met" }
    { n++; for (i = 1; i <= 6; i++) cell[n,i] = $i }
    END {
        for (i = 1; i <= 6; i++) { w[i] = 0; for (r = 1; r <= n; r++) if (length(cell[r,i]) > w[i]) w[i] = length(cell[r,i]) }
        for (r = 1; r <= n; r++) {
            line = "|"
            for (i = 1; i <= 6; i++) line = line sprintf(" %-" w[i] "s |", cell[r,i])
            print line
            if (r == 1) {
                line = "|"
                for (i = 1; i <= 6; i++) { dash = ""; for (k = 0; k < w[i] + 2; k++) dash = dash "-"; line = line dash "|" }
                print line
            }
        }
    }'
