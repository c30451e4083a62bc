#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang and runs them, all at once.
#
#   scripts/fuzz.sh short            every target for 20 s (part of scripts/test.sh)
#   scripts/fuzz.sh long [SECONDS]   every target for SECONDS (default 600), on demand
#   scripts/fuzz.sh MODE [S] NAME... only the named targets (cipher_fuzz, store_fuzz, ...)
#
# Each target starts from its seed corpus in fuzz/corpus/<target> (which holds the
# regression inputs of every fault found so far, so those run first, every time) and grows a
# working corpus under the build folder; the repository's corpus is never written. A crash,
# a broken promise or a leak stops the run and leaves the input under
# $TAV_BUILD_ROOT/fuzz-artifacts/<target>/; the script then fails. A one-line summary per
# target (runs, coverage, result) goes to $TAV_BUILD_ROOT/fuzz-logs/summary.txt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_root="${TAV_BUILD_ROOT:-$root/build}"
build="$build_root/fuzz"

mode="${1:-short}"
shift || true
case "$mode" in
  short) seconds=20 ;;
  long) seconds=600
        if [[ "${1:-}" =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi ;;
  *) echo "usage: $0 short|long [SECONDS] [TARGET...]" >&2; exit 2 ;;
esac

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$root"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

echo "== fuzzing (${mode}, ${seconds} s per target): ${targets[*]}"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTAV_FUZZ=ON -DTAV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "$(nproc)" >/dev/null

logs="$build_root/fuzz-logs"
mkdir -p "$logs"
# The store target writes its configuration files here; a RAM disk keeps it fast.
scratch_tmp=$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )/tav-fuzz-$$
mkdir -p "$scratch_tmp"
trap 'rm -rf "$scratch_tmp"' EXIT

pids=()
for t in "${targets[@]}"; do
  work="$build_root/fuzz-corpus/$t"
  artifacts="$build_root/fuzz-artifacts/$t"
  mkdir -p "$work" "$artifacts"
  # Language files are longer than configuration files: let their inputs grow further.
  extra=()
  case "$t" in translate_fuzz) extra=(-max_len=65536) ;; esac
  TMPDIR="$scratch_tmp" ASAN_OPTIONS=detect_leaks=1 \
    "$build/bin/$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 "${extra[@]}" \
      -artifact_prefix="$artifacts/" "$work" "$root/fuzz/corpus/$t" >"$logs/$t.log" 2>&1 &
  pids+=($!)
done

status=0
: >"$logs/summary.txt"
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then result="held"; else result="FAILED"; status=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$t.log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -o 'cov: [0-9]*' "$logs/$t.log" | tail -1 | grep -o '[0-9]*' || echo "?")
  line="$t: ${seconds} s, ${runs} runs, coverage ${cov} edges: ${result}"
  echo "$line" | tee -a "$logs/summary.txt"
  if [ "$result" = FAILED ]; then
    grep -E 'ERROR|promise broken|SUMMARY|Test unit written' "$logs/$t.log" | head -20 || true
    echo "   full log: $logs/$t.log"
  fi
done
exit $status
