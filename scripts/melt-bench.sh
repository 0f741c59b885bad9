#!/usr/bin/env bash
# The plug-in's speed in the host: melt renders a 200-frame 1920x1080 mix of two RGBA
# sources into an RGBA consumer on one render thread, once through frei0r.tubeoff, once
# through a frei0r mixer that does nothing (bench/nothing_mixer) and once through
# frei0r.xfade0r, in interleaved rounds. A mixer's own cost per frame is its run minus
# the do-nothing run, divided by the frames, from the processor time melt used (user +
# system); medians over the rounds. Elapsed times are shown too, but melt's threads also
# wait for one another, so elapsed differences understate a mixer's cost. Each round also
# runs bench/ramp_timer for the core's own cost over the same progress values on 24-bit
# frames, warm and cold (frames from main memory), and the plug-in's outside melt.
#
#   scripts/melt-bench.sh [ROUNDS]        (default 5)
#   TUBEOFF_BENCH_CPU=N scripts/melt-bench.sh   # the core to run on (default: the last)
#
# Run scripts/install-deps.sh first on a new machine. Never part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
case $rounds in '' | *[!0-9]* | 0) echo "melt-bench.sh: ROUNDS must be a positive whole number, not '$rounds'" >&2; exit 2 ;; esac
frames=200
jobs=$(nproc 2>/dev/null || echo 2)
cpu=${TUBEOFF_BENCH_CPU:-$((jobs - 1))}
build=build/bench-native
system_frei0r=/usr/lib/frei0r-1

command -v melt >/dev/null || { echo "melt-bench.sh: melt is not installed (scripts/install-deps.sh)" >&2; exit 1; }
[ -f "$system_frei0r/xfade0r.so" ] ||
  { echo "melt-bench.sh: $system_frei0r/xfade0r.so is missing (Debian package frei0r-plugins)" >&2; exit 1; }

printf '== build: %s\n' "$build"
cmake --preset native -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target tubeoff_frei0r nothing_mixer ramp_timer >/dev/null

export FREI0R_PATH="$PWD/$build/frei0r-1:$PWD/$build/frei0r-nothing:$system_frei0r"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# mixer name, its position parameter
mixers=("tubeoff progress" "nothing_mixer progress" "xfade0r fader")

# Seconds of one melt run: elapsed, user + system.
melt_run() {
  local name=$1 parameter=$2 log=$work/melt.log times
  TIMEFORMAT='%R %U %S'
  times=$( { time taskset -c "$cpu" melt -quiet -profile atsc_1080p_25 \
      color:0xff804020 out=$((frames - 1)) color:0xff2080c0 out=$((frames - 1)) \
      -mix "$frames" -mixer "frei0r.$name" "$parameter=0=0;-1=1" \
      -consumer null: mlt_image_format=rgba real_time=-1 terminate_on_pause=1 >"$log" 2>&1; } 2>&1 ) ||
    { echo "melt-bench.sh: melt failed with frei0r.$name:" >&2; cat "$log" >&2; exit 1; }
  if grep -q -i "failed\|not found\|unable" "$log"; then
    echo "melt-bench.sh: melt did not run frei0r.$name:" >&2; cat "$log" >&2; exit 1
  fi
  awk '{ printf "%s %.4f\n", $1, $2 + $3 }' <<<"$times"
}

printf '== %d rounds on CPU %s: %s\n' "$rounds" "$cpu" "$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1)"
: >"$work/runs"
for ((round = 1; round <= rounds; ++round)); do
  # The mixers in a different order each round.
  for ((i = 0; i < ${#mixers[@]}; ++i)); do
    read -r name parameter <<<"${mixers[$(((i + round) % ${#mixers[@]}))]}"
    printf '%s %s\n' "$name" "$(melt_run "$name" "$parameter")" >>"$work/runs"
  done
  taskset -c "$cpu" "$build/bench/ramp_timer" 1920 1080 "$frames" 1 |
    awk '$1 ~ /^(core|plugin)-/ { print $1, $2 / 1000, $2 / 1000 }' >>"$work/runs"
  printf '   round %d done\n' "$round"
done

# Medians over the rounds; own costs in ms per frame.
awk -v frames="$frames" '
  function median(name, field,   n, i, j, t, v) {
    n = count[name]
    for (i = 1; i <= n; ++i) v[i] = value[name, field, i]
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { n = ++count[$1]; value[$1, 1, n] = $2; value[$1, 2, n] = $3 }
  END {
    printf "\nmelt, %d-frame 1920x1080 mix, RGBA sources and consumer, one render thread\n", frames
    printf "%-16s %12s %12s %16s %16s\n", "mixer", "elapsed_s", "cpu_s", "own_ms/frame", "own_cpu_ms/frame"
    base_e = median("nothing_mixer", 1); base_c = median("nothing_mixer", 2)
    split("tubeoff xfade0r nothing_mixer", names, " ")
    for (i = 1; i <= 3; ++i) {
      e = median(names[i], 1); c = median(names[i], 2)
      own_e[names[i]] = (e - base_e) * 1000 / frames; own_c[names[i]] = (c - base_c) * 1000 / frames
      printf "%-16s %12.3f %12.3f %16.3f %16.3f\n", names[i], e, c, own_e[names[i]], own_c[names[i]]
    }
    printf "\nthe core outside any host over the same progress values (bench/ramp_timer, ms/frame)\n"
    split("core-24bit-warm core-24bit-cold plugin-rgba-warm plugin-rgba-cold", timers, " ")
    for (i = 1; i <= 4; ++i) { t[timers[i]] = median(timers[i], 1) * 1000; printf "%-18s %8.3f\n", timers[i], t[timers[i]] }
    printf "\nratios (own cpu cost in melt)\n"
    printf "tubeoff / core-24bit-warm  %6.2f   (target at most 1.3)\n", own_c["tubeoff"] / t["core-24bit-warm"]
    printf "tubeoff / core-24bit-cold  %6.2f\n", own_c["tubeoff"] / t["core-24bit-cold"]
    printf "tubeoff / xfade0r          %6.2f   (target at most 0.15)\n", own_c["tubeoff"] / own_c["xfade0r"]
  }' "$work/runs"
