#!/usr/bin/env python3
"""Prints the benchmark table: each figure beside its baseline, the ratio and the goal.

Inputs are the JSON files that scripts/bench.sh collects: Google Benchmark
output (median aggregates of repeated, interleaved runs), the PIL timing and
the start-up measurement. Missing inputs give rows marked "not measured".
"""
import argparse
import json
import sys
from pathlib import Path

# Which clock a row is judged by. CPU time of the benchmark process (all its
# threads) is the work's own cost and holds steady while other jobs share the
# cores; wall time is used where waiting is part of the work (the flushed
# writes, start-up).
CPU = "cpu_time"
WALL = "real_time"


def load_medians(paths):
    medians = {}
    for path in paths:
        if not path or not Path(path).exists():
            continue
        for bench in json.loads(Path(path).read_text())["benchmarks"]:
            if bench.get("aggregate_name") != "median":
                continue
            name = bench["run_name"].removesuffix("/real_time").removesuffix("/process_time")
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[bench["time_unit"]]
            medians[name] = {CPU: bench[CPU] * scale, WALL: bench[WALL] * scale}
    return medians


def walk_frames(path):
    """The median of the frames counted by BM_FloorViewWalkFrames, or None."""
    if not path or not Path(path).exists():
        return None
    for bench in json.loads(Path(path).read_text())["benchmarks"]:
        if bench["run_name"].startswith("BM_FloorViewWalkFrames") and bench.get("aggregate_name") == "median":
            return bench.get("frames")
    return None


