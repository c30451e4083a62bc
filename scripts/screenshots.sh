#!/usr/bin/env bash
# Pictures of both pages of the settings dialog, as Wine shows them under Xvfb with a font
# that has Chinese glyphs: docs/images/settings-database.png and settings-drivers.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAV_BUILD_ROOT="${TAV_BUILD_ROOT:-$root/build}"
build="${TAV_WIN32_BUILD:-$TAV_BUILD_ROOT/win32}"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
fi
cmake --build "$build" --target dialogScreenshots

source "$root/scripts/wine-env.sh"
tav_wine_prefix

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  wine "$build/bin/dialogScreenshots.exe" "Z:${work//\//\\}"

mkdir -p "$root/docs/images"
for page in database drivers; do
  convert "$work/settings-$page.bmp" "$root/docs/images/settings-$page.png"
  echo "docs/images/settings-$page.png"
done
