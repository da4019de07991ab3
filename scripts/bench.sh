#!/usr/bin/env bash
# Builds the benchmarks in Release, runs them, and prints each figure beside the
# baseline measured in the same run, with the ratio and the goal.
#
#   bash scripts/bench.sh            full run (a few minutes): medians of repeated,
#                                    interleaved runs; results in build-release/bench-results/
#   bash scripts/bench.sh --smoke    seconds: proves that everything still builds and
#                                    starts, using the existing build tree ($BUILD_DIR,
#                                    default build/); its figures mean nothing
#
# Environment: BENCH_REPETITIONS (default 15), FILE_REPETITIONS (default 100, the file reads
# and writes, whose figures the disk makes noisy), STARTUP_RUNS (default 21).
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=0
if [ "${1:-}" = "--smoke" ]; then
  smoke=1
fi

targets=(vorrel_bench_core vorrel_bench_window vorrel_bench_folder vorrel_bench_large_picture vorrel_bare_main_window vorrel_bare_window vorrel_startup_probe
         vorrel-floor-editor vorrel-floors)
if [ $smoke -eq 1 ]; then
  build_dir=${BUILD_DIR:-build}
  [ -f "$build_dir/CMakeCache.txt" ] || cmake --preset default -B "$build_dir" >/dev/null
  repetitions=2                  # the least that gives a median
  file_repetitions=2
  min_time=0.001
  startup_runs=1
  pil_samples=40
  folder_samples=1
  large_side=256                 # the full 16384 takes a GiB and seconds
  tool_samples=2
else
  bash scripts/install-deps.sh
  build_dir=build-release
  cmake --preset release >/dev/null
  repetitions=${BENCH_REPETITIONS:-15}
  file_repetitions=${FILE_REPETITIONS:-100}
  min_time=0.1
  startup_runs=${STARTUP_RUNS:-21}
  pil_samples=2000
  folder_samples=21
  large_side=16384
  tool_samples=41
fi
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}"

results=$build_dir/bench-results
rm -rf "$results"
mkdir -p "$results"
python=/usr/bin/python3          # Debian's python3-pil belongs to the system interpreter
[ -x "$python" ] || python=python3

# Repetitions of all benchmarks are interleaved at random, so that a change in the
# machine's load falls on figures and baselines alike; the table uses medians.
gbench=(--benchmark_min_time="$min_time" --benchmark_enable_random_interleaving=true
        --benchmark_report_aggregates_only=true --benchmark_out_format=json)
# The file reads and writes run apart from the rest, with their baselines, and more often.
file_rows='BM_(ReadFloors|PlainRead|ReadAndTwoCopies|WriteFloors|PlainWrite|PlainRewrite|HandSafeWrite)'

export QT_QPA_PLATFORM=offscreen

# Runs a benchmark program with its console output in a log, shown if it fails.
run_logged() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "failed: $*" >&2
    exit 1
  fi
}

echo "== core benchmarks"
run_logged "$results/fixtures.log" "$build_dir/bench/vorrel_bench_core" --vorrel_fixtures="$results/pil-inputs"
run_logged "$results/files.log" "$build_dir/bench/vorrel_bench_core" "${gbench[@]}" \
  --benchmark_repetitions="$file_repetitions" --benchmark_filter="$file_rows" --benchmark_out="$results/files.json"
run_logged "$results/core.log" "$build_dir/bench/vorrel_bench_core" "${gbench[@]}" \
  --benchmark_repetitions="$repetitions" --benchmark_filter="-$file_rows" --benchmark_out="$results/core.json"

echo "== window commands (offscreen, scripted dialogs)"
run_logged "$results/window.log" "$build_dir/bench/vorrel_bench_window" "${gbench[@]}" \
  --benchmark_repetitions="$repetitions" --benchmark_out="$results/window.json"

echo "== folder form (unpack, pack)"
run_logged "$results/folder-fixtures.log" "$build_dir/bench/vorrel_bench_folder" --vorrel_fixtures="$results/folder-inputs"
run_logged "$results/folder.log" "$build_dir/bench/vorrel_bench_folder" --vorrel_workdir="$results/folder-inputs" \
  "${gbench[@]}" --benchmark_repetitions="$repetitions" --benchmark_out="$results/folder.json"

echo "== peak memory of importing the largest accepted picture"
run_logged "$results/large-picture.log" sh -c \
  '"$1" --side "$2" >"$3"' _ "$build_dir/bench/vorrel_bench_large_picture" "$large_side" "$results/large-picture.json"

echo "== vorrel-floors: diff, textconv and merge beside info (process time of each call)"
run_logged "$results/tool.log" sh -c '"$1" bench/tool_processes.py "$2" "$3" "$4" >"$5"' _ \
  "$python" "$build_dir/cli/vorrel-floors" "$results/tool-inputs" "$tool_samples" "$results/tool.json"

echo "== Python Imaging Library baselines"
"$python" bench/pil_quantize.py "$results/pil-inputs" "$pil_samples" >"$results/pil.json"
"$python" bench/pil_folder.py "$results/folder-inputs" "$folder_samples" >"$results/pil-folder.json"

echo "== start-up (xcb on a private Xvfb)"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build_dir/bench/vorrel_startup_probe" "$startup_runs" \
  editor="$PWD/$build_dir/app/vorrel-floor-editor" bare_main="$PWD/$build_dir/bench/vorrel_bare_main_window" \
  empty="$PWD/$build_dir/bench/vorrel_bare_window" \
  >"$results/startup.json" 2>"$results/startup.log" || { cat "$results/startup.log" >&2; exit 1; }

