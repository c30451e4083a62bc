#!/usr/bin/env bash
# Pictures of both pages of the settings dialog, as Wine shows them under Xvfb with a font
# that has Chinese glyphs.
#
#   scripts/screenshots.sh [--out DIR]
#       the dialog's own texts: DIR/settings-database.png and settings-drivers.png
#       (default DIR: docs/images)
#   scripts/screenshots.sh --lng FILE [--out DIR]
#       a preview of a translation: the dialog as a user with the language "EN" and the
#       language file FILE sees it, in DIR (default: lng-preview), and beside each picture a
#       .txt file of the texts the dialog's windows show, one "name=text" line each. FILE is
#       not touched: the program runs from a scratch folder with a copy of it, and a key that
#       FILE lacks shows the dialog's own text.
#
# TAV_WIN32_BUILD names the Windows build (default $TAV_BUILD_ROOT/win32). The tests run it
# with TAV_SCREENSHOTS_BUILT=1 (the program is taken as built) and TAV_SCREENSHOTS_ON_DISPLAY=1
# (the display in $DISPLAY instead of a virtual one of its own, whose end would take with it
# the Wine desktop that the other tests' programs share).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAV_BUILD_ROOT="${TAV_BUILD_ROOT:-$root/build}"
build="${TAV_WIN32_BUILD:-$TAV_BUILD_ROOT/win32}"

usage() {
  echo "usage: scripts/screenshots.sh [--lng FILE] [--out DIR]" >&2
  exit 2
}
lng="" out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --lng) [ $# -ge 2 ] || usage; lng=$2; shift 2 ;;
    --out) [ $# -ge 2 ] || usage; out=$2; shift 2 ;;
    *) usage ;;
  esac
done
if [ -n "$lng" ] && [ ! -f "$lng" ]; then
  echo "screenshots.sh: no language file $lng" >&2
  exit 2
fi
[ -n "$out" ] || out=$([ -n "$lng" ] && echo lng-preview || echo "$root/docs/images")

if [ "${TAV_SCREENSHOTS_BUILT:-}" != 1 ]; then
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
  fi
  cmake --build "$build" --target dialogScreenshots
fi

source "$root/scripts/wine-env.sh"
source "$root/scripts/lng-folder.sh"
tav_wine_prefix

# The program reads tavusr70.ini and TAVKey70.lng beside itself, so it runs from a scratch
# copy: the build's folder and the user's files stay as they are.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program" "$work/pictures"
cp "$build/bin/dialogScreenshots.exe" "$work/program/"
[ -z "$lng" ] || tav_lng_folder "$work/program" "$lng"
pictures="Z:${work//\//\\}\\pictures"
display=(xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96")
[ "${TAV_SCREENSHOTS_ON_DISPLAY:-}" != 1 ] || display=()
"${display[@]}" wine "$work/program/dialogScreenshots.exe" "$pictures"

mkdir -p "$out"
for page in database drivers; do
  convert "$work/pictures/settings-$page.bmp" "$out/settings-$page.png"
  echo "$out/settings-$page.png"
  if [ -n "$lng" ]; then
    cp "$work/pictures/settings-$page.txt" "$out/"
    echo "$out/settings-$page.txt"
  fi
done
