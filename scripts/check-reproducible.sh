#!/usr/bin/env bash
# Builds the released binaries twice from copies of this working tree, in two temporary
# folders of different names and lengths, in different locales, time zones and umasks,
# one build in parallel and one a file at a time, one at the time it runs and one with
# SOURCE_DATE_EPOCH set to the commit's time, and fails unless both give the same
# bytes: tubeoff.dll of the win32 preset, tubeoff.so, tubeoff-obs.so, tubeoff and its mix
# module mix.so of the native preset (and tubeoff.so and tubeoff of the aarch64 preset
# when this tree has it). Where this tree's own build folders
# hold the same binaries (scripts/test.sh builds them first), they must match too.
# Usage: scripts/check-reproducible.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# Two jobs: the machines this runs on share their processors.
jobs=2

# preset:target:file in the build folder
binaries=(
  win32:tubeoff:tubeoff.dll
  native:tubeoff_frei0r:frei0r-1/tubeoff.so
  native:tubeoff_obs:obs-plugins/tubeoff-obs/bin/64bit/tubeoff-obs.so
  native:tubeoff:tools/tubeoff/tubeoff
  native:tubeoff_mix_module:tools/lib/tubeoff/mix.so
)
if grep -q '"name": "aarch64"' CMakePresets.json; then
  binaries+=(aarch64:tubeoff_frei0r:frei0r-1/tubeoff.so aarch64:tubeoff:tools/tubeoff/tubeoff)
fi
presets=$(printf '%s\n' "${binaries[@]}" | cut -d: -f1 | sort -u)

# Both copies describe themselves as this checkout does (they hold no .git).
description=$(git describe --always --dirty --tags 2>/dev/null || echo "")
commit_time=$(git log -1 --format=%ct)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tubeoff-reproducible.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

copy_sources() {
  mkdir -p "$1"
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$1"
}

# build FOLDER PARALLEL-JOBS LOCALE TIME-ZONE UMASK SOURCE-DATE-EPOCH
build() {
  local src=$1 parallel=$2
  copy_sources "$src"
  (
    cd "$src"
    umask "$5"
    export LC_ALL=$3 TZ=$4
    if [ -n "$6" ]; then export SOURCE_DATE_EPOCH=$6; else unset SOURCE_DATE_EPOCH; fi
    for preset in $presets; do
      targets=$(printf '%s\n' "${binaries[@]}" | awk -F: -v p="$preset" '$1 == p { print $2 }' | sort -u)
      cmake --preset "$preset" --no-warn-unused-cli -DBUILD_TESTING=OFF -DTUBEOFF_BUILD_DESCRIPTION="$description" >/dev/null
      # shellcheck disable=SC2086
      cmake --build "build/$preset" -j "$parallel" --target $targets >/dev/null
    done
  )
}

echo "reproducible: first build in $scratch/a"
build "$scratch/a/tubeoff" "$jobs" C UTC 022 ""
echo "reproducible: second build in $scratch/second-build, one job at a time"
build "$scratch/second-build/sources/tubeoff-copy" 1 C.UTF-8 Pacific/Auckland 077 "$commit_time"

failed=0
for entry in "${binaries[@]}"; do
  IFS=: read -r preset _ file <<<"$entry"
  first=$(sha256sum <"$scratch/a/tubeoff/build/$preset/$file" | cut -d' ' -f1)
  second=$(sha256sum <"$scratch/second-build/sources/tubeoff-copy/build/$preset/$file" | cut -d' ' -f1)
  line="$first  $preset/$file"
  if [ "$first" != "$second" ]; then
    line+="  DIFFERS from the second build ($second)"
    failed=1
  elif [ -f "$root/build/$preset/$file" ]; then
    own=$(sha256sum <"$root/build/$preset/$file" | cut -d' ' -f1)
    if [ "$own" != "$first" ]; then
      line+="  DIFFERS from build/$preset/$file of this tree ($own)"
      failed=1
    fi
  fi
  echo "$line"
done
if [ "$failed" -ne 0 ]; then
  echo "reproducible: FAILED, two builds of the same sources differ" >&2
  exit 1
fi
echo "reproducible: both builds give the same bytes"
