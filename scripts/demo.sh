#!/usr/bin/env bash
# The demo: builds TAVKey70.dll and the demo host for Windows, runs the host under Wine in a
# virtual X display with its embedded sample configuration, drives the settings dialog through
# a sample edit, saves PNG pictures of every step and prints the settings read back.
#
#   scripts/demo.sh [OUTPUT-FOLDER]      (default: build/demo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAV_BUILD_ROOT="${TAV_BUILD_ROOT:-$root/build}"
out=$(mkdir -p "${1:-$TAV_BUILD_ROOT/demo}" && cd "${1:-$TAV_BUILD_ROOT/demo}" && pwd)
# A build folder of its own, without the tests, so that it never changes the settings of the
# folders that scripts/test.sh uses.
build="$TAV_BUILD_ROOT/demo-win32"

bash "$root/scripts/setup.sh"
echo "== building the library, the demo host and tavcfg for Windows"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAV_BUILD_TESTS=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$build" --target TAVKey70 demo-host tavcfg -j "$(nproc)"

# A prefix of the demo's own: its Wine server must be started inside the virtual display,
# never by an earlier command without one (the windows could not be created then).
export WINEPREFIX="${TAV_DEMO_WINEPREFIX:-$TAV_BUILD_ROOT/wineprefix-demo}"
source "$root/scripts/wine-env.sh"
tav_wine_prefix
wineserver -w
# Wine shows the Unix root as drive Z:.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
rm -f "$out"/*.bmp "$out"/*.png "$out"/TAVKey70.cfg "$out"/demo.log

echo "== running the demo host under Wine (sample configuration in $out)"
# The host prints in the system code page (GBK); the terminal gets UTF-8.
xvfb-run -a -s "-screen 0 1024x768x24" \
  wine "$build/bin/demo-host.exe" --auto "$(winpath "$out")" 2>/dev/null \
  | iconv -f GBK -t UTF-8 | tee "$out/demo.log"

for bmp in "$out"/*.bmp; do
  [ -e "$bmp" ] || continue
  convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done

echo "== the configuration file as the dialog saved it (tavcfg show)"
wine "$build/bin/tavcfg.exe" --encoding gbk show "$(winpath "$out/TAVKey70.cfg")" 2>/dev/null \
  | iconv -f GBK -t UTF-8 | tr -d '\r'

echo "== pictures"
ls -1 "$out"/*.png 2>/dev/null || echo "(none)"
