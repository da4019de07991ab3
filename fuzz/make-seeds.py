#!/usr/bin/python3
"""Writes the small seed corpora under fuzz/corpus/. Re-run only to change them.

    fuzz/make-seeds.py [VORREL_FLOORS]

With the path of a built vorrel-floors, also writes the seeds of the manifest
and folder_slot harnesses from the real output of its unpack.
"""
import io
import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
FLOORS_BYTES = 64 + 64 * 5504


def put(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def floors_image():
    out = bytearray(i * 3 % 256 for i in range(64))
    for slot in range(64):
        for side in (64, 32, 16, 8):
            out += bytes((x + y + slot) % 256 for y in range(side) for x in range(side))
        out += bytes((slot + b) % 256 for b in range(64))
    assert len(out) == FLOORS_BYTES
    return bytes(out)


def floors():
    image = floors_image()
    put("floors", "complete", image)
    put("floors", "inside-slot-3", image[:64 + 5504 * 3 + 100])
    put("floors", "flags-only", image[:64])
    put("floors", "short-of-flags", image[:63])


def palette():
    entries = bytes((i >> 2) % 64 for i in range(768))
    put("palette", "complete.pal", entries)
    put("palette", "with-tail.pal", entries + bytes(range(232)))
    put("palette", "one-short.pal", entries[:767])
    put("palette", "high-bits.pal", bytes((64, 65, 255)) + bytes(765))


def encoded(img, fmt, **kw):
    buf = io.BytesIO()
    img.save(buf, fmt, **kw)
    return buf.getvalue()


def picture():
    rgb = Image.new("RGB", (9, 7))
    rgb.putdata([((x * 40) % 256, (y * 50) % 256, (x * y * 9) % 256) for y in range(7) for x in range(9)])
    put("picture", "rgb.png", encoded(rgb, "PNG"))
    put("picture", "rgb.jpg", encoded(rgb, "JPEG", quality=70))
    put("picture", "progressive.jpg", encoded(rgb, "JPEG", quality=50, progressive=True))
    put("picture", "rgb24.bmp", encoded(rgb, "BMP"))
    put("picture", "indexed.bmp", encoded(rgb.convert("P"), "BMP"))
    put("picture", "indexed.gif", encoded(rgb.convert("P"), "GIF"))
    frames = [rgb.convert("P"), rgb.transpose(Image.FLIP_LEFT_RIGHT).convert("P")]
    put("picture", "two-frames.gif", encoded(frames[0], "GIF", save_all=True, append_images=frames[1:], duration=50))
    rgba = rgb.convert("RGBA")
    rgba.putalpha(Image.new("L", rgb.size, 0))
    put("picture", "transparent.png", encoded(rgba, "PNG"))
    put("picture", "grey16.png", encoded(Image.new("I;16", (3, 2), 40000), "PNG"))
    put("picture", "wide.png", encoded(Image.new("RGB", (70, 2), (10, 200, 30)), "PNG"))
    put("picture", "small.ppm", encoded(rgb.resize((3, 3)), "PPM"))
    # A header that claims 100000 x 100000 pixels and no data after it.
    ihdr = struct.pack(">IIBBBBB", 100000, 100000, 8, 2, 0, 0, 0)
    chunk = struct.pack(">I", len(ihdr)) + b"IHDR" + ihdr
    chunk += struct.pack(">I", zlib.crc32(b"IHDR" + ihdr))
    put("picture", "huge-header.png", b"\x89PNG\r\n\x1a\n" + chunk)
    put("picture", "past-table.png", past_table_png())
    interlaced_pictures()


def adam7_png(width, height, depth, colour_type, pixel, table=b""):
    """An interlaced PNG; pixel(x, y) gives the bytes of one pixel, whole bytes only."""
    raw = b""
    for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
                           (0, 1, 1, 2)):
        columns = range(x0, width, dx)
        if not columns:
            continue
        for y in range(y0, height, dy):
            raw += b"\0" + b"".join(pixel(x, y) for x in columns)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 1))
            + (png_chunk(b"PLTE", table) if table else b"") + png_chunk(b"IDAT", zlib.compress(raw, 9))
            + png_chunk(b"IEND", b""))


def interlaced_pictures():
    """Interlaced PNGs, read pass by pass: 16 bits a channel, and a palette one whose pixels reach past its table."""
    put("picture", "interlaced-rgb16.png",
        adam7_png(11, 9, 16, 2, lambda x, y: struct.pack(">HHH", x * 5000, y * 7000, (x * y * 977) % 65536)))
    table = b"".join(bytes((i * 16, i * 8, 255 - i)) for i in range(16))
    put("picture", "interlaced-past-table.png",
        adam7_png(20, 20, 8, 3, lambda x, y: bytes((200 if (x, y) == (13, 17) else (x + y) % 16,)), table))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def past_table_png():
    """A 64 x 64 palette PNG with a 16-entry colour table whose pixels reach 200."""
    raw = b"".join(b"\0" + bytes(200 if (x, y) == (40, 63) else (x + y) % 16 for x in range(64)) for y in range(64))
    table = b"".join(bytes((i * 16, i * 8, 255 - i)) for i in range(16))
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 64, 64, 8, 3, 0, 0, 0))
            + png_chunk(b"PLTE", table) + png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def slot_seed(tex, mips):
    return struct.pack("<I", len(tex)) + tex + mips


def folder(tool):
    with tempfile.TemporaryDirectory() as work:
        floors_path = os.path.join(work, "FLOORS")
        with open(floors_path, "wb") as f:
            f.write(floors_image())
        unpacked = os.path.join(work, "unpacked")
        subprocess.run([tool, "unpack", floors_path, unpacked], check=True)

        def read(name):
            with open(os.path.join(unpacked, name), "rb") as f:
                return f.read()

        manifest = read("floors.json")
        put("manifest", "as-unpacked.json", manifest)
        # A folder written before the colour hashes: accepted, judged by indices.
        doc = json.loads(manifest)
        for block in doc["slots"]:
            del block["level0colours"], block["mipscolours"]
        put("manifest", "without-colours.json", json.dumps(doc, indent=4).encode())
        put("manifest", "repeated-key.json", manifest.replace(b'"format"', b'"version": 1, "format"', 1))
        put("manifest", "cut-short.json", manifest[:900])

        tex, mips = read("Tex0.png"), read("Mips0.png")
        put("folder_slot", "as-unpacked", slot_seed(tex, mips))
        # What a paint program's "save all" makes of them.
        rgb_tex = encoded(Image.open(io.BytesIO(tex)).convert("RGB"), "PNG")
        rgb_mips = encoded(Image.open(io.BytesIO(mips)).convert("RGB"), "PNG")
        put("folder_slot", "saved-as-rgb", slot_seed(rgb_tex, rgb_mips))
        painted = Image.open(io.BytesIO(tex))
        painted.paste(7, (10, 10, 30, 20))
        put("folder_slot", "level0-painted", slot_seed(encoded(painted, "PNG"), mips))
        levels = Image.open(io.BytesIO(mips))
        levels.paste(200, (0, 0, 32, 32))
        put("folder_slot", "levels-painted", slot_seed(tex, encoded(levels, "PNG")))
        put("folder_slot", "other-sizes", slot_seed(encoded(Image.new("RGB", (9, 7)), "PNG"), rgb_mips))
        put("folder_slot", "level0-past-table", slot_seed(past_table_png(), mips))


if __name__ == "__main__":
    floors()
    palette()
    picture()
    if len(sys.argv) > 1:
        folder(sys.argv[1])
