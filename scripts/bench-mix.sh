#!/usr/bin/env bash
# Times `tubeoff mix` on two 1080p25 H.264 clips with sound, of 10 s and of 60 s, a 2 s
# transition at A's end: with --copy auto (A's and B's packets outside the key frames
# around the transition copied), with --copy never (every frame encoded), and ffmpeg's
# xfade + acrossfade encoding everything with the same encoder settings (libx264 CRF 18
# preset medium, AAC 192 kb/s); and the floor: ffmpeg stream-copying the same two parts
# and encoding only the span between them. All four interleaved in one run; prints best
# and median wall-clock times and their ratios. Run scripts/install-deps.sh first on a
# new machine. Never part of the tests.
#
#   scripts/bench-mix.sh            # TUBEOFF_BENCH_RUNS=N runs of each (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
runs=${TUBEOFF_BENCH_RUNS:-3}
build=build/bench-native
work=$build/mix-bench
tubeoff=$build/tools/tubeoff/tubeoff
fps=25
gop=50  # a key frame every 2 s, as streaming encoders set it

step() { printf '\n== %s\n' "$*"; }

step "build: tubeoff ($build)"
cmake --preset native -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target tubeoff

encoder=(-c:v libx264 -crf 18 -preset medium -pix_fmt yuv420p -c:a aac -b:a 192k)
mkdir -p "$work"
clip() {  # name, seconds, picture source, tone frequency: both clips of one encoder's settings
  [ -f "$work/$1" ] && return
  ffmpeg -v error -nostdin -y -f lavfi -i "$3=s=1920x1080:r=$fps" -f lavfi -i "sine=f=$4:r=48000" \
    -t "$2" -ac 2 "${encoder[@]}" -g "$gop" -movflags +faststart "$work/$1"
}
step "clips: 1920x1080, $fps fps, key frame every $gop frames, H.264 + AAC, 10 s and 60 s ($work)"
for seconds in 10 60; do
  clip "a$seconds.mp4" "$seconds" testsrc2 440
  clip "b$seconds.mp4" "$seconds" mandelbrot 1000
done

# The transition: 2 s ending at A's end.
run_copy() { "$tubeoff" mix "$work/a$1.mp4" "$work/b$1.mp4" -o "$work/copy$1.mp4" --copy auto --quiet >/dev/null 2>&1; }
run_never() { "$tubeoff" mix "$work/a$1.mp4" "$work/b$1.mp4" -o "$work/never$1.mp4" --copy never --quiet >/dev/null; }
run_xfade() {
  ffmpeg -v error -nostdin -y -i "$work/a$1.mp4" -i "$work/b$1.mp4" -filter_complex \
    "[0][1]xfade=transition=fade:duration=2:offset=$(($1 - 2)),format=yuv420p;[0:a][1:a]acrossfade=d=2" \
    "${encoder[@]}" -movflags +faststart "$work/xfade$1.mp4"
}
# The floor: A's packets up to the key frame at the transition's start and B's from its
# key frame after the transition copied (video and sound), the 2 s between encoded, and
# the three parts joined by the concat demuxer without decoding.
run_floor() {
  local start=$(($1 - 2))
  ffmpeg -v error -nostdin -y -i "$work/a$1.mp4" -t "$start" -c copy "$work/floor-a$1.mp4"
  ffmpeg -v error -nostdin -y -ss "$start" -i "$work/a$1.mp4" -i "$work/b$1.mp4" -filter_complex \
    "[0][1]xfade=transition=fade:duration=2:offset=0,format=yuv420p[v];[0:a][1:a]acrossfade=d=2[s]" \
    -map "[v]" -map "[s]" -t 2 "${encoder[@]}" "$work/floor-span$1.mp4"
  ffmpeg -v error -nostdin -y -ss 2 -i "$work/b$1.mp4" -c copy "$work/floor-b$1.mp4"
  printf "file '%s'\n" "floor-a$1.mp4" "floor-span$1.mp4" "floor-b$1.mp4" >"$work/floor$1.txt"
  ffmpeg -v error -nostdin -y -f concat -safe 0 -i "$work/floor$1.txt" -c copy -movflags +faststart "$work/floor$1.mp4"
}
elapsed() {  # wall-clock seconds of one run of "$@"
  local start end
  start=$(date +%s.%N); "$@"; end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}
best() { printf '%s\n' "$@" | sort -g | head -n 1; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

step "timing, $runs runs of each, interleaved, $(nproc 2>/dev/null || echo '?') processors"
lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1
kinds=(copy never xfade floor)
declare -A times
for i in $(seq "$runs"); do
  for seconds in 10 60; do
    line="run $i, $seconds s:"
    for kind in "${kinds[@]}"; do
      t=$(elapsed "run_$kind" "$seconds")
      times[$kind$seconds]="${times[$kind$seconds]:-} $t"
      line="$line $kind $t s"
    done
    echo "$line"
  done
done

step "results (best / median, seconds)"
"$tubeoff" mix "$work/a60.mp4" "$work/b60.mp4" -o "$work/copy60.mp4" --copy auto --quiet 2>&1 >/dev/null | sed 's/^/  /'
for seconds in 10 60; do
  declare -A b m
  for kind in "${kinds[@]}"; do
    # shellcheck disable=SC2086
    b[$kind]=$(best ${times[$kind$seconds]}); m[$kind]=$(median ${times[$kind$seconds]})
  done
  printf '%2s s clips: copy auto %s / %s, copy never %s / %s, ffmpeg xfade %s / %s, floor %s / %s\n' "$seconds" \
    "${b[copy]}" "${m[copy]}" "${b[never]}" "${m[never]}" "${b[xfade]}" "${m[xfade]}" "${b[floor]}" "${m[floor]}"
  awk -v c="${m[copy]}" -v n="${m[never]}" -v x="${m[xfade]}" -v f="${m[floor]}" \
    'BEGIN { printf "   medians: copy/never %.3f, copy/floor %.2f, never/xfade %.2f\n", c / n, c / f, n / x }'
done
for f in copy60 never60 xfade60 floor60; do
  printf '%-12s %s\n' "$f.mp4" "$(ffprobe -v error -show_entries format=duration,size -of csv=p=0 "$work/$f.mp4")"
done
