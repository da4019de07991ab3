#!/usr/bin/python3
"""Times the Python Imaging Library's quantisation of the benchmark picture.

The baseline for picture import: the same 64x64 picture reduced to the same
palette without dithering by Image.quantize. The picture and palette come from
`vorrel_bench_core --vorrel_fixtures=DIR`. Prints one JSON object.
"""
import json
import statistics
import sys
import time
from pathlib import Path

from PIL import Image


def main() -> int:
    folder = Path(sys.argv[1])
    samples = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    # Decoding is excluded on both sides: the picture is loaded once, up front.
    picture = Image.open(folder / "picture.png").convert("RGB")
    picture.load()
    palette_bytes = list((folder / "palette.rgb").read_bytes())
    dither = Image.Dither.NONE if hasattr(Image, "Dither") else Image.NONE

    def make_palette():
        palette = Image.new("P", (1, 1))
        palette.putpalette(palette_bytes)
        return palette

    # PIL keeps a nearest-colour cache on the palette object it is given, so
    # quantising again with the same palette object is a table look-up. Both
    # are timed: "fresh" makes a new palette object (outside the timing) for
    # every call, as one import of one picture does; "reused" keeps one.
    def timed(get_palette, count):
        times = []
        for _ in range(count):
            palette = get_palette()
            start = time.perf_counter_ns()
            picture.quantize(palette=palette, dither=dither)
            times.append(time.perf_counter_ns() - start)
        return statistics.median(times)

    kept = make_palette()
    timed(lambda: kept, 50)  # warm-up
    fresh_ns = timed(make_palette, max(30, samples // 20))
    reused_ns = timed(lambda: kept, samples)

    # How often PIL picks the same index as the editor (PIL's nearest-colour
    # search works on a coarser colour cache, so a few pixels may differ).
    ours = (folder / "level0.bin").read_bytes()
    theirs = picture.quantize(palette=make_palette(), dither=dither).tobytes()
    same = sum(1 for a, b in zip(ours, theirs) if a == b)

    print(json.dumps({
        "fresh_palette_median_ns": fresh_ns,
        "reused_palette_median_ns": reused_ns,
        "pil_version": Image.__version__,
        "same_indices": same,
        "pixels": len(ours),
    }))
    return 0


if __name__ == "__main__":
    sys.exit(main())
