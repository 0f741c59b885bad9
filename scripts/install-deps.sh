#!/usr/bin/env bash
# Installs every Debian package tubeoff needs to build and test: the native toolchain,
# the 32-bit Windows cross toolchain, wine to load the module, the 64-bit ARM cross
# toolchain with its libraries and qemu to run them, image and video tools, the Linux
# video-editor integration, OBS Studio with its development files and the X server and
# software OpenGL its tests run on, and the WebAssembly toolchain with the headless browser and
# its npm driver for the preview page. Idempotent; quiet when everything is present.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine32:i386
  g++-aarch64-linux-gnu qemu-user libc6:arm64 libstdc++6:arm64 libgtest-dev:arm64 libstb-dev:arm64
  libspng-dev:arm64 libjpeg62-turbo-dev:arm64
  libstb-dev libspng-dev libjpeg62-turbo-dev fonts-dejavu-core
  ffmpeg libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev pkg-config
  melt frei0r-plugins frei0r-plugins-dev
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-bad python3-gi gir1.2-gstreamer-1.0
  obs-studio libobs-dev obs-plugins libx11-dev xvfb libgl1-mesa-dri libegl1 python3-simpleobsws iproute2
  xxd time hyperfine
  emscripten chromium chromium-headless-shell
  help2man zip unzip dpkg-dev lintian
)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

missing=()
# wine32 comes from i386 and the ARM build's libraries from arm64.
new_architectures=()
for arch in i386 arm64; do
  dpkg --print-foreign-architectures | grep -qx "$arch" || new_architectures+=("$arch")
done
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# Node.js may come from outside Debian with its own npm; Debian's npm only where none is.
command -v npm >/dev/null || missing+=(npm)

if [ "${#new_architectures[@]}" -gt 0 ] || [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]:-the ${new_architectures[*]} architecture}" >&2
  for arch in "${new_architectures[@]}"; do
    "${sudo[@]}" dpkg --add-architecture "$arch"
  done
  export DEBIAN_FRONTEND=noninteractive
  # Other installs may hold the package lock for a while; wait for it rather than fail.
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The page test's browser driver, at the version its lock file pins; it drives the
# Chromium installed above and downloads no browser of its own.
web_tests="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
if [ ! -d "$web_tests/node_modules/playwright-core" ] || [ "$web_tests/package-lock.json" -nt "$web_tests/node_modules" ]; then
  echo "install-deps: installing the page test's npm packages" >&2
  npm ci --prefix "$web_tests" --no-audit --no-fund --loglevel=error >/dev/null
fi
