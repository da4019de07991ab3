"""Copy puts the current texture on the X11 clipboard in an image format that
another program (xclip) can list and read back, while the editor runs; Paste
takes a large picture that another program offers."""

import io
import os
import subprocess
import sys

from PIL import Image

import editor_driver as drv

IMAGE_TYPES = ("image/png", "image/bmp")
SIGNATURES = {"image/png": b"\x89PNG\r\n\x1a\n", "image/bmp": b"BM"}


def clipboard_targets():
    result = drv.run_tool(["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"],
                          check=False)
    if result.returncode != 0:
        return []
    return result.stdout.decode(errors="replace").split()


def read_clipboard_image(mime):
    result = drv.run_tool(["xclip", "-selection", "clipboard", "-t", mime, "-o"], check=False)
    if result.returncode != 0 or not result.stdout:
        return None, result.stdout
    try:
        with Image.open(io.BytesIO(result.stdout)) as img:
            img.load()
            return img.copy(), result.stdout
    except Exception:  # not decodable (yet): report it as unreadable
        return None, result.stdout


def copy_and_check(session, wid, expected, what):
    """Alt+C, then waits until the clipboard holds `expected` as a picture."""
    session.key(wid, "alt+c")
    last = {"reason": "nothing read"}

    def probe():
        session.ensure_running(f"waiting for {what} on the clipboard")
        targets = clipboard_targets()
        offered = [t for t in IMAGE_TYPES if t in targets]
        if not offered:
            last["reason"] = f"TARGETS lists no image/png or image/bmp: {targets}"
            return None
        for mime in offered:
            img, raw = read_clipboard_image(mime)
            if img is None:
                last["reason"] = f"{len(raw)} bytes under {mime} do not decode as a picture"
                return None
            signature = SIGNATURES[mime]
            if not raw.startswith(signature):
                last["reason"] = f"data under {mime} does not start with {signature!r}"
                return None
            if img.size != (drv.TILE, drv.TILE):
                last["reason"] = f"{mime} picture is {img.size[0]}x{img.size[1]}, expected 64x64"
                return None
            bad, examples = drv.compare_images(img.convert("RGB"), expected)
            if bad:
                last["reason"] = f"{bad} pixels of the {mime} picture differ: " + "; ".join(examples)
                return None
        return offered, targets

    try:
        read, targets = drv.poll(what, 20, 0.5, probe)
    except drv.E2EFailure as e:
        raise type(e)(f"{e}; last check: {last['reason']}") from None
    drv.log(f"{what}: clipboard offers {', '.join(t for t in targets if t.startswith('image/'))}; "
            f"read back the 64x64 picture as {' and '.join(read)}")


def offer_picture(path):
    """Makes xclip the clipboard's owner, offering the PNG file at path as
    image/png, the way an image program offers a picture it copied. Returns
    the xclip process, which serves the data until it is stopped."""
    proc = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i", path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)

    def probe():
        if proc.poll() is not None:
            raise drv.E2EFailure(f"xclip exited with status {proc.returncode} before offering {path}")
        return True if "image/png" in clipboard_targets() else None

    drv.poll("xclip to offer the picture", 10, 0.2, probe)
    return proc


def paste_large_picture(session, wid, slot):
    """A picture far larger than the floor (9000 x 8000, as a screenshot of a
    big screen or a photo would be) pasted from another program: its top-left
    64 x 64 pixels become the floor."""
    corner_slot = 3
    big = Image.new("RGB", (9000, 8000), drv.KNOWN_COLOURS[245])
    big.paste(drv.fixture_tile_image(corner_slot), (0, 0))
    path = os.path.join(session.tmp, "large.png")
    big.save(path, compress_level=1)
    del big
    owner = offer_picture(path)
    try:
        session.key(wid, "alt+p")

        def tile(s):
            return drv.fixture_tile_image(corner_slot if s == slot else s)

        session.wait_atlas(wid, drv.expected_atlas(tile, current=slot), current=slot,
                           what=f"the corner of a 9000x8000 picture pasted into slot {slot}")
    finally:
        owner.terminate()
        owner.wait(timeout=5)


def solid_tile(colour):
    return Image.new("RGB", (drv.TILE, drv.TILE), colour)


def body(session):
    wid = session.wait_window(drv.MAIN_TITLE)
    session.wait_atlas(wid, drv.expected_atlas(lambda slot: None, current=0),
                       current=0, what="the white start-up atlas")

    # At start slot 0 is all palette index 0.
    copy_and_check(session, wid, solid_tile(drv.KNOWN_COLOURS[0]), "slot 0 of the empty set")

    # Then a real texture: read the fixture, select slot 10 by a click, copy it.
    _, corner = session.open_fixture(wid)
    slot = 10
    session.select_slot(wid, corner, slot, at=(37, 29))
    copy_and_check(session, wid, drv.fixture_tile_image(slot), f"slot {slot} of the file")

    paste_large_picture(session, wid, slot)

    session.quit_and_check_exit(wid, unsaved=True)


if __name__ == "__main__":
    sys.exit(drv.main("clipboard", body))
