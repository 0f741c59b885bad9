#!/usr/bin/env bash
# Times how quickly `tubeoff frame` starts and how much memory it takes: one 64x48 frame
# from two small pictures, by the native build (which has mix, in its module) beside a
# build without mix, in the same run. Prints the median wall time (hyperfine) and the
# median peak resident memory (/usr/bin/time, over the same number of runs) of each, and
# their ratios. Run scripts/install-deps.sh first on a new machine. Never part of the
# tests.
#
#   scripts/bench-start.sh          # TUBEOFF_BENCH_RUNS=N runs of each (default 50)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
runs=${TUBEOFF_BENCH_RUNS:-50}
with_mix=build/bench-native
without_mix=build/bench-nomix
work=$with_mix/start-bench

step() { printf '\n== %s\n' "$*"; }

step "build: tubeoff with mix ($with_mix) and without ($without_mix)"
cmake --preset native -B "$with_mix" -DTUBEOFF_MIX=ON >/dev/null
cmake --build "$with_mix" -j "$jobs" --target tubeoff
cmake --preset native -B "$without_mix" -DTUBEOFF_MIX=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$without_mix" -j "$jobs" --target tubeoff
[ -f "$with_mix/tools/lib/tubeoff/mix.so" ] || { echo "bench-start: $with_mix has no mix module" >&2; exit 1; }

mkdir -p "$work"
"$with_mix/tools/tubeoff/tubeoff" frame --size 64x48 --progress 0 -o "$work/a.png" >/dev/null
"$with_mix/tools/tubeoff/tubeoff" frame --size 64x48 --progress 1 -o "$work/b.png" >/dev/null
frame_args="frame $work/a.png $work/b.png --progress 0.3 -o $work/out.png"

step "wall time of tubeoff $frame_args ($runs runs each)"
lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1
hyperfine -N --warmup 5 --runs "$runs" --style basic --export-csv "$work/times.csv" \
  -n without-mix "$without_mix/tools/tubeoff/tubeoff $frame_args" \
  -n with-mix "$with_mix/tools/tubeoff/tubeoff $frame_args" >/dev/null

# peak_kb PROGRAM: the median of the runs' peak resident memory in KiB.
peak_kb() {
  for _ in $(seq "$runs"); do
    /usr/bin/time -f %M "$1" $frame_args 2>&1 >/dev/null | tail -n 1
  done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
peak_without=$(peak_kb "$without_mix/tools/tubeoff/tubeoff")
peak_with=$(peak_kb "$with_mix/tools/tubeoff/tubeoff")

# hyperfine's CSV: command,mean,stddev,median,user,system,min,max (seconds).
awk -F, -v pw="$peak_without" -v pm="$peak_with" '
  NR > 1 { median[$1] = $4 }
  END {
    printf "%-12s %12s %14s\n", "build", "median_ms", "peak_rss_kb"
    printf "%-12s %12.2f %14d\n", "without-mix", median["without-mix"] * 1000, pw
    printf "%-12s %12.2f %14d\n", "with-mix", median["with-mix"] * 1000, pm
    printf "with-mix / without-mix: wall time %.2fx, peak memory %.2fx\n",
      median["with-mix"] / median["without-mix"], pm / pw
  }' "$work/times.csv"
