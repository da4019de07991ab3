#!/usr/bin/python3
"""Times the Python Imaging Library doing what unpack and pack do with pictures.

The baseline a modder would write: slice a FLOORS file into 64 level-0 pictures
(64x64) and 64 pictures of levels 1-3 side by side (56x32), each an 8-bit
indexed PNG with the palette; and the reverse, reading the 128 pictures back
into indices. The inputs come from `vorrel_bench_folder --vorrel_fixtures=DIR`:
DIR/FLOORS, DIR/palette.rgb and DIR/folder, the folder unpack wrote, which the
reading side reads. Prints one JSON object with median wall and CPU times.
"""
import json
import os
import shutil
import statistics
import sys
import time
from pathlib import Path

from PIL import Image

SLOTS = 64
RECORD = 5440 + 64
LEVELS = ((64, 0), (32, 4096), (16, 5120), (8, 5376))


def unpack(floors_path, palette, out, durable=False):
    data = floors_path.read_bytes()
    out.mkdir()
    for slot in range(SLOTS):
        base = 64 + slot * RECORD
        level0 = Image.frombytes("P", (64, 64), data[base:base + 4096])
        level0.putpalette(palette)
        level0.save(out / f"Tex{slot}.png")
        levels = Image.new("P", (56, 32), 0)
        levels.putpalette(palette)
        x = 0
        for side, first in LEVELS[1:]:
            levels.paste(Image.frombytes("P", (side, side), data[base + first:base + first + side * side]), (x, 0))
            x += side
        levels.save(out / f"Mips{slot}.png")
        if durable:
            flush(out / f"Tex{slot}.png")
            flush(out / f"Mips{slot}.png")
    if durable:
        flush(out)


def flush(path):
    """Puts a file or a folder on disk, as unpack does with every file it writes."""
    handle = os.open(path, os.O_RDONLY)
    try:
        os.fsync(handle)
    finally:
        os.close(handle)


def read_back(folder):
    pixels = bytearray()
    for slot in range(SLOTS):
        with Image.open(folder / f"Tex{slot}.png") as level0:
            pixels += level0.tobytes()
        with Image.open(folder / f"Mips{slot}.png") as levels:
            x = 0
            for side, _ in LEVELS[1:]:
                pixels += levels.crop((x, 0, x + side, side)).tobytes()
                x += side
    return pixels


def timed(action, count, before=None):
    wall, cpu = [], []
    for _ in range(count):
        if before:
            before()
        start_wall, start_cpu = time.perf_counter_ns(), time.process_time_ns()
        action()
        cpu.append(time.process_time_ns() - start_cpu)
        wall.append(time.perf_counter_ns() - start_wall)
    return statistics.median(wall), statistics.median(cpu)


def main() -> int:
    folder = Path(sys.argv[1])
    samples = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    palette = list((folder / "palette.rgb").read_bytes())
    out = folder / "pil-unpacked"

    def clear():
        shutil.rmtree(out, ignore_errors=True)

    # A check that both sides see the same indices before anything is timed.
    data = (folder / "FLOORS").read_bytes()
    expected = b"".join(data[64 + s * RECORD:64 + s * RECORD + 5440] for s in range(SLOTS))
    if bytes(read_back(folder / "folder")) != expected:
        print("pil_folder.py: the unpacked pictures do not hold the file's indices", file=sys.stderr)
        return 1
    clear()
    unpack(folder / "FLOORS", palette, out)
    if bytes(read_back(out)) != expected:
        print("pil_folder.py: PIL's own pictures do not hold the file's indices", file=sys.stderr)
        return 1

    timed(lambda: unpack(folder / "FLOORS", palette, out), 3, clear)  # warm-up
    unpack_wall, unpack_cpu = timed(lambda: unpack(folder / "FLOORS", palette, out), samples, clear)
    synced_wall, synced_cpu = timed(lambda: unpack(folder / "FLOORS", palette, out, durable=True), samples, clear)
    read_wall, read_cpu = timed(lambda: read_back(folder / "folder"), samples)
    clear()
    print(json.dumps({
        "write_median_ns": unpack_wall,
        "write_cpu_median_ns": unpack_cpu,
        "write_synced_median_ns": synced_wall,
        "write_synced_cpu_median_ns": synced_cpu,
        "read_median_ns": read_wall,
        "read_cpu_median_ns": read_cpu,
        "pil_version": Image.__version__,
    }))
    return 0


if __name__ == "__main__":
    sys.exit(main())
