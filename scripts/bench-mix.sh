#!/usr/bin/env bash
# Times `tubeoff mix` against ffmpeg's xfade filter doing its plainest fade, on the same
# job: two 1080p25 clips of 10 s with sound, a 2 s transition from 8 s, both encoded with
# libx264 CRF 18 preset medium and AAC at 192 kb/s. Prints both wall-clock times and
# their ratio. Run scripts/install-deps.sh first on a new machine. Never part of the tests.
#
#   scripts/bench-mix.sh            # TUBEOFF_BENCH_RUNS=N repeats each (default 2, best kept)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
runs=${TUBEOFF_BENCH_RUNS:-2}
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
seconds() {  # best wall-clock seconds of $runs runs of the function $1
  local best="" start end took
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N); "$1"; end=$(date +%s.%N)
    took=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    if [ -z "$best" ] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$took; fi
  done
  printf '%.2f' "$best"
}

step "timing, best of $runs runs each, $jobs cores"
lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1
t_tubeoff=$(seconds run_tubeoff)
t_ffmpeg=$(seconds run_ffmpeg)
printf '%-28s %8s s\n' "tubeoff mix" "$t_tubeoff" "ffmpeg xfade + acrossfade" "$t_ffmpeg"
awk -v t="$t_tubeoff" -v f="$t_ffmpeg" 'BEGIN { printf "ratio tubeoff / ffmpeg: %.2f\n", t / f }'
for f in tubeoff xfade; do
  printf '%-12s %s\n' "$f.mp4" "$(ffprobe -v error -show_entries format=duration,size -of csv=p=0 "$work/$f.mp4")"
done
