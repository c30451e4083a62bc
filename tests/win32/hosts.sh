#!/usr/bin/env bash
# Builds the C host cHostLink.c against the files a host developer gets - the header, an
# import library and the DLL - and runs it under Wine beside a copy of the DLL:
#   mingw  i686-w64-mingw32-gcc, linked against libTAVKey70.dll.a
#   msvc   clang for i686-pc-windows-msvc, linked by lld-link against TAVKey70.lib. Without
#          any vendor's headers or C run-time library: msvc-host/ declares the few C
#          functions the host calls, import libraries for them are made here from .def files
#          (msvcrt.dll, kernel32.dll, ntdll.dll), and the entry point is its own.
#
#   hosts.sh INCLUDE-DIR LIB-DIR DLL OUT-DIR KIND...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
include=$1 lib=$2 dll=$3 out=$4
shift 4
mkdir -p "$out"
cp "$dll" "$out/TAVKey70.dll"

for kind in "$@"; do
  case $kind in
    mingw)
      i686-w64-mingw32-gcc -std=c99 -Wall -Wextra -pedantic-errors -Werror -O1 -I "$include" \
          "$here/cHostLink.c" -o "$out/mingw_host.exe" -L "$lib" -lTAVKey70 -static
      ;;
    msvc)
      shim=$here/msvc-host
      for d in msvcrt kernel32 ntdll; do
        llvm-dlltool -m i386 -k -d "$shim/$d.def" -l "$out/$d.lib"
      done
      flags=(--target=i686-pc-windows-msvc -nostdlibinc -isystem "$shim" -O1 -Wall -Wextra -Werror)
      clang "${flags[@]}" -std=c99 -pedantic-errors -I "$include" -c "$here/cHostLink.c" -o "$out/host.obj"
      clang "${flags[@]}" -c "$shim/entry.c" -o "$out/entry.obj"
      lld-link /nologo /subsystem:console /entry:HostStart /nodefaultlib /out:"$out/msvc_host.exe" \
          "$out/host.obj" "$out/entry.obj" "$lib/TAVKey70.lib" \
          "$out/msvcrt.lib" "$out/kernel32.lib" "$out/ntdll.lib"
      ;;
    *) echo "unknown kind $kind"; exit 2 ;;
  esac
  # The host must bind TAVKey70.dll by import, not find the functions some other way.
  imports=$(i686-w64-mingw32-objdump -p "$out/${kind}_host.exe" | grep 'DLL Name')
  grep -q 'DLL Name: TAVKey70.dll' <<<"$imports" || { echo "${kind}_host.exe does not import TAVKey70.dll"; exit 1; }
  (cd "$out" && wine "./${kind}_host.exe") || { echo "${kind}_host.exe failed"; exit 1; }
done
