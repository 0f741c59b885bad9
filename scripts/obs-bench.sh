#!/usr/bin/env bash
# OBS Studio's render thread at 1920x1080 30 fps with no transition, OBS's fade and Tube
# Off, in interleaved rounds of the real obs program under Xvfb (bench/obs/obs_bench.py).
# Builds the module of the native preset first.
# Usage: scripts/obs-bench.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset native >/dev/null
cmake --build build/native -j 6 --target tubeoff_obs >/dev/null
exec /usr/bin/python3 bench/obs/obs_bench.py --module build/native/obs-plugins/tubeoff-obs/bin/64bit/tubeoff-obs.so \
  --work build/native/obs-bench --rounds "${1:-3}"
