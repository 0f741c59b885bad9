#!/usr/bin/env bash
# Installs every Debian package tubeoff needs to build and test: the native toolchain,
# the 32-bit Windows cross toolchain, wine to load the module, image and video tools,
# and the Linux video-editor integration. Idempotent; quiet when everything is present.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine32:i386
  libstb-dev fonts-dejavu-core
  ffmpeg
  melt frei0r-plugins frei0r-plugins-dev
  xxd
)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

missing=()
need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

[ "$need_i386" -eq 0 ] && [ "${#missing[@]}" -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]:-i386 architecture}" >&2
if [ "$need_i386" -eq 1 ]; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
