#!/usr/bin/env bash
# Builds every preset and runs every test: native, native under AddressSanitizer and
# UndefinedBehaviorSanitizer, the 32-bit Windows module and tests under wine, and the
# 64-bit ARM build and tests under qemu, and the WebAssembly preview page in headless
# Chromium against the native build. Every tree is built before any test runs: the
# native tree's cross-build checks run the Windows and ARM builds' programs. Then it
# checks that two clean builds give the same binaries, and builds and checks the release
# packages.
# Run scripts/install-deps.sh first on a new machine.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

step() { printf '\n== %s\n' "$*"; }

for preset in native native-asan win32 aarch64 wasm; do
  step "configure and build: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

. scripts/wine-prefix.sh
use_wine_prefix build/win32
# One persistent wine server, with wine's own services started here rather than by the
# first test that needs them: a service started by a test would inherit that test's
# output pipe and keep CTest waiting. Stopped when the script ends.
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot </dev/null >/dev/null 2>&1 || true

for preset in native native-asan win32 aarch64 wasm; do
  step "test: $preset"
  ctest --preset "$preset" -j "$jobs"
done

# Each fuzz target with what it fuzzes and its seeds.
fuzz_targets=(
  "render_fuzzer|random rectangles and progress bits|fuzz/seeds"
  "picture_fuzzer|picture files of every format, as the tubeoff program reads them|fuzz/picture_seeds"
  "clip_fuzzer|video clips of several containers, opened, measured and decoded as tubeoff mix reads them|fuzz/clip_seeds"
)
fuzz_dir=build/native-asan/fuzz
for entry in "${fuzz_targets[@]}"; do
  IFS='|' read -r fuzzer what seeds <<<"$entry"
  [ -x "$fuzz_dir/$fuzzer" ] || continue
  step "fuzz: $what, under the sanitizers (${TUBEOFF_FUZZ_SECONDS:-60} s)"
  # A fresh corpus per run, grown from the seeds; a crash input is kept next to the fuzzer.
  corpus=$(mktemp -d "$fuzz_dir/corpus.XXXXXX")
  fuzz_log="$corpus.log"
  if ! "$fuzz_dir/$fuzzer" -max_total_time="${TUBEOFF_FUZZ_SECONDS:-60}" -print_final_stats=1 \
       -artifact_prefix="$fuzz_dir/$fuzzer-" "$corpus" "$seeds" >"$fuzz_log" 2>&1; then
    tail -n 60 "$fuzz_log"
    rm -rf "$corpus" "$fuzz_log"
    echo "fuzz: $fuzzer failed; the crashing input is in $fuzz_dir/" >&2
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$fuzz_log" || tail -n 2 "$fuzz_log"
  echo "corpus: $(find "$corpus" -type f | wc -l) files"
  rm -rf "$corpus" "$fuzz_log"
done

step "reproducible: the DLL, the frei0r plug-in and the program from two clean builds"
bash scripts/check-reproducible.sh

step "packages: the Windows zip and the Debian packages, checked as a user installs them"
bash scripts/package.sh
bash scripts/check-packages.sh
