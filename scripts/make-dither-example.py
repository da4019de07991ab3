#!/usr/bin/python3
"""Makes docs/dither.png: one picture imported with `pack --fit` and with `pack --fit --dither`.

No photograph ships with the project, so the picture is a synthetic one with
the smooth gradients of a photograph (an evening sky, a low sun, a hill with
some grain). It goes through the real tool: a blank FLOORS is unpacked, the
picture replaces Tex0.png, the folder is packed twice and level 0 is exported.
The three panels (the picture scaled to 64x64, closest colour, dithered) are
enlarged 4x without smoothing.

    python3 scripts/make-dither-example.py build/cli/vorrel-floors
"""
import math
import random
import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import Image, ImageDraw


def evening(size=256):
    picture = Image.new("RGB", (size, size))
    pixels = picture.load()
    random.seed(3)
    for y in range(size):
        for x in range(size):
            t = y / (size - 1)
            # Sky: deep blue above to orange at the horizon.
            r, g, b = 30 + 220 * t ** 1.4, 40 + 120 * t ** 1.8, 110 - 60 * t
            # A soft glow round the sun.
            d = math.hypot(x - 170, y - 150) / size
            glow = math.exp(-d * d * 30)
            r, g, b = r + 60 * glow, g + 70 * glow, b + 30 * glow
            # The hill, with grain.
            if y > 175 + 25 * math.sin(x / 40):
                shade = 0.25 + 0.1 * (y - 175) / 80
                r, g, b = 60 * shade * 2, 90 * shade * 2, 40 * shade * 2
                grain = random.uniform(-8, 8)
                r, g, b = r + grain, g + grain, b + grain
            pixels[x, y] = tuple(max(0, min(255, int(round(c)))) for c in (r, g, b))
    ImageDraw.Draw(picture).ellipse((155, 135, 185, 165), fill=(255, 236, 190))
    return picture


def main() -> int:
    tool = Path(sys.argv[1]).resolve()
    out = Path(__file__).resolve().parent.parent / "docs" / "dither.png"
    with tempfile.TemporaryDirectory() as scratch:
        work = Path(scratch)
        (work / "FLOORS").write_bytes(bytes(352320))
        subprocess.run([tool, "unpack", "FLOORS", "folder"], cwd=work, check=True)
        source = evening()
        source.save(work / "folder" / "Tex0.png")
        panels = [source.resize((64, 64), Image.BOX)]
        for name, options in (("closest", ["--fit"]), ("dithered", ["--fit", "--dither"])):
            subprocess.run([tool, "pack", *options, "folder", name], cwd=work, check=True)
            subprocess.run([tool, "export", name, name + "-textures"], cwd=work, check=True)
            panels.append(Image.open(work / (name + "-textures") / "Tex0.png").convert("RGB"))
    gap = 8
    sheet = Image.new("RGB", (3 * 256 + 2 * gap, 256), (255, 255, 255))
    for i, panel in enumerate(panels):
        sheet.paste(panel.resize((256, 256), Image.NEAREST), (i * (256 + gap), 0))
    sheet.save(out, optimize=True)
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
