#!/usr/bin/env bash
# Builds the release packages into dist/:
#   tubeoff-VERSION-win32.zip        tubeoff.dll, README.txt, LICENSE.txt, SHA256SUMS
#   tubeoff-frei0r_VERSION_ARCH.deb  the frei0r plug-in and its Kdenlive description
#   tubeoff_VERSION_ARCH.deb         the command-line renderer, its mix module and its manual page
#   tubeoff-obs_VERSION_ARCH.deb     the OBS Studio transition (where libobs is: amd64)
#   SHA256SUMS                       of the files above
# for the native preset's processor, and for arm64 where there is an aarch64 preset.
# The Debian packages hold what the CMake install rules install (components frei0r
# cli and obs); their dependencies come from dpkg-shlibdeps on the binaries. File times
# are the commit's time (SOURCE_DATE_EPOCH), so a rebuild gives the same packages.
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# Two jobs: the machines this runs on share their processors.
jobs=2
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export TZ=UTC LC_ALL=C.UTF-8
umask 022

maintainer="tubeoff developers <developers@tubeoff.invalid>"

die() { echo "package: $*" >&2; exit 1; }

# Only the binaries the packages hold are built; a tree built by scripts/test.sh is
# up to date already.
build_preset() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j "$jobs" --target "$@" >/dev/null
}
build_preset win32 tubeoff
build_preset native tubeoff_frei0r tubeoff tubeoff_manual_page tubeoff_obs
deb_presets=(native)
if grep -q '"name": "aarch64"' CMakePresets.json; then
  build_preset aarch64 tubeoff_frei0r tubeoff tubeoff_manual_page
  deb_presets+=(aarch64)
fi

# The one version, as CMake's project() gives it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/native/CMakeCache.txt)
[ -n "$version" ] || die "no project version in build/native/CMakeCache.txt"
# A release tag on this commit must name the same version.
tags=$(git tag --points-at HEAD 'v*')
if [ -n "$tags" ] && ! grep -qx "v$version" <<<"$tags"; then
  die "this commit is tagged $(echo $tags), but the project version is $version (tag v$version expected)"
fi

dist=$root/dist
stage_root=$root/build/package
rm -rf "$dist" "$stage_root"
mkdir -p "$dist" "$stage_root"
release_date=$(date -u -R -d "@$SOURCE_DATE_EPOCH")

# Text files for Windows users: CRLF line ends.
crlf() { sed 's/$/\r/' "$@"; }

