#!/usr/bin/env bash
# Checks what scripts/package.sh left in dist/, as a user would meet it:
#   - the Windows zip unpacks to exactly its four files, its SHA256SUMS verifies, and its
#     tubeoff.dll is build/win32/tubeoff.dll byte for byte;
#   - lintian finds no error in any Debian package;
#   - the packages for this machine install with apt into a throwaway copy of this system
#     (an overlay over / in a private mount namespace, this source tree hidden), where melt
#     mixes two clips through frei0r.tubeoff and gst-inspect-1.0 lists
#     frei0r-mixer-tube-off, both without FREI0R_PATH, the Kdenlive description is in the
#     folder Kdenlive reads and names the service melt lists, and tubeoff --version and
#     its manual page carry the version, tubeoff frame loads none of FFmpeg's libraries
#     and tubeoff mix loads them from the package's module (and without it says so),
#     and the real obs program (under Xvfb, with fresh settings and no plug-in of the
#     user's) lists the Tube Off transition over obs-websocket; apt remove then leaves
#     no file behind. Where
#     there are arm64 packages and this machine has arm64 libraries and qemu, they
#     install there too, their tubeoff runs, and they remove as cleanly.
# The real system is not changed. Runs as root (through sudo if need be) for the mount
# namespace.
# Usage: scripts/check-packages.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then exec sudo "$BASH" "$0" "$@"; fi
root=$PWD
dist=$root/dist

die() { echo "check-packages: $*" >&2; exit 1; }
step() { printf 'check-packages: %s\n' "$*"; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/native/CMakeCache.txt)
[ -n "$version" ] || die "no project version in build/native/CMakeCache.txt (run scripts/package.sh first)"
arch=$(dpkg --print-architecture)
zip=$dist/tubeoff-$version-win32.zip
frei0r_deb=$dist/tubeoff-frei0r_${version}_${arch}.deb
cli_deb=$dist/tubeoff_${version}_${arch}.deb
obs_deb=$dist/tubeoff-obs_${version}_${arch}.deb
for f in "$zip" "$frei0r_deb" "$cli_deb" "$obs_deb"; do
  [ -f "$f" ] || die "missing $f (run scripts/package.sh first)"
