#!/usr/bin/env bash
# Runs every test: installs what is missing, builds natively (unit tests under ASan and
# UBSan) and for 32-bit Windows (tests under Wine, windows under Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAV_BUILD_ROOT="${TAV_BUILD_ROOT:-$root/build}"
jobs=$(nproc)

bash "$root/scripts/setup.sh"

echo "== native build and unit tests"
cmake -S "$root" -B "$TAV_BUILD_ROOT/native" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$TAV_BUILD_ROOT/native" -j "$jobs"
# The native suites run shuffled; one seed orders them all. A failing order comes back with
# TAV_TEST_SEED=N (1..99999).
seed=${TAV_TEST_SEED:-$((RANDOM % 99999 + 1))}
echo "native test order: seed $seed (replay with TAV_TEST_SEED=$seed)"
GTEST_RANDOM_SEED=$seed ctest --test-dir "$TAV_BUILD_ROOT/native" --output-on-failure -j "$jobs"
bash "$root/scripts/fuzz.sh" short  # every fuzz target for 20 s, seed and regression inputs first

echo "== Windows build and tests under Wine"
cmake -S "$root" -B "$TAV_BUILD_ROOT/win32" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$TAV_BUILD_ROOT/win32" -j "$jobs"
bash "$root/scripts/check-dll.sh" "$TAV_BUILD_ROOT/win32/bin/TAVKey70.dll"

source "$root/scripts/wine-env.sh"
tav_wine_prefix
xvfb-run -a -s "-screen 0 1024x768x24" \
  ctest --test-dir "$TAV_BUILD_ROOT/win32" --output-on-failure -j 4

bash "$root/scripts/test-unprivileged.sh" "$TAV_BUILD_ROOT"
