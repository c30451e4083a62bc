#!/usr/bin/env bash
# Link launcher of TAVKey70.dll: links with ld.lld exactly what a GCC driver would link with
# GNU ld.
#
#   lld-link.sh DRIVER COMPILER ARGS...
#
# CMake runs it with the link command (COMPILER ARGS...). DRIVER, a g++ of the same GCC, takes
# the place of COMPILER and is asked with -### for the linker command line it would run (its
# start files, runtime libraries and their order); that line then runs with ld.lld instead of
# GNU ld, without the options of the LTO plugin, which ld.lld does not take.
#
# Why ld.lld: GCC gives each function's unwind entry a section of its own, tied to the
# function's section. GNU ld's PE link script keeps every unwind section, and with it every
# function of every member of the C++ runtime that the DLL pulls in; ld.lld drops an unwind
# entry together with its function.
set -euo pipefail
driver=$1
shift 2

ld_line=$("$driver" "$@" -### 2>&1 | grep -E '/(collect2|ld)(\.exe)?"? ') \
  || { echo "lld-link.sh: $driver printed no linker command" >&2; exit 1; }
eval "ld_args=($ld_line)"
args=()
map=
for ((i = 1; i < ${#ld_args[@]}; i++)); do
  a=${ld_args[i]}
  case "$a" in
    -plugin) i=$((i + 1)) ;;
    -plugin-opt=*) ;;
    -Map) map=${ld_args[i + 1]}; args+=("$a") ;;
    *) args+=("$a") ;;
  esac
done
ld.lld "${args[@]}"

# The unwinder reads the unwind entries from crtbegin.o's up to the terminator that crtend.o
# puts last; an entry placed after it could never be found, and an exception passing through
# its function would end the host program.
if [ -n "$map" ]; then
  last=$(grep ':(\.eh_frame' "$map" | tail -1)
  case "$last" in
    */crtend.o:*) ;;
    *) echo "lld-link.sh: the last unwind entry in $map is not crtend.o's: $last" >&2; exit 1 ;;
  esac
fi