done
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || die "dist/SHA256SUMS does not match the packages"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tubeoff-packages.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# --- The Windows zip.
unzip -q "$zip" -d "$scratch/zip"
listed=$(cd "$scratch/zip" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')
[ "$listed" = "LICENSE.txt README.txt SHA256SUMS tubeoff.dll " ] || die "$zip holds: $listed"
(cd "$scratch/zip" && sha256sum --quiet -c SHA256SUMS) || die "SHA256SUMS in $zip does not verify"
[ "$(cut -d' ' -f3 "$scratch/zip/SHA256SUMS" | sort | tr '\n' ' ')" = "LICENSE.txt README.txt tubeoff.dll " ] ||
  die "SHA256SUMS in $zip does not list exactly the other three files"
cmp -s "$scratch/zip/tubeoff.dll" build/win32/tubeoff.dll || die "tubeoff.dll in $zip is not build/win32/tubeoff.dll"
grep -q "tubeoff $version for Windows" "$scratch/zip/README.txt" || die "README.txt in $zip does not name version $version"
step "$(basename "$zip"): 4 files, SHA256SUMS verifies, tubeoff.dll $(sha256sum <build/win32/tubeoff.dll | cut -c1-16)… = build/win32"

# --- Each Debian package: its name from its control fields, its binaries built for its
# processor; lintian errors fail, warnings are listed.
for deb in "$dist"/*.deb; do
  fields=$(dpkg-deb -f "$deb" Package Version Architecture)
  package=$(sed -n 's/^Package: //p' <<<"$fields")
  deb_version=$(sed -n 's/^Version: //p' <<<"$fields")
  deb_arch=$(sed -n 's/^Architecture: //p' <<<"$fields")
  [ "$deb_version" = "$version" ] || die "$(basename "$deb") has version $deb_version, the project $version"
  [ "$(basename "$deb")" = "${package}_${version}_${deb_arch}.deb" ] || die "$(basename "$deb") holds $package $deb_arch"
  case $deb_arch in
    amd64) machine="Advanced Micro Devices X86-64" ;;
    arm64) machine=AArch64 ;;
    *) die "$(basename "$deb"): no processor known for architecture $deb_arch" ;;
  esac
  rm -rf "$scratch/deb" && dpkg-deb -x "$deb" "$scratch/deb"
  while IFS= read -r -d '' f; do
    if head -c 4 "$f" | grep -q $'^\x7fELF'; then
      readelf -h "$f" | grep -q "Machine: *$machine\$" || die "${f#"$scratch/deb"} in $(basename "$deb") is not built for $deb_arch"
    fi
  done < <(find "$scratch/deb" -type f -print0)
  lintian --no-tag-display-limit "$deb" >"$scratch/lintian.log" 2>&1 || true
  if grep -q '^E:' "$scratch/lintian.log"; then
    cat "$scratch/lintian.log" >&2
    die "lintian reports errors on $(basename "$deb")"
  fi
  step "lintian $(basename "$deb"): no errors$(grep -c '^W:' "$scratch/lintian.log" | sed 's/^0$//; s/.\+/, & warning(s)/')"
  sed -n 's/^W: /  warning: /p' "$scratch/lintian.log"
done

# --- Install, use and remove in a throwaway root: this machine's packages, then, where
# this machine runs arm64 programs under qemu with arm64 libraries, the arm64 ones.
other_debs=()
if command -v qemu-aarch64 >/dev/null && dpkg --print-foreign-architectures | grep -qx arm64 &&
   [ "$arch" != arm64 ] && [ -f "$dist/tubeoff_${version}_arm64.deb" ]; then
  other_debs=("$dist/tubeoff-frei0r_${version}_arm64.deb" "$dist/tubeoff_${version}_arm64.deb")
fi
cp "$frei0r_deb" "$cli_deb" "$obs_deb" "${other_debs[@]}" "$scratch/"
cp tests/obs/obs_application.py "$scratch/"
cat >"$scratch/inside.sh" <<'INSIDE'
# Runs as root in the throwaway root, with a clean environment.
set -euo pipefail
version=$1 frei0r_deb=$2 cli_deb=$3 obs_deb=$4 arm64_frei0r_deb=${5:-} arm64_cli_deb=${6:-}
fail() { echo "check-packages: $*" >&2; exit 1; }
[ -z "${FREI0R_PATH:-}" ] || fail "FREI0R_PATH is set"
[ ! -e "$SOURCE_TREE/build" ] || fail "the build tree $SOURCE_TREE/build is visible"
export DEBIAN_FRONTEND=noninteractive
cd /tmp/debs

# install_packages DEB...: apt installs them, and every path they hold must be there;
# "paths" lists those paths, "before" those of them (folders) that were there before.
install_packages() {
  for deb; do dpkg-deb -c "./$deb"; done |
    awk '{ print $6 }' | sed -e 's|^\./|/|' -e 's|/$||' | grep . | sort -u >paths
  while read -r p; do [ ! -e "$p" ] || echo "$p"; done <paths >before
  apt-get install -y -qq --no-install-recommends "${@/#/./}" >apt-install.log 2>&1 ||
    { cat apt-install.log; fail "apt install $* failed"; }
  while read -r p; do [ -e "$p" ] || fail "apt install did not install $p"; done <paths
  echo "check-packages: $* installed; where hosts look: $(grep -E 'frei0r-1/|transitions/|bin/|obs-plugins/' paths | tr '\n' ' ')"
}

# remove_packages PACKAGE...: apt remove takes away every path of theirs that was not
# there before.
remove_packages() {
  apt-get remove -y -qq "$@" >apt-remove.log 2>&1 || { cat apt-remove.log; fail "apt remove failed"; }
  local left
  left=$(while read -r p; do [ ! -e "$p" ] || grep -qxF "$p" before || echo "$p"; done <paths)
  [ -z "$left" ] || fail "apt remove left: $left"
}

install_packages "$frei0r_deb" "$cli_deb" "$obs_deb"

# melt finds the plug-in on its own and mixes two clips through it.
melt -query transitions 2>/dev/null | grep -q '^  - frei0r.tubeoff$' || fail "melt does not list frei0r.tubeoff"
# frei0r carries major and minor version; MLT shows them as one number (8.0 as 8).
major=${version%%.*} minor=$(echo "$version" | cut -d. -f2)
melt -query transition=frei0r.tubeoff >query.log 2>&1
grep -Eqx "version: $major(\.$minor)?" query.log || { cat query.log; fail "melt reports another version of frei0r.tubeoff"; }
printf 'description=check\nwidth=64\nheight=48\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=4\ndisplay_aspect_den=3\nframe_rate_num=25\nframe_rate_den=1\ncolorspace=601\n' >profile
# Red for 20 frames, then blue for 20, the last 10 of red mixed with the first 10 of blue.
# melt passes a mixer it cannot load silently (it cuts), so the frames tell whether it ran.
timeout 120 melt -quiet -profile "$PWD/profile" color:0xff0000ff out=19 color:0x0000ffff out=19 \
  -mix 10 -mixer frei0r.tubeoff 'progress=0=0;-1=1' -consumer avformat:mix_%02d.png vcodec=png >melt.log 2>&1 ||
  { cat melt.log; fail "melt failed"; }
frames=$(ls mix_*.png | wc -l)
[ "$frames" -eq 30 ] || fail "melt wrote $frames frames, not 30"
# Mid-mix the tube is dark or collapsing: the frame is neither clip.
red=$(sha256sum <mix_01.png) mid=$(sha256sum <mix_15.png) blue=$(sha256sum <mix_30.png)
[ "$mid" != "$red" ] && [ "$mid" != "$blue" ] || fail "mid-mix melt shows a clip itself: frei0r.tubeoff did not run"
echo "check-packages: melt lists and mixes frei0r.tubeoff ($(grep ^version: query.log)), no FREI0R_PATH"

gst-inspect-1.0 frei0r-mixer-tube-off >gst.log 2>&1 || { cat gst.log; fail "gst-inspect-1.0 does not find frei0r-mixer-tube-off"; }
grep -q 'frei0r-mixer-tube-off' gst.log || fail "gst-inspect-1.0 output does not name frei0r-mixer-tube-off"
echo "check-packages: gst-inspect-1.0 lists frei0r-mixer-tube-off"

description=/usr/share/kdenlive/transitions/frei0r_tubeoff.xml
grep -q '<transition tag="frei0r.tubeoff"' "$description" || fail "$description does not name frei0r.tubeoff"
echo "check-packages: Kdenlive's composition $description names frei0r.tubeoff"

tubeoff --version | grep -qx "tubeoff $version" || fail "tubeoff --version does not say $version"
man -P cat tubeoff 2>/dev/null | grep -q -- '--progress' || fail "man tubeoff does not describe the options"
zcat /usr/share/man/man1/tubeoff.1.gz | grep -q "tubeoff $version" || fail "the manual page does not carry version $version"
echo "check-packages: tubeoff --version and man tubeoff say $version"

# FFmpeg's libraries are loaded by mix alone, from the package's module; without the
# module, mix says so and the other commands still run.
LD_DEBUG=files tubeoff frame --size 16x12 --progress 0.5 -o frame.png >/dev/null 2>frame.log ||
  { cat frame.log; fail "tubeoff frame failed"; }
grep -q 'file=libc.so' frame.log || fail "LD_DEBUG=files shows no library loads of tubeoff frame"
! grep -q 'file=libav' frame.log || fail "tubeoff frame loads FFmpeg's libraries"
module=$(grep '/tubeoff/mix\.so$' paths) || fail "the tubeoff package holds no mix module"
LD_DEBUG=files tubeoff mix --help >mix-help.txt 2>mix.log || { cat mix.log; fail "tubeoff mix --help failed"; }
grep -q "file=$module" mix.log && grep -q 'file=libavcodec' mix.log ||
  fail "tubeoff mix does not load $module and FFmpeg's libraries"
mv "$module" "$module.away"
if tubeoff mix a.mp4 b.mp4 -o out.mp4 2>mix.log; then fail "tubeoff mix ran without its module"; fi
grep -qF "installed without FFmpeg's libraries ($module is missing)" mix.log || { cat mix.log; fail "tubeoff mix without its module says: $(cat mix.log)"; }
tubeoff frame --size 16x12 --progress 0.5 -o frame.png >/dev/null || fail "tubeoff frame fails without the mix module"
mv "$module.away" "$module"
echo "check-packages: only tubeoff mix loads FFmpeg's libraries, from $module; without it mix says so"

# OBS Studio loads the module from the system's plug-in folder: with fresh settings in a
# folder of its own and no per-user plug-in, it lists the transition.
[ ! -e "$HOME/.config/obs-studio" ] || fail "$HOME/.config/obs-studio exists"
kinds=$(timeout 150 python3 /tmp/debs/obs_application.py list-transitions /tmp/debs/obs-run) ||
  { cat /tmp/debs/obs-run/home/obs-stdout.log 2>/dev/null | tail -20; fail "obs does not list tubeoff_transition: $kinds"; }
[ -z "$(find /tmp/debs/obs-run/home/.config/obs-studio -path '*/plugins/*' 2>/dev/null)" ] || fail "a per-user plug-in folder exists"
echo "check-packages: obs lists the transitions $kinds, no per-user plug-in"

remove_packages tubeoff-frei0r tubeoff tubeoff-obs

# The arm64 packages install beside the arm64 libraries; their program runs under qemu.
if [ -n "$arm64_cli_deb" ]; then
  install_packages "$arm64_frei0r_deb" "$arm64_cli_deb"
  qemu-aarch64 /usr/bin/tubeoff --version | grep -qx "tubeoff $version" ||
    fail "the arm64 tubeoff --version does not say $version"
  if qemu-aarch64 /usr/bin/tubeoff mix a.mp4 b.mp4 -o out.mp4 2>mix.log; then fail "the arm64 tubeoff mixed"; fi
  grep -q "built without FFmpeg's libraries" mix.log || fail "the arm64 tubeoff mix says: $(cat mix.log)"
  echo "check-packages: the arm64 tubeoff --version says $version (under qemu)"
  remove_packages tubeoff-frei0r tubeoff
fi
INSIDE

step "installing into a throwaway root (overlay over /, private mount and network namespaces)"
unshare --mount --net --propagation private bash -euo pipefail -c '
  scratch=$1 root=$2
  # A network of its own, loopback only: nothing the packages run reaches out.
  ip link set lo up
  mkdir "$scratch/layer"
  mount -t tmpfs tmpfs "$scratch/layer"
  mkdir "$scratch/layer/upper" "$scratch/layer/work" "$scratch/layer/merged"
  merged=$scratch/layer/merged
  mount -t overlay overlay -o "lowerdir=/,upperdir=$scratch/layer/upper,workdir=$scratch/layer/work" "$merged"
  mount -t proc proc "$merged/proc"
  mount --rbind /dev "$merged/dev"
  # No build tree: the source tree is an empty folder in there (absent when it lies on
  # another file system or under /tmp).
  [ ! -d "$merged$root" ] || mount -t tmpfs tmpfs "$merged$root"
  mount -t tmpfs tmpfs "$merged/tmp"
  mkdir "$merged/tmp/debs"
  cp "$scratch"/*.deb "$scratch/inside.sh" "$scratch/obs_application.py" "$merged/tmp/debs/"
  chroot "$merged" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 SOURCE_TREE="$root" TUBEOFF_OBS_NETNS=1 \
    bash /tmp/debs/inside.sh "${@:3}"
  # Whatever apt install wrote to /usr, /etc or /opt and apt remove did not take away, or
  # any file of the system that it deleted, shows in the overlay'\''s upper layer.
  changed=$(cd "$scratch/layer/upper" && for d in usr etc opt; do [ ! -d "$d" ] || find "$d" ! -type d; done | sort)
  if [ -n "$changed" ]; then
    echo "check-packages: after apt remove these are left changed:" >&2
    echo "$changed" >&2
    exit 1
  fi
' check "$scratch" "$root" "$version" "$(basename "$frei0r_deb")" "$(basename "$cli_deb")" "$(basename "$obs_deb")" \
  "${other_debs[@]##*/}"
step "apt remove left nothing behind under /usr, /etc, /opt"
step "all package checks pass"