def fmt_time(seconds):
    if seconds is None:
        return "—"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.3f} ms"
    return f"{seconds * 1e6:.1f} µs"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--core", nargs="*", default=[], help="the core benchmarks' JSON files")
    parser.add_argument("--window")
    parser.add_argument("--pil")
    parser.add_argument("--startup")
    parser.add_argument("--folder", help="vorrel_bench_folder output (unpack, pack)")
    parser.add_argument("--pil-folder", help="bench/pil_folder.py output")
    parser.add_argument("--tool", help="bench/tool_processes.py output (diff, textconv, merge, info)")
    parser.add_argument("--markdown", action="store_true", help="print a Markdown table")
    args = parser.parse_args()

    medians = load_medians([*args.core, args.window, args.folder])
    pil = json.loads(Path(args.pil).read_text()) if args.pil and Path(args.pil).exists() else None
    startup = json.loads(Path(args.startup).read_text()) if args.startup and Path(args.startup).exists() else None

    rows = []  # work, figure, baseline, ratio text, goal text, verdict, clock

    def get(name, clock):
        entry = medians.get(name)
        return entry[clock] if entry else None

    def ratio_row(work, name, base_name, limit, clock, base_label=None, base_value=None):
        figure = get(name, clock)
        base = base_value if base_value is not None else get(base_name, clock)
        if figure is None or base is None:
            rows.append((work, fmt_time(figure), fmt_time(base), "—", f"≤ {limit}×", "not measured", clock))
            return
        ratio = figure / base
        label = base_label or base_name
        rows.append((work, fmt_time(figure), f"{fmt_time(base)} ({label})", f"{ratio:.2f}×",
                     f"≤ {limit}×", "PASS" if ratio <= limit else "MISS", clock))

    def info_row(work, name, base_name, clock, base_label):
        figure = get(name, clock)
        base = get(base_name, clock)
        if figure is None or base is None:
            rows.append((work, fmt_time(figure), fmt_time(base), "—", "(for information)", "not measured", clock))
            return
        rows.append((work, fmt_time(figure), f"{fmt_time(base)} ({base_label})", f"{figure / base:.2f}×",
                     "(for information)", "—", clock))

    def speedup_row(work, name, base_name, at_least, clock):
        figure = get(name, clock)
        base = get(base_name, clock)
        if figure is None or base is None:
            rows.append((work, fmt_time(figure), fmt_time(base), "—", f"≥ {at_least}× faster", "not measured", clock))
            return
        speedup = base / figure
        rows.append((work, fmt_time(figure), f"{fmt_time(base)} ({base_name})", f"{speedup:.2f}× faster",
                     f"≥ {at_least}× faster", "PASS" if speedup >= at_least else "MISS", clock))

    def limit_row(work, name, limit_seconds, clock):
        figure = get(name, clock)
        if figure is None:
            rows.append((work, "—", "—", "—", f"< {fmt_time(limit_seconds)}", "not measured", clock))
            return
        frame = 1 / 60
        rows.append((work, fmt_time(figure), f"{fmt_time(frame)} (one frame)", f"{figure / frame:.3f} frame",
                     f"< {fmt_time(limit_seconds)}", "PASS" if figure < limit_seconds else "MISS", clock))

    # The file rows are judged against the guaranteed work done by hand; the raw
    # operation without the guarantees stays beside them for information.
    ratio_row("ReadFloors, 352320 bytes, page cache warm", "BM_ReadFloors", "BM_ReadAndTwoCopies", 1.2, CPU,
              base_label="read + staging copy + loaded copy")
    info_row("  same against a plain read", "BM_ReadFloors", "BM_PlainRead", CPU, "plain open + read")
    ratio_row("WriteFloors to a new file, fdatasync", "BM_WriteFloorsNewFile", "BM_HandSafeWriteNewFile", 1.2, WALL,
              base_label="temporary file + fdatasync + rename")
    info_row("  same against a plain write", "BM_WriteFloorsNewFile", "BM_PlainWriteNewFile", WALL,
             "plain O_EXCL write + fdatasync")
    ratio_row("WriteFloors over an existing file", "BM_WriteFloorsReplace", "BM_HandSafeWriteReplace", 1.2, WALL,
              base_label="temporary file + fdatasync + rename")
    info_row("  same against a plain rewrite", "BM_WriteFloorsReplace", "BM_PlainRewrite", WALL,
             "plain O_TRUNC rewrite + fdatasync")
    speedup_row("FindClosestColor, 4096 queries", "BM_FindClosestColor4096", "BM_ScalarFindClosestColor4096", 4.0, CPU)

    quantize = get("BM_ImportQuantize", CPU)
    if pil is None or quantize is None:
        rows.append(("picture import 64×64, decoding excluded", fmt_time(quantize), "—", "—",
                     "faster than PIL", "not measured", CPU))
    else:
        fresh = pil["fresh_palette_median_ns"] * 1e-9
        reused = pil["reused_palette_median_ns"] * 1e-9
        rows.append(("picture import 64×64, decoding excluded", fmt_time(quantize),
                     f"{fmt_time(fresh)} (PIL quantize, new palette object)", f"{quantize / fresh:.3f}×",
                     "< 1×", "PASS" if quantize < fresh else "MISS", CPU))
        rows.append(("  same, PIL's cache kept on its palette object", fmt_time(quantize),
                     f"{fmt_time(reused)} (PIL quantize, palette reused)", f"{quantize / reused:.1f}×",
                     "(for information)", "—", CPU))

    limit_row("mip rebuild of one slot", "BM_RebuildMipLevels", 0.2e-3, CPU)
    ratio_row("atlas drawing 512×512", "BM_DrawAtlas", "BM_MemcpyAtlasBytes", 8.0, CPU,
              base_label="memcpy 786432 bytes")
    for width, height in ((640, 400), (1920, 1080)):
        ratio_row(f"Floor View frame {width}×{height}", f"BM_FloorViewFrame/{width}/{height}",
                  f"BM_FillFrame/{width}/{height}", 4.0, CPU, base_label="filling it with one colour")

    if args.folder:
        pil_folder = json.loads(Path(args.pil_folder).read_text()) if args.pil_folder and Path(
            args.pil_folder).exists() else None

        def pil_row(work, name, key, label, goal=True):
            figure = get(name, CPU)
            if figure is None or pil_folder is None or key not in pil_folder:
                if goal:
                    rows.append((work, fmt_time(figure), "—", "—", "< 1×", "not measured", CPU))
                return
            base = pil_folder[key] * 1e-9
            if not goal:
                rows.append((work, fmt_time(figure), f"{fmt_time(base)} ({label})", f"{figure / base:.2f}×",
                             "(for information)", "—", CPU))
                return
            rows.append((work, fmt_time(figure), f"{fmt_time(base)} ({label})", f"{figure / base:.2f}×", "< 1×",
                         "PASS" if figure < base else "MISS", CPU))

        # unpack flushes every file and the folder before the rename, as its
        # promise needs; the judged baseline does the same work.
        pil_row("unpack of a whole file (128 indexed PNGs, flushed)", "BM_Unpack", "write_synced_cpu_median_ns",
                "PIL writing and fsyncing the same pictures")
        pil_row("  same against PIL writing without flushing", "BM_Unpack", "write_cpu_median_ns",
                "PIL writing the same pictures", goal=False)
        pil_row("pack of a whole folder", "BM_Pack", "read_cpu_median_ns", "PIL reading the same pictures")

    # One call of the version-control commands against one of info, by the
    # CPU time of the whole process: git runs textconv once per revision.
    tool = json.loads(Path(args.tool).read_text())["median_s"] if args.tool and Path(args.tool).exists() else {}
    for work, name in (("vorrel-floors diff of two files", "diff"), ("vorrel-floors textconv", "textconv"),
                       ("vorrel-floors merge of three files", "merge")):
        figure, base = tool.get(name), tool.get("info")
        if figure is None or base is None:
            rows.append((work, "—", "—", "—", "≤ 1.3×", "not measured", "process CPU"))
            continue
        rows.append((work, fmt_time(figure), f"{fmt_time(base)} (vorrel-floors info, same file)",
                     f"{figure / base:.2f}×", "≤ 1.3×", "PASS" if figure / base <= 1.3 else "MISS", "process CPU"))

    limit_row("remap of all 64 slots, four levels each", "BM_RemapAllSlots", 1e-3, CPU)

    painting = {"BM_CommandPencilMove8x": "Pencil move at 8×, atlas, preview and all three tool windows following",
                "BM_CommandFillWholeLevel": "Fill of a whole 64×64 level, all three tool windows open"}
    commands = sorted(n for n in medians if n.startswith("BM_Command"))
    for name in commands:
        label = painting.get(name) or name.removeprefix("BM_Command").replace("WithToolWindows",
                                                                           ", all three tool windows open")
        limit_row("window: " + label, name, 2e-3, CPU)
    if not commands:
        rows.append(("window commands", "—", "—", "—", "< 2 ms each", "not measured", CPU))

    # Walking in the Floor View: frames drawn in 5 s against the display's 60 a second.
    frames = walk_frames(args.window)
    if frames is None:
        rows.append(("Floor View walk, frames drawn in 5 s", "—", "—", "—", "≥ 300", "not measured", WALL))
    else:
        rows.append(("Floor View walk, frames drawn in 5 s", f"{frames:.0f}", "300 (60 a second)",
                     f"{frames / 300:.2f}×", "≥ 300", "PASS" if frames >= 300 else "MISS", WALL))

    if startup is None:
        rows.append(("start-up to first paint", "—", "—", "—", "≤ 1.15× time, ≤ 1.2× memory", "not measured", WALL))
    else:
        editor, bare = startup["editor"], startup["bare_main"]
        t_ratio = editor["median_s"] / bare["median_s"]
        m_ratio = editor["peak_rss_kib"] / bare["peak_rss_kib"]
        bare_label = "bare main window, menu bar and label"
        rows.append(("start-up: process start to first paint", fmt_time(editor["median_s"]),
                     f"{fmt_time(bare['median_s'])} ({bare_label})", f"{t_ratio:.3f}×", "≤ 1.15×",
                     "PASS" if t_ratio <= 1.15 else "MISS", WALL))
        rows.append(("start-up: peak resident memory", f"{editor['peak_rss_kib'] / 1024:.1f} MiB",
                     f"{bare['peak_rss_kib'] / 1024:.1f} MiB ({bare_label})", f"{m_ratio:.2f}×", "≤ 1.2×",
                     "PASS" if m_ratio <= 1.2 else "MISS", "peak RSS"))
        empty = startup.get("empty")
        if empty:
            rows.append(("  same time against an empty window", fmt_time(editor["median_s"]),
                         f"{fmt_time(empty['median_s'])} (empty QWidget)",
                         f"{editor['median_s'] / empty['median_s']:.2f}×", "(for information)", "—", WALL))
            rows.append(("  same memory against an empty window", f"{editor['peak_rss_kib'] / 1024:.1f} MiB",
                         f"{empty['peak_rss_kib'] / 1024:.1f} MiB (empty QWidget)",
                         f"{editor['peak_rss_kib'] / empty['peak_rss_kib']:.2f}×", "(for information)", "—",
                         "peak RSS"))

    headers = ("Work", "Median", "Baseline (median, same run)", "Ratio", "Goal", "Result", "Clock")
    clock_names = {CPU: "CPU", WALL: "wall"}
    rows = [r[:6] + (clock_names.get(r[6], r[6]),) for r in rows]
    if args.markdown:
        print("| " + " | ".join(headers) + " |")
        print("|" + "---|" * len(headers))
        for row in rows:
            print("| " + " | ".join(row) + " |")
    else:
        widths = [max(len(h), *(len(r[i]) for r in rows)) for i, h in enumerate(headers)]
        line = "  ".join(h.ljust(w) for h, w in zip(headers, widths))
        print(line)
        print("-" * len(line))
        for row in rows:
            print("  ".join(c.ljust(w) for c, w in zip(row, widths)))
    misses = sum(1 for r in rows if r[5] == "MISS")
    unmeasured = sum(1 for r in rows if r[5] == "not measured")
    if not args.markdown:
        print("\nMedians. CPU: CPU time of the benchmark process, all threads; wall: elapsed time;"
              " ratios are figure / baseline, both from this run.")
        print(f"{misses} goal(s) missed." if misses else "Every measured goal holds.")
    # A missing figure means a benchmark did not run: that is a failure of the
    # suite, unlike a missed goal, which is a finding.
    if unmeasured:
        print(f"{unmeasured} row(s) not measured.", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
