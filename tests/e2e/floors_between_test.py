"""Two editors side by side, each its own process: a tile dragged from one
window's atlas onto a tile of the other lands there whole (its four levels,
flag and trailer, byte for byte), as Paste Floor would put it. The second
editor is started with its file named after the program, as a file manager's
Open With starts it."""

import os
import time

from PIL import Image

import editor_driver as drv

SOURCE_SLOT = 12
TARGET_SLOT = 40
OTHER_NAME = "FLOORS.OTHER"
RECORD = drv.SLOT_PIXEL_BYTES + drv.TRAILER_BYTES


def plain_tile(_slot):
    return Image.new("RGB", (drv.TILE, drv.TILE), drv.KNOWN_COLOURS[0])


def tile_centre(corner, slot):
    return (corner[0] + (slot % 8) * drv.TILE + drv.TILE // 2,
            corner[1] + (slot // 8) * drv.TILE + drv.TILE // 2)


def drag(start, end):
    """Presses at start, moves to end in small steps, as a hand does, and
    releases there; every step gives the drag protocol time to answer."""
    drv.log(f"dragging from screen {start} to {end}")
    drv.run_tool(["xdotool", "mousemove", "--sync", str(start[0]), str(start[1])])
    drv.run_tool(["xdotool", "mousedown", "1"])
    steps = 30
    for k in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * k // steps
        y = start[1] + (end[1] - start[1]) * k // steps
        drv.run_tool(["xdotool", "mousemove", str(x), str(y)])
        time.sleep(0.05)
    # A last small move over the target, so that the drop lands where the pointer rests.
    drv.run_tool(["xdotool", "mousemove", str(end[0] + 1), str(end[1])])
    time.sleep(0.3)
    drv.run_tool(["xdotool", "mousemove", str(end[0]), str(end[1])])
    time.sleep(0.3)
    drv.run_tool(["xdotool", "mouseup", "1"])


def slot_bytes(data, slot):
    start = drv.FLAG_BYTES + slot * RECORD
    return data[slot:slot + 1] + data[start:start + RECORD]


def run(session):
    first = session.wait_window(drv.MAIN_TITLE)
    source_path, first_corner = session.open_fixture(first)
    with open(source_path, "rb") as f:
        source = f.read()

    second = drv.Session(session.editor, session.artifacts, session.name + "-second")
    try:
        other_path = os.path.join(second.tmp, OTHER_NAME)
        with open(other_path, "wb") as f:
            f.write(bytes(drv.FLOORS_BYTES))
        second.start(args=[other_path])
        # The caption names the file given at start once it has been read.
        wid = second.wait_window(f"{drv.MAIN_TITLE} - {OTHER_NAME}")
        # No window manager places windows here: put the second beside the first.
        x, y, width, _ = drv.window_geometry(first)
        drv.run_tool(["xdotool", "windowmove", str(wid), str(x + width + 16), str(y)])
        second_corner = second.wait_atlas(wid, drv.expected_atlas(plain_tile, current=0), current=0,
                                          what="the second editor's file, all entry 0")

        drag(tile_centre(first_corner, SOURCE_SLOT), tile_centre(second_corner, TARGET_SLOT))

        def landed(slot):
            return drv.fixture_tile_image(SOURCE_SLOT) if slot == TARGET_SLOT else plain_tile(slot)
        second.wait_atlas(wid, drv.expected_atlas(landed, current=TARGET_SLOT), current=TARGET_SLOT,
                          what="the dragged floor on the second editor's tile")
        # The first editor only lent the floor: its atlas is the file's, framed where the drag began.
        session.wait_atlas(first, drv.expected_atlas(drv.fixture_tile_image, current=SOURCE_SLOT),
                           current=SOURCE_SLOT, what="the first editor unchanged")

        second.key(wid, "ctrl+s")
        expected = slot_bytes(source, SOURCE_SLOT)

        def saved():
            second.ensure_running("waiting for the save")
            with open(other_path, "rb") as f:
                data = f.read()
            return data if slot_bytes(data, TARGET_SLOT) == expected else None
        data = drv.poll("the dragged floor, flag and trailer in the saved file", 20, 0.25, saved)
        untouched = [s for s in range(64) if s != TARGET_SLOT and slot_bytes(data, s) != bytes(1 + RECORD)]
        if untouched:
            raise drv.E2EFailure(f"slots {untouched} of the second file changed too")
        drv.log(f"slot {TARGET_SLOT} of {OTHER_NAME} holds slot {SOURCE_SLOT} of the fixture byte for byte")

        second.quit_and_check_exit(wid)
        session.quit_and_check_exit(first)
    finally:
        second.cleanup()


if __name__ == "__main__":
    raise SystemExit(drv.main("floors_between", run))