make_zip() {
  local name=tubeoff-$version-win32
  local stage=$stage_root/$name
  mkdir -p "$stage"
  cp build/win32/tubeoff.dll "$stage/"
  sed "s/@VERSION@/$version/g" packaging/windows/README.txt | crlf >"$stage/README.txt"
  crlf LICENSE >"$stage/LICENSE.txt"
  (cd "$stage" && sha256sum tubeoff.dll README.txt LICENSE.txt >SHA256SUMS)
  chmod 0644 "$stage"/*
  touch -h -d "@$SOURCE_DATE_EPOCH" "$stage"/*
  (cd "$stage" && zip -q -X -D "$dist/$name.zip" tubeoff.dll README.txt LICENSE.txt SHA256SUMS)
}

# The copyright file in Debian's machine-readable form, around the project's licence.
write_copyright() {
  cat <<COPYRIGHT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tubeoff
Upstream-Contact: $maintainer

Files: *
Copyright: 2026 tubeoff developers
License: Expat

License: Expat
COPYRIGHT
  # The licence text less its title line, as an indented field with "." for blank lines.
  tail -n +3 LICENSE | sed -e 's/^$/./' -e 's/^/ /'
}

write_changelog() {
  cat <<CHANGELOG
tubeoff ($version) unstable; urgency=medium

  * Release $version.

 -- $maintainer  $release_date
CHANGELOG
}

# shlibs_depends ARCH FILE...: the Depends that the ELF files' libraries need.
shlibs_depends() {
  local arch=$1
  shift
  local work
  work=$(mktemp -d)
  mkdir "$work/debian"
  printf 'Source: tubeoff\n\nPackage: tubeoff\nArchitecture: any\n' >"$work/debian/control"
  (cd "$work" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O -xtubeoff -xtubeoff-frei0r -xtubeoff-obs "$@" 2>"$work/log") |
    sed -n 's/^shlibs:Depends=//p' || { cat "$work/log" >&2; rm -rf "$work"; die "dpkg-shlibdeps failed"; }
  rm -rf "$work"
}

# make_deb PRESET ARCH PACKAGE COMPONENT "SUMMARY" "EXTRA CONTROL FIELDS" <<< long description
make_deb() {
  local preset=$1 arch=$2 package=$3 component=$4 summary=$5 extra=$6
  local long
  long=$(sed -e 's/^$/./' -e 's/^/ /')
  local stage=$stage_root/deb-$arch/$package
  mkdir -p "$stage/DEBIAN"
  DESTDIR=$stage cmake --install "build/$preset" --prefix /usr --component "$component" --strip >/dev/null
  [ -n "$(find "$stage/usr" -type f)" ] || die "component $component of build/$preset installs nothing"

  find "$stage/usr" -path '*/share/man/*' -type f ! -name '*.gz' -exec gzip -9n {} +
  local doc=$stage/usr/share/doc/$package
  mkdir -p "$doc"
  write_copyright >"$doc/copyright"
  write_changelog | gzip -9n >"$doc/changelog.gz"

  find "$stage" -type d -exec chmod 0755 {} +
  find "$stage/usr" -type f -exec chmod 0644 {} +
  [ ! -d "$stage/usr/bin" ] || find "$stage/usr/bin" -type f -exec chmod 0755 {} +

  local elf=()
  while IFS= read -r -d '' f; do
    if head -c 4 "$f" | grep -q $'^\x7fELF'; then elf+=("$f"); fi
  done < <(find "$stage/usr" -type f -print0 | sort -z)
  local depends=""
  [ "${#elf[@]}" -eq 0 ] || depends=$(shlibs_depends "$arch" "${elf[@]}")

  {
    echo "Package: $package"
    echo "Source: tubeoff"
    echo "Version: $version"
    echo "Architecture: $arch"
    echo "Maintainer: $maintainer"
    echo "Installed-Size: $(du -sk --apparent-size --exclude=DEBIAN "$stage" | cut -f1)"
    [ -z "$depends" ] || echo "Depends: $depends"
    [ -z "$extra" ] || echo "$extra"
    echo "Section: video"
    echo "Priority: optional"
    echo "Description: $summary"
    echo "$long"
  } >"$stage/DEBIAN/control"
  (cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
  chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
  dpkg-deb --root-owner-group -Zxz --build "$stage" "$dist/${package}_${version}_${arch}.deb" >/dev/null
}

make_zip
for preset in "${deb_presets[@]}"; do
  case $preset in
    native) arch=$(dpkg --print-architecture) ;;
    aarch64) arch=arm64 ;;
  esac
  make_deb "$preset" "$arch" tubeoff-frei0r frei0r "tube switch-off video transition for frei0r hosts" \
    "Enhances: libmlt7, kdenlive, gstreamer1.0-plugins-bad" <<'TEXT'
A video transition in which the outgoing clip goes out like a picture tube
switched off: it collapses under a scan-line echo of itself, whitens into a
narrow band, flares and goes dark; after a dark pause the incoming clip comes
up burnt out and over-bright and settles to its own look.

This package holds the transition as a frei0r mixer plug-in, which MLT (melt
and Kdenlive) lists as frei0r.tubeoff and GStreamer as frei0r-mixer-tube-off,
and the composition description through which Kdenlive offers it as
"Tube Off".
TEXT
  make_deb "$preset" "$arch" tubeoff cli "command-line renderer of the tube switch-off transition" \
    "Recommends: ffmpeg" <<'TEXT'
A video transition in which the outgoing clip goes out like a picture tube
switched off and the incoming clip comes up as the tube warms again.

The tubeoff program renders the transition between two pictures: a preview
folder of numbered frames, a contact sheet and, with ffmpeg installed, a
video; or single frames at a given position, as PNG or as 24-bit BMP. Where
it is built with FFmpeg's libraries (amd64), tubeoff mix puts the transition
between two video clips, sound included; FFmpeg's libraries are loaded for
mix alone, from the program's own module in /usr/lib/tubeoff.
TEXT
  # The OBS transition: libobs's development files are there for the native build only.
  if [ "$preset" = native ]; then
    make_deb "$preset" "$arch" tubeoff-obs obs "tube switch-off scene transition for OBS Studio" \
      "Enhances: obs-studio" <<'TEXT'
A scene transition in which the outgoing scene goes out like a picture tube
switched off: it collapses under a scan-line echo of itself, whitens into a
narrow band, flares and goes dark; after a dark pause the incoming scene
comes up burnt out and over-bright and settles to its own look. The sound
follows the picture.

This package holds the OBS Studio module tubeoff-obs, which OBS lists as
"Tube Off" among the transitions of its Scene Transitions dock.
TEXT
  fi
done

(cd "$dist" && sha256sum -- *.zip *.deb >SHA256SUMS)
echo "package: dist/ holds"
(cd "$dist" && ls -l --time-style=+ -- * | awk '{ print "  " $NF "  " $5 " bytes" }')
