#!/usr/bin/env bash
# Runs every benchmark and regenerates BENCHMARKS.md: natively with Google Benchmark, and for
# the DLL with bench/win32/bench_host.exe under Wine (the dialog cases under Xvfb). Every
# figure is a ratio against a baseline measured in the same run of the same program.
#
#   scripts/bench.sh            everything, then rewrites BENCHMARKS.md
#   scripts/bench.sh --no-wine  the native benchmarks only (the Wine rows keep their figures)
#
# Release builds of their own, without sanitizers, under $TAV_BUILD_ROOT/bench-native and
# $TAV_BUILD_ROOT/bench-win32. Raw results go to $TAV_BUILD_ROOT/bench-results/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAV_BUILD_ROOT="${TAV_BUILD_ROOT:-$root/build}"
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
wine_too=1
[ "${1:-}" = "--no-wine" ] && wine_too=0
results="$TAV_BUILD_ROOT/bench-results"
mkdir -p "$results"

echo "== native benchmarks"
cmake -S "$root" -B "$TAV_BUILD_ROOT/bench-native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTAV_SANITIZE=OFF -DTAV_BENCH=ON -DTAV_BUILD_TESTS=OFF >/dev/null
cmake --build "$TAV_BUILD_ROOT/bench-native" -j "$jobs" --target cipher_bench store_bench translate_bench >/dev/null
for b in cipher_bench store_bench translate_bench; do
  "$TAV_BUILD_ROOT/bench-native/bin/$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
      --benchmark_format=json --benchmark_out="$results/$b.json" --benchmark_out_format=json >/dev/null
  echo "   $b done"
done

