#!/usr/bin/env bash
# Builds and runs the benchmarks: every segment at 720x480, 1920x1080 and 3840x2160 with
# the reference renderer and the fast one with every kernel set the processor runs, next
# to the memory floors (Google Benchmark, native build), then the plain frame timer
# natively and as the 32-bit Windows build under wine, side by side.
# Everything runs on one core: TUBEOFF_BENCH_CPU, or the last one.
#
#   scripts/bench.sh [Google Benchmark options, e.g. --benchmark_filter=1920x1080]
#   TUBEOFF_BENCH_WIN32=0 scripts/bench.sh    # native only
#
# Run scripts/install-deps.sh first on a new machine. Never part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
cpu=${TUBEOFF_BENCH_CPU:-$((jobs - 1))}
native=build/bench-native
win32=build/bench-win32

step() { printf '\n== %s\n' "$*"; }

step "build: native benchmarks ($native)"
cmake --preset native -B "$native" >/dev/null
cmake --build "$native" -j "$jobs" --target segment_bench frame_timer

step "Google Benchmark, CPU $cpu (minimum of 3 repetitions in the summary)"
lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1
TUBEOFF_BENCH_CPU=$cpu "$native/bench/segment_bench" --benchmark_repetitions=3 --benchmark_min_time=0.2 "$@"

if [ "${TUBEOFF_BENCH_WIN32:-1}" = 0 ]; then exit 0; fi

step "build: 32-bit Windows frame timer ($win32)"
cmake --preset win32 -B "$win32" >/dev/null
cmake --build "$win32" -j "$jobs" --target frame_timer

. scripts/wine-prefix.sh
use_wine_prefix "$win32"

step "frame timer, native and 32-bit Windows under wine, CPU $cpu (median ms per frame)"
native_out=$(taskset -c "$cpu" "$native/bench/frame_timer")
win32_out=$(taskset -c "$cpu" wine "$win32/bench/frame_timer.exe" | tr -d '\r')
printf '%s\n' "$native_out" > "$native/frame_timer.txt"
printf '%s\n' "$win32_out" > "$win32/frame_timer.txt"
awk 'NR == FNR { if (FNR > 1) native[$1 " " $2 " " $3] = $4; next }
     FNR == 1 { printf "%-10s %-14s %-11s %10s %10s %12s\n", "size", "case", "variant", "native_ms", "win32_ms", "win32/native"; next }
     { key = $1 " " $2 " " $3; n = native[key];
       printf "%-10s %-14s %-11s %10.3f %10.3f %12.2f\n", $1, $2, $3, n, $4, (n > 0 ? $4 / n : 0) }' \
  <(printf '%s\n' "$native_out") <(printf '%s\n' "$win32_out")
