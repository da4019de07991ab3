#!/usr/bin/python3
"""Writes the small seed corpora under fuzz/corpus/. Re-run only to change them."""
import io
import os
import struct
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


floors()
palette()
picture()
