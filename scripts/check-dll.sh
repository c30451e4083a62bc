#!/usr/bin/env bash
# Checks the built DLL: PE32 for i386, exactly the eight plain export names, and no import
# but the Windows system DLLs every load may need (the C++ runtime must be linked in
# statically; the common controls and common dialogs are loaded by the first dialog call).
set -euo pipefail
dll=$1
dump=$(LC_ALL=C i686-w64-mingw32-objdump -p "$dll")
grep -q 'file format pei-i386' <<<"$dump" || { echo "$dll: not PE32 i386"; exit 1; }
imports=$(grep 'DLL Name' <<<"$dump" | awk '{print $3}' | sort -u)
for d in $imports; do
  case "${d,,}" in
    kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|msvcrt.dll) ;;
    comctl32.dll|comdlg32.dll) echo "$dll imports $d, which only the dialog needs: load it then"; exit 1 ;;
    *) echo "$dll imports $d, which is not one of the Windows system DLLs expected"; exit 1 ;;
  esac
done
names=$(awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/^[ \t]*\[/{print $NF} t&&/^$/{exit}' <<<"$dump" | sort | tr '\n' ' ')
want="ComparePwd DecryptPwd EncryptPwd InitConfigFile ReadDB ReadDriver ShowConfigProperties ShowDriverProperties "
[ "$names" = "$want" ] || { echo "$dll exports: $names"; echo "expected: $want"; exit 1; }
echo "$dll: PE32 i386; exports the eight names; imports only: $(echo $imports)"