if [ $wine_too = 1 ]; then
  echo "== the DLL under Wine"
  cmake -S "$root" -B "$TAV_BUILD_ROOT/bench-win32" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAV_BENCH=ON \
        -DTAV_BUILD_TESTS=OFF -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
  cmake --build "$TAV_BUILD_ROOT/bench-win32" -j "$jobs" --target bench_host >/dev/null
  source "$root/scripts/wine-env.sh"
  tav_wine_prefix
  bin="$TAV_BUILD_ROOT/bench-win32/bin"
  # All runs share one X server: Wine starts its desktop process once per session, and a
  # session begun without a display (or with one that is gone) can show no window at all.
  wineserver -w || true
  # Each dialog variant runs in a process of its own: the language is read when the library
  # loads. The language file starts empty, so the first (calibration) runs record the
  # dialog's texts and every timed run applies them.
  (cd "$bin" && rm -f TAVKey70.lng && xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
      wine bench_host.exe load size cipher store &&
      rm -f TAVKey70.lng && wine bench_host.exe dialog &&
      rm -f TAVKey70.lng && wine bench_host.exe dialog-en
      status=$?; wineserver -w; exit $status') >"$results/host.tsv"
  rm -f "$bin/TAVKey70.lng" "$bin/tavusr70.ini"
  echo "   bench_host done"
fi

python3 - "$results" "$root/BENCHMARKS.md" "$wine_too" <<'PY'
import json, os, platform, subprocess, sys, datetime
results, out, wine_too = sys.argv[1], sys.argv[2], sys.argv[3] == "1"

def native(name):
    with open(os.path.join(results, name + ".json")) as f:
        data = json.load(f)
    # the median of the repetitions, in ns
    return {b["run_name"]: b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
            for b in data["benchmarks"] if b.get("aggregate_name") == "median"}, data["context"]

n = {}
for b in ("cipher_bench", "store_bench", "translate_bench"):
    figures, context = native(b)
    n.update(figures)
host_times, host_values = {}, {}
host_file = os.path.join(results, "host.tsv")
if os.path.exists(host_file):
    for line in open(host_file):
        parts = line.rstrip("\n").split("\t")
        if parts[0] == "time":
            host_times[parts[2]] = float(parts[3])
        elif parts[0] == "value":
            host_values[parts[2]] = float(parts[3])

def t(ns):
    for unit, f in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= f:
            return f"{ns / f:.3g} {unit}"
    return f"{ns:.3g} ns"

def held(ok):
    return "yes" if ok else "**no**"

def row(what, fig, base, goal=None):
    if fig is None or base is None:
        return f"| {what} | – | – | – | {goal and f'≤ {goal}x' or ''} | not measured |"
    r = fig / base
    return f"| {what} | {t(fig)} | {t(base)} | **{r:.2f}x** | {'≤ %sx' % goal if goal else '–'} | {'' if goal is None else held(r <= goal)} |"

H = host_times.get
V = host_values.get
lines = []
w = lines.append
w("# Benchmarks")
w("")
w("Every figure is a ratio against a baseline measured in the same run of the same program")
w("(natively: Google Benchmark, median of 5 repetitions; the DLL: `bench_host.exe` under Wine,")
w("median of alternating batches). Absolute times are this machine's and only frame the ratios.")
w("")
w("Regenerate with `scripts/bench.sh` (needs the packages of `scripts/setup.sh`; the dialog rows")
w("need Xvfb). Last run: " + datetime.date.today().isoformat() + ", " + platform.machine() + ", "
  + str(context.get("num_cpus", "?")) + " CPUs"
  + (", " + subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip() if wine_too else "") + ".")
w("")
w("## Goals")
w("")
w("| What | Figure | Baseline | Ratio | Goal | Held |")
w("|---|---|---|---|---|---|")
size, empty_size = V("TAVKey70.dll_FileSize"), V("bench_empty.dll_FileSize")
if size and empty_size:
    w(f"| `TAVKey70.dll` size (release build, symbols in `TAVKey70.dll.debug`) vs. an empty DLL built the same way "
      f"| {size:,.0f} bytes | {empty_size:,.0f} bytes | {size / empty_size:.1f}x | ≤ 262,144 bytes (256 KiB) | {held(size <= 262144)} |")
w(row("library load + unload, both small files present, vs. an empty DLL built the same way (Wine)",
      H("LoadFreeTAVKey70"), H("LoadFreeEmptyDll"), 1.3))
mapped, empty_mapped = V("TAVKey70.dll_MappedImagesAdded"), V("bench_empty.dll_MappedImagesAdded")
if mapped is not None and empty_mapped is not None:
    more = mapped - empty_mapped
    w(f"| module images mapped by loading the library (its own and the system DLLs that come with it) vs. by loading the empty DLL (Wine) "
      f"| {mapped / 2**20:.2f} MB | {empty_mapped / 2**20:.2f} MB | +{more / 2**20:.2f} MB | ≤ +1 MB | {held(more <= 2**20)} |")
w(row("`InitConfigFile` on an existing file vs. open + read 4096 bytes + close (DLL, Wine)",
      H("InitConfigFile"), H("OpenRead4096Close"), 1.05))
w(row("the same, natively", n.get("BM_InitConfigFile"), n.get("BM_Baseline_OpenRead4096Close"), 1.05))
for name in ("EncryptPwd", "DecryptPwd", "ComparePwd"):
    w(row(f"`{name}` of a 10-byte text vs. hex-encoding 16 bytes into a 33-byte buffer (Wine)", H(name), H("HexEncode16"), 6))
    w(row("the same, natively", n.get("BM_" + name), n.get("BM_Baseline_HexEncode16"), 6))
w(row("`ReadDB(1)` of a filled record vs. copying its 165 bytes and five `strlen` (Wine)", H("ReadDB"), H("Copy165Strlen5"), 8))
w(row("the same, natively", n.get("BM_ReadDB"), n.get("BM_Baseline_Copy165Strlen5"), 8))
w(row("settings dialog shown until idle and painted, then cancelled, vs. a plain dialog from an in-memory template with the same controls (untranslated, Wine)",
      H("SettingsDialog_CN"), H("PlainTemplateDialog_CN"), 1.1))
w(row("the same with an \"EN\" language file applied", H("SettingsDialog_EN"), H("PlainTemplateDialog_EN"), 1.2))
w(row("translating the dialog against a file that also holds 10,000 keys of 500 other sections vs. a file with only its own section (natively)",
      n.get("BM_TranslateDialog_With10000OtherKeys"), n.get("BM_Baseline_TranslateDialog_OwnSectionOnly"), 1.2))
w("")
w("The EN dialog row is measured in its own process with its own plain-dialog baseline (the")
w("language is read when the library loads), so both dialog rows compare like with like.")
dialog_mapped = V("DialogSystemDlls_MappedImagesAdded")
if dialog_mapped is not None:
    w("")
    w(f"For comparison, loading the dialog's system libraries (common controls and common dialogs, and")
    w(f"what they bring) maps {dialog_mapped / 2**20:.1f} MB; the library loads them on the first dialog call.")
w("")
w("## Loading a language file grows linearly with its size")
w("")
w("Opening a language file and making the first lookup (which reads and indexes the whole file),")
w("natively; the file holds the dialog's section plus other sections of 20 keys each.")
w("")
w("| Other keys | Time | Time per key, relative to the smallest file |")
w("|---|---|---|")
sizes = sorted((int(k.split("/")[1]), v) for k, v in n.items() if k.startswith("BM_LoadLanguageFile/"))
if sizes:
    k0, v0 = sizes[0]
    for k, v in sizes:
        w(f"| {k:,} | {t(v)} | {(v / k) / (v0 / k0):.2f}x |")
w("")
w("## Other figures")
w("")
w("| What | Time | Baseline | Ratio |")
w("|---|---|---|---|")
def plain(what, fig, base):
    if fig is None or base is None:
        w(f"| {what} | – | – | not measured |")
    else:
        w(f"| {what} | {t(fig)} | {t(base)} | **{fig / base:.2f}x** |")
plain("library load + unload with the system DLLs it imports already loaded by the host, vs. the empty DLL (Wine)",
      H("LoadFreeTAVKey70_SystemDllsResident"), H("LoadFreeEmptyDll_SystemDllsResident"))
plain("floor of `InitConfigFile`: open + `fstat` + read 4096 bytes + close vs. open + read + close (natively)",
      n.get("BM_Floor_OpenFstatRead4096Close"), n.get("BM_Baseline_OpenRead4096Close"))
plain("`InitConfigFile` vs. its floor, open + `fstat` + read + close (natively)",
      n.get("BM_InitConfigFile"), n.get("BM_Floor_OpenFstatRead4096Close"))
plain("floor of `ReadDB(1)`: `DecryptPwd` of the record's four scrambled credentials vs. copying 165 bytes and five `strlen` (Wine)",
      H("DecryptPwdFourCredentials"), H("Copy165Strlen5"))
plain("`ReadDB(1)` vs. its floor, the four `DecryptPwd` calls (Wine)", H("ReadDB"), H("DecryptPwdFourCredentials"))
plain("the same, natively", n.get("BM_ReadDB"), n.get("BM_Floor_DecryptPwdFourCredentials"))
plain("floor of library load + unload: the C++ runtime floor DLL vs. the empty DLL (Wine)", H("LoadFreeCxxFloorDll"), H("LoadFreeEmptyDll"))
plain("floor of library load + unload: the empty DLL and reading `tavusr70.ini` and `TAVKey70.lng` vs. the empty DLL (Wine)",
      H("LoadFreeEmptyDllReadTwoFiles"), H("LoadFreeEmptyDll"))
plain("`InitConfigFile` then `ReadDB(1)` vs. open + read 4096 bytes + close (Wine)", H("InitConfigFileThenReadDB"), H("OpenRead4096Close"))
plain("the same, natively", n.get("BM_InitConfigFileThenReadDB"), n.get("BM_Baseline_OpenRead4096Close"))
plain("`DecryptPwd` of the byte-wise form of an 8-byte text vs. hex-encoding 16 bytes (Wine)", H("DecryptPwd_ByteWise"), H("HexEncode16"))
plain("the same, natively", n.get("BM_DecryptPwd_ByteWise"), n.get("BM_Baseline_HexEncode16"))
w("")
w("| What | TAVKey70.dll | empty DLL | C++ runtime floor DLL | TAVKey70.dll / empty DLL |")
w("|---|---|---|---|---|")
for key, label in (("_FileSize", "file size"), ("_PrivateBytesAdded", "private memory added by loading it"),
                   ("_WorkingSetAdded", "working set added by loading it")):
    a, b, c = V("TAVKey70.dll" + key), V("bench_empty.dll" + key), V("bench_cxx_floor.dll" + key)
    if a is not None and b is not None:
        floor = f"{c / 1024:.0f} KB" if c is not None else "–"
        w(f"| {label} | {a / 1024:.0f} KB | {b / 1024:.0f} KB | {floor} | {a / b:.1f}x |")
w("")
w("The C++ runtime floor DLL (`bench/win32/cxx_floor_dll.cpp`) is otherwise empty: one export")
w("that throws and catches a `std::runtime_error`, builds a `std::string` and a `std::vector`")
w("and has a function-local static, built and linked as `TAVKey70.dll` is.")
w("")
with open(out, "w", encoding="utf-8") as f:
    f.write("\n".join(lines) + "\n")
PY
# The analysis of the goals that were missed is written by hand and kept beside the benchmarks.
cat "$root/bench/NOTES.md" >>"$root/BENCHMARKS.md"
echo "== BENCHMARKS.md written"
