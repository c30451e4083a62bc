#!/usr/bin/env bash
# Makes the SDK package with cpack, checks its file name and its layout file by file, unpacks
# it into an empty folder and builds and runs the C host from that folder alone with both
# toolchains (hosts.sh); the packaged DLL and symbol file must belong together (check-dll.sh).
#
#   package_test.sh BUILD-DIR VERSION WORK-DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 version=$2 work=$3
rm -rf "$work"
mkdir -p "$work/package" "$work/sdk"

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
zip=$work/package/TAVKey70-$version-win32.zip
[ -f "$zip" ] || { echo "no $zip; made: $(ls "$work/package")"; exit 1; }

expected="README.txt
bin/TAVKey70.dll
bin/tavcfg.exe
include/TAVKey70.h
include/TAVKey70.pas
lib/TAVKey70.def
lib/TAVKey70.lib
lib/libTAVKey70.dll.a
symbols/TAVKey70.dll.debug"
(cd "$work/sdk" && cmake -E tar xf "$zip")
actual=$(cd "$work/sdk" && find . -type f ! -path './docs/*' | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || { echo "package holds:"; echo "$actual"; echo "expected:"; echo "$expected"; exit 1; }
for doc in host-integration.md file-format.md translation.md security.md reliability.md; do
  [ -s "$work/sdk/docs/$doc" ] || { echo "docs/$doc missing from the package"; exit 1; }
done
grep -q "TAVKey70 $version" "$work/sdk/README.txt" || { echo "README.txt does not name version $version"; exit 1; }

sdk=$work/sdk
bash "$here/../../scripts/check-dll.sh" "$sdk/bin/TAVKey70.dll" "$sdk/symbols/TAVKey70.dll.debug"
bash "$here/hosts.sh" "$sdk/include" "$sdk/lib" "$sdk/bin/TAVKey70.dll" "$work/host" mingw msvc