echo
report=(python3 bench/report.py --core "$results/core.json" "$results/files.json" --window "$results/window.json"
        --pil "$results/pil.json" --startup "$results/startup.json"
        --folder "$results/folder.json" --pil-folder "$results/pil-folder.json" --tool "$results/tool.json")
"${report[@]}" | tee "$results/table.txt"
"${report[@]}" --markdown >"$results/table.md"
echo
echo "Import and pack of the largest accepted picture (medians: 64 × 64 of 201 runs, the large import of 5, --fit and libpng of 3,"
echo "the hostile-folder pack of 3, the oversized manifest of 5, the 16-bit hostile picture's --fit and libpng of 3, its interlaced form once,"
echo "vorrel-floors packing the warnings folder and the run-length BMP's of 3 each;"
echo "the whole-picture decodes import did before run once), all in the same run:"
python3 - "$results/large-picture.json" <<'PY' | tee -a "$results/table.txt"
import json, sys
rows = json.load(open(sys.argv[1]))["large_picture_import"]
for row in rows:
    print(f"  {row['name']:<44} peak {row['peak_rss_mb']:8.1f} MiB   {row['import_seconds'] * 1000:10.3f} ms")

def find(side_small, read):
    for row in rows:
        if (row["width"] == 64) == side_small and row["read"] == read and "JPEG" not in row["name"]:
            return row
    return None

def goal(what, value, limit, text):
    op, bound = limit.split()
    met = value <= float(bound) if op == "<=" else value < float(bound)
    print(f"  {what:<58} {text.format(value):>14}   goal {limit:<8} {'PASS' if met else 'MISS'}")

plain, whole = find(False, "plain"), find(False, "whole-plain")
fit, alone = find(False, "fit"), find(False, "libpng")
small, small_before = find(True, "plain"), find(True, "whole-plain")
mb = lambda row: row["peak_rss_mb"] * 1024 * 1024 / 1e6
print()
goal("large PNG, import time / whole decode's", plain["import_seconds"] / whole["import_seconds"], "<= 0.02", "{:.4f}")
goal("large PNG, import peak (MB)", mb(plain), "< 40", "{:.1f}")
goal("large PNG, --fit time / libpng decoding it alone", fit["import_seconds"] / alone["import_seconds"], "<= 1.2", "{:.3f}")
goal("large PNG, --fit peak (MB)", mb(fit), "< 64", "{:.1f}")
goal("64 x 64 PNG, import time / whole decode's", small["import_seconds"] / small_before["import_seconds"], "<= 1.0", "{:.3f}")
# The manifest's folder keeps its 64 x 64 pictures: it is found as a small one.
hostile, packfit, manifest = find(False, "pack"), find(False, "pack-fit"), find(True, "pack-refused")
goal("pack, 128 hostile pictures: time (s)", hostile["import_seconds"], "< 10", "{:.2f}")
goal("pack, 128 hostile pictures: peak (MB)", mb(hostile), "< 64", "{:.1f}")
goal("pack --fit, large Tex0.png: time / libpng decoding it alone", packfit["import_seconds"] / alone["import_seconds"], "<= 1.2", "{:.3f}")
goal("pack --fit, large Tex0.png: peak (MB)", mb(packfit), "< 64", "{:.1f}")
goal("pack, floors.json of 3 GB refused: peak (MB)", mb(manifest), "< 64", "{:.1f}")
named = lambda start, end="": next(r for r in rows if r["name"].startswith(start) and r["name"].endswith(end))
wide_alone = named("hostile", "libpng decode alone")
wide_fit, wide_packfit = named("hostile", "--fit import"), named("pack --fit, Tex0.png hostile", "16-bit PNG")
goal("16-bit hostile PNG, --fit time / libpng decoding it alone", wide_fit["import_seconds"] / wide_alone["import_seconds"], "<= 1.2", "{:.3f}")
goal("pack --fit, 16-bit hostile Tex0.png: time / libpng alone", wide_packfit["import_seconds"] / wide_alone["import_seconds"], "<= 1.2", "{:.3f}")
goal("pack --fit, 16-bit hostile Tex0.png: peak (MB)", mb(wide_packfit), "< 64", "{:.1f}")
goal("pack, interlaced 16-bit hostile Tex0.png: peak (MB)", mb(named("pack, Tex0.png hostile", "interlaced")), "< 64", "{:.1f}")
goal("pack --fit, interlaced 16-bit hostile Tex0.png: peak (MB)", mb(named("pack --fit, Tex0.png hostile", "interlaced")), "< 64", "{:.1f}")
warned, run_length = named("vorrel-floors pack, Tex0-3.png"), named("vorrel-floors pack, Tex5.png")
goal("vorrel-floors pack, 4 links to 2,000,000 codec warnings: time (s)", warned["import_seconds"], "< 10", "{:.2f}")
goal("vorrel-floors pack, 4 links to 2,000,000 codec warnings: peak (MB)", mb(warned), "< 64", "{:.1f}")
goal("vorrel-floors pack, Tex5.png the run-length BMP: peak (MB)", mb(run_length), "< 64", "{:.1f}")
PY
echo
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Results: $results/"
