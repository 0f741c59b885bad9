#!/usr/bin/env bash
# Times `tubeoff mix` against ffmpeg's xfade filter doing its plainest fade, on the same
# job: two 1080p25 clips of 10 s with sound, a 2 s transition from 8 s, both encoded with
# libx264 CRF 18 preset medium and AAC at 192 kb/s. Prints both wall-clock times, best
# and median, and their ratios. Run scripts/install-deps.sh first on a new machine.
# Never part of the tests.
#
#   scripts/bench-mix.sh            # TUBEOFF_BENCH_RUNS=N runs of each (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
runs=${TUBEOFF_BENCH_RUNS:-5}
build=build/bench-native
work=$build/mix-bench
tubeoff=$build/tools/tubeoff/tubeoff

step() { printf '\n== %s\n' "$*"; }

step "build: tubeoff ($build)"
cmake --preset native -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target tubeoff

mkdir -p "$work"
clip() {  # name, picture source, tone frequency
  [ -f "$work/$1" ] && return
  ffmpeg -v error -nostdin -y -f lavfi -i "$2=s=1920x1080:r=25" -f lavfi -i "sine=f=$3:r=48000" \
    -t 10 -ac 2 -c:v libx264 -crf 18 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 192k "$work/$1"
}
step "clips: 1920x1080, 25 fps, 10 s, H.264 + AAC ($work)"
clip a.mp4 testsrc2 440
clip b.mp4 mandelbrot 1000

encoder=(-c:v libx264 -crf 18 -preset medium -pix_fmt yuv420p -c:a aac -b:a 192k)
run_tubeoff() {
  "$tubeoff" mix "$work/a.mp4" "$work/b.mp4" -o "$work/tubeoff.mp4" --duration 2 --offset 8 --quiet >/dev/null
}
run_ffmpeg() {
  ffmpeg -v error -nostdin -y -i "$work/a.mp4" -i "$work/b.mp4" -filter_complex \
    "[0][1]xfade=transition=fade:duration=2:offset=8,format=yuv420p;[0:a][1:a]acrossfade=d=2" \
    "${encoder[@]}" -movflags +faststart "$work/xfade.mp4"
}
elapsed() {  # wall-clock seconds of one run of the function $1
  local start end
  start=$(date +%s.%N); "$1"; end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}

# The two alternate, so that a change in the machine's load falls on both.
step "timing, $runs runs each, alternating, $(nproc 2>/dev/null || echo '?') processors"
lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1
t_tubeoff=()
t_ffmpeg=()
for i in $(seq "$runs"); do
  t_tubeoff+=("$(elapsed run_tubeoff)")
  t_ffmpeg+=("$(elapsed run_ffmpeg)")
  printf 'run %d: tubeoff mix %6s s, ffmpeg xfade %6s s\n' "$i" "${t_tubeoff[-1]}" "${t_ffmpeg[-1]}"
done
best() { printf '%s\n' "$@" | sort -g | head -n 1; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
b_tubeoff=$(best "${t_tubeoff[@]}"); b_ffmpeg=$(best "${t_ffmpeg[@]}")
m_tubeoff=$(median "${t_tubeoff[@]}"); m_ffmpeg=$(median "${t_ffmpeg[@]}")
printf '%-28s best %6s s  median %6s s\n' "tubeoff mix" "$b_tubeoff" "$m_tubeoff" \
  "ffmpeg xfade + acrossfade" "$b_ffmpeg" "$m_ffmpeg"
awk -v t="$b_tubeoff" -v f="$b_ffmpeg" -v mt="$m_tubeoff" -v mf="$m_ffmpeg" \
  'BEGIN { printf "ratio tubeoff / ffmpeg: best %.2f, median %.2f\n", t / f, mt / mf }'
for f in tubeoff xfade; do
  printf '%-12s %s\n' "$f.mp4" "$(ffprobe -v error -show_entries format=duration,size -of csv=p=0 "$work/$f.mp4")"
done
