#!/usr/bin/env bash
# The preview page against the native build: every benchmark case at one frame size
# (1920x1080 unless given) timed in the page's own render worker in headless Chromium,
# with each kernel set the page's core runs, beside the native frame timer with its plain
# kernels (TUBEOFF_KERNELS=plain) and with its best ones, in interleaved rounds on one
# core. Prints the medians and the ratios browser / native.
#
#   scripts/web-bench.sh [WIDTHxHEIGHT]
#   TUBEOFF_BENCH_ROUNDS=5 TUBEOFF_BENCH_CPU=3 scripts/web-bench.sh
#
# Run scripts/install-deps.sh first on a new machine. Never part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

size=${1:-1920x1080}
jobs=$(nproc 2>/dev/null || echo 2)
cpu=${TUBEOFF_BENCH_CPU:-$((jobs - 1))}
rounds=${TUBEOFF_BENCH_ROUNDS:-3}
native=build/bench-native
page=build/wasm/bench/page

step() { printf '\n== %s\n' "$*"; }

step "build: native frame timer ($native) and the page with its benchmark hook ($page)"
cmake --preset native -B "$native" >/dev/null
cmake --build "$native" -j "$jobs" --target frame_timer
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "$jobs" --target tubeoff_bench_page

step "$rounds rounds at $size on CPU $cpu"
lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1
times=$(mktemp)
trap 'rm -f "$times"' EXIT
for round in $(seq "$rounds"); do
  # Only the fast renderer's lines: case, variant, ms per frame.
  TUBEOFF_KERNELS=plain taskset -c "$cpu" "$native/bench/frame_timer" "$size" |
    awk '$3 == "fast" { print $2, "native-plain", $4 }' >> "$times"
  taskset -c "$cpu" "$native/bench/frame_timer" "$size" | awk '$3 == "fast" { print $2, "native-best", $4 }' >> "$times"
  taskset -c "$cpu" node bench/web/page_bench.mjs --page="$page/index.html" --modules=tests/web/node_modules \
    --size="$size" | awk '/^#/ { if (!shown++) print > "/dev/stderr"; next } { print $2, $3, $4 }' >> "$times"
  printf 'round %d done\n' "$round"
done

# Medians per case and variant; the page's own kernels are its last set.
awk -v size="$size" '
  { key = $1 SUBSEP $2; n = ++count[key]; value[key, n] = $3
    if (!($1 in seenCase)) { seenCase[$1] = 1; cases[++caseCount] = $1 }
    if (!($2 in seenVariant)) { seenVariant[$2] = 1; variants[++variantCount] = $2 }
    if ($2 ~ /^browser-/) pageSet = $2 }
  function median(key,    n, i, j, t, v) {
    n = count[key]; for (i = 1; i <= n; ++i) v[i] = value[key, i]
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
  END {
    printf "\nmedian ms per frame at %s; the page renders with %s\n", size, substr(pageSet, 9)
    printf "%-12s", "case"; for (i = 1; i <= variantCount; ++i) printf " %15s", variants[i]
    printf " %14s %14s\n", "page/best", "page/plain"
    for (c = 1; c <= caseCount; ++c) {
      name = cases[c]; printf "%-12s", name
      for (i = 1; i <= variantCount; ++i) printf " %15.3f", median(name SUBSEP variants[i])
      pageMs = median(name SUBSEP pageSet)
      printf " %14.2f %14.2f\n", pageMs / median(name SUBSEP "native-best"), pageMs / median(name SUBSEP "native-plain")
    }
  }' "$times"
