#!/usr/bin/env bash
# Checks the built DLL: PE32 for i386, exactly the eight plain export names, no import but the
# Windows system DLLs every load may need (the C++ runtime must be linked in statically; the
# common controls and common dialogs are loaded by the first dialog call), no debug sections,
# and a debug link to the symbol file (<dll>.debug beside it unless given, CRC matching) from
# which the address of every export resolves to that export's function.
#
#   check-dll.sh DLL [SYMBOL-FILE]
set -euo pipefail
dll=$1
symbols=${2:-$dll.debug}
objdump=i686-w64-mingw32-objdump
dump=$(LC_ALL=C $objdump -p "$dll")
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

# Debug information lives only in the symbol file.
sections=$(LC_ALL=C $objdump -h "$dll" | awk '$1 ~ /^[0-9]+$/ {print $2}')
if grep -q '^\.debug' <<<"$sections"; then
  echo "$dll has debug sections: $(grep '^\.debug' <<<"$sections" | tr '\n' ' ')"; exit 1
fi
[ -f "$symbols" ] || { echo "no symbol file $symbols"; exit 1; }
debuglink=$(LC_ALL=C $objdump -s -j .gnu_debuglink "$dll" 2>/dev/null | grep '^ [0-9a-f]') \
  || { echo "$dll has no debug link"; exit 1; }
python3 - "$symbols" "$debuglink" <<'PY' || exit 1
import os, struct, sys, zlib
# Hex dump lines: address, up to four words, then the text column after two spaces. The
# section holds the file name, NUL padding to four bytes and the CRC-32 of the symbol file.
link = bytes.fromhex(''.join(''.join(line.split('  ')[0].split()[1:]) for line in sys.argv[2].splitlines()))
name = link.split(b'\0', 1)[0].decode()
crc, = struct.unpack_from('<I', link, (len(name) + 4) // 4 * 4)
want = os.path.basename(sys.argv[1])  # the debug link names the file, not its folder
actual = zlib.crc32(open(sys.argv[1], 'rb').read())
if name != want or crc != actual:
    sys.exit(f"debug link names {name!r} with CRC {crc:08x}; expected {want!r} with CRC {actual:08x}")
PY

# Every export's address, looked up in the symbol file alone, names its own function
# (the stdcall symbol, e.g. ReadDB@24).
base=$(awk '$1 == "ImageBase" {print $2}' <<<"$dump")
# Each name's line gives the index of its entry in the address table, which ld.lld starts at 1
# (its ordinal base is 0, with an empty entry 0) and GNU ld at 0.
rvas=$(awk '/^Export Address Table --/{t=1;next} t&&/Export RVA/{gsub(/[][]/," "); print $1, $(NF-2)} t&&/^$/{exit}' <<<"$dump")
while read -r index name; do
  rva=$(awk -v i="$index" '$1 == i {print $2}' <<<"$rvas")
  address=$(printf '0x%x' $((0x$base + 0x$rva)))
  found=$(i686-w64-mingw32-addr2line -f -e "$symbols" "$address" | head -1)
  [ "${found%@*}" = "$name" ] || { echo "$name at $address resolves to '$found' in $symbols"; exit 1; }
done < <(awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/^[ \t]*\[/{gsub(/[][]/," "); print $1, $NF} t&&/^$/{exit}' <<<"$dump")

echo "$dll: PE32 i386, $(stat -c %s "$dll") bytes; exports the eight names; imports only: $(echo $imports)"
echo "$symbols: debug link and CRC match; every export resolves to its function"
