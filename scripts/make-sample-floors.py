#!/usr/bin/env python3
"""Writes a FLOORS file of 64 made-up floor textures for screenshots and trying the editor out.

Each row of the atlas is one kind of floor (bricks, checks, planks, cobbles, tiles, noise,
stripes, rings) and each column paints it with other colour runs of the built-in palette, so
the eight by eight grid is easy to read at a glance. Every mip level is drawn from the same
pattern at its own resolution. The output is deterministic.
"""

import argparse
import math
import random

SLOTS = 64
LEVELS = ((64, 0), (32, 4096), (16, 5120), (8, 5376))
SLOT_PIXEL_BYTES = 5440
TRAILER_BYTES = 64
FILE_BYTES = 64 + SLOTS * (SLOT_PIXEL_BYTES + TRAILER_BYTES)

# Runs of the built-in palette that rise from dark to light: (first index, length).
GREY = (0, 24)
TAN = (32, 24)
DARK_RED = (56, 8)
MOSS = (64, 16)
BROWN = (80, 16)
OLIVE = (96, 16)
SAND = (112, 16)
SLATE = (128, 16)
GREEN = (144, 16)
RED = (164, 12)
AMBER = (176, 16)
EARTH = (192, 16)
RUST = (208, 16)
BLUE_GREY = (224, 16)

COLUMNS = (TAN, BROWN, SAND, RUST, MOSS, SLATE, EARTH, BLUE_GREY)


def shade(run, t):
    """Index of the colour at brightness t (0 dark .. 1 light) inside a run."""
    first, length = run
    t = min(max(t, 0.0), 1.0)
    return first + min(int(t * length), length - 1)


def value_noise(seed, cells):
    """Smooth tiling noise on [0,1)^2 from a cells x cells lattice of random values."""
    rng = random.Random(seed)
    grid = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def at(u, v):
        x, y = u * cells, v * cells
        x0, y0 = int(x) % cells, int(y) % cells
        x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
        fx, fy = x - int(x), y - int(y)
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        top = grid[y0][x0] * (1 - fx) + grid[y0][x1] * fx
        bottom = grid[y1][x0] * (1 - fx) + grid[y1][x1] * fx
        return top * (1 - fy) + bottom * fy

    return at


def bricks(run, seed):
    noise = value_noise(seed, 8)

    def f(u, v):
        row = int(v * 8)
        offset = 0.125 if row % 2 else 0.0
        bu = (u + offset) % 0.25 / 0.25
        bv = v * 8 % 1.0
        if bv < 0.14 or bu < 0.07:
            return shade(GREY, 0.55 + 0.2 * noise(u, v))
        brick = random.Random(seed * 97 + row * 13 + int((u + offset) * 4)).random()
        return shade(run, 0.3 + 0.35 * brick + 0.25 * noise(u, v))

    return f


def checks(run, seed):
    noise = value_noise(seed, 16)

    def f(u, v):
        dark = (int(u * 4) + int(v * 4)) % 2
        return shade(run, (0.25 if dark else 0.7) + 0.2 * noise(u, v))

    return f


def planks(run, seed):
    noise = value_noise(seed, 4)
    grain = value_noise(seed + 1, 32)

    def f(u, v):
        plank = int(u * 4)
        within = u * 4 % 1.0
        if within < 0.06:
            return shade(run, 0.05)
        ring = math.sin((v * 2 + noise(u, v) * 1.2 + plank * 0.37) * math.pi * 2)
        return shade(run, 0.45 + 0.15 * ring + 0.2 * grain(u, v * 0.25))

    return f


def cobbles(run, seed):
    rng = random.Random(seed)
    centres = [(rng.random(), rng.random(), rng.random()) for _ in range(18)]

    def f(u, v):
        distances = []
        for cx, cy, tone in centres:
            dx = min(abs(u - cx), 1 - abs(u - cx))
            dy = min(abs(v - cy), 1 - abs(v - cy))
            distances.append((math.hypot(dx, dy), tone))
        distances.sort()
        (d0, tone), (d1, _) = distances[0], distances[1]
        if d1 - d0 < 0.025:
            return shade(GREY, 0.2)
        return shade(run, 0.35 + 0.4 * tone - 1.5 * d0 * 0.5)

    return f


def tiles(run, seed):
    noise = value_noise(seed, 16)

    def f(u, v):
        tu, tv = u * 2 % 1.0, v * 2 % 1.0
        if tu < 0.05 or tv < 0.05:
            return shade(GREY, 0.75)
        inner = 0.25 < tu < 0.8 and 0.25 < tv < 0.8
        bevel = 0.15 if (tu < 0.12 or tv < 0.12) else (-0.15 if (tu > 0.93 or tv > 0.93) else 0.0)
        return shade(run, (0.35 if inner else 0.6) + bevel + 0.1 * noise(u, v))

    return f


def ground(run, seed):
    coarse = value_noise(seed, 4)
    fine = value_noise(seed + 7, 16)
    speck = random.Random(seed)
    specks = {(speck.randrange(64), speck.randrange(64)) for _ in range(90)}

    def f(u, v):
        if (int(u * 64), int(v * 64)) in specks:
            return shade(run, 0.9)
        return shade(run, 0.15 + 0.5 * coarse(u, v) + 0.3 * fine(u, v))

    return f


def stripes(run, seed):
    noise = value_noise(seed, 8)

    def f(u, v):
        band = math.sin((u + v) * math.pi * 8)
        return shade(run, 0.5 + 0.3 * band + 0.15 * noise(u, v))

    return f


def rings(run, seed):
    noise = value_noise(seed, 8)

    def f(u, v):
        r = math.hypot(u - 0.5, v - 0.5)
        wave = math.cos(r * math.pi * 10)
        return shade(run, 0.5 + 0.3 * wave - 0.4 * r + 0.15 * noise(u, v))

    return f


ROWS = (bricks, checks, planks, cobbles, tiles, ground, stripes, rings)


def slot_pixels(pattern):
    pixels = bytearray(SLOT_PIXEL_BYTES)
    for side, first in LEVELS:
        for y in range(side):  # rows top to bottom, each left to right
            for x in range(side):
                pixels[first + y * side + x] = pattern((x + 0.5) / side, (y + 0.5) / side)
    return pixels


def main():
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("output", metavar="OUTPUT", help="the FLOORS file to write (replaced if it exists)")
    args = parser.parse_args()
    flags = bytearray(slot * 3 % 256 for slot in range(SLOTS))
    data = bytearray(flags)
    for slot in range(SLOTS):
        row, column = divmod(slot, 8)
        pattern = ROWS[row](COLUMNS[column], seed=slot + 1)
        data += slot_pixels(pattern)
        data += bytes(TRAILER_BYTES)
    assert len(data) == FILE_BYTES
    with open(args.output, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
