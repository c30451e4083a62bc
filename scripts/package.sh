#!/usr/bin/env bash
# Makes the SDK package for host developers and installers: a release build for Windows
# without the tests, then cpack. Prints the path of build/package/TAVKey70-<version>-win32.zip.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAV_BUILD_ROOT="${TAV_BUILD_ROOT:-$root/build}"
build="$TAV_BUILD_ROOT/package-win32"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAV_BUILD_TESTS=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$build" -j "$(nproc)"
bash "$root/scripts/check-dll.sh" "$build/bin/TAVKey70.dll"
cpack --config "$build/CPackConfig.cmake" -B "$TAV_BUILD_ROOT/package" >/dev/null
ls "$TAV_BUILD_ROOT"/package/TAVKey70-*-win32.zip
