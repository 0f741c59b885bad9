#!/usr/bin/env bash
# Builds the tubeoff command-line renderer (native preset) and renders the whole
# transition on the built-in sample pictures into ./tubeoff-preview/: numbered frames,
# contact-sheet.png and, with ffmpeg installed, preview.mp4. Arguments are passed on to
# `tubeoff preview` (for example: A.png B.jpg -o DIR --frames 100).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TUBEOFF_BUILD_DIR:-$root/build/native}"

(cd "$root" && cmake --preset native -B "$build" >/dev/null)
cmake --build "$build" --target tubeoff -j "$(nproc 2>/dev/null || echo 2)"
exec "$build/tools/tubeoff/tubeoff" preview "$@"
