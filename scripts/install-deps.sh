#!/usr/bin/env bash
# Installs every Debian package tubeoff needs to build and test: the native toolchain,
# the 32-bit Windows cross toolchain, wine to load the module, image and video tools,
# the Linux video-editor integration, and the WebAssembly toolchain with the headless
# browser and its npm driver for the preview page. Idempotent; quiet when everything is
# present.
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
  emscripten chromium chromium-headless-shell
)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

missing=()
need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# Node.js may come from outside Debian with its own npm; Debian's npm only where none is.
command -v npm >/dev/null || missing+=(npm)

if [ "$need_i386" -eq 1 ] || [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]:-i386 architecture}" >&2
  if [ "$need_i386" -eq 1 ]; then
    "${sudo[@]}" dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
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
