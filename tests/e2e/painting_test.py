"""Painting in the real program: a Pencil stroke drawn with the real mouse in
the Tiled Preview changes the floor's tile in the atlas on screen, and Ctrl+Z
in the main window brings the tile back as it was read."""

import sys

import editor_driver as drv
from tool_windows_test import ZOOM, tiled, wait_tiled

SLOT = 13
ROW = 20
FIRST, LAST = 10, 20


def painted_tile(slot):
    tile = drv.fixture_tile_image(slot)
    if slot != SLOT:
        return tile
    tile = tile.copy()
    # The primary entry at every start is 0.
    for x in range(FIRST, LAST + 1):
        tile.putpixel((x, ROW), drv.KNOWN_COLOURS[0])
    return tile


def body(session):
    wid = session.wait_window(drv.MAIN_TITLE)
    _, corner = session.open_fixture(wid)
    as_read = session.select_slot(wid, corner, SLOT)

    session.key(wid, "ctrl+t")
    tiled_wid = session.wait_window("Tiled Preview")
    drv.run_tool(["xdotool", "mousemove", "0", "0"])
    tx, ty = wait_tiled(session, tiled_wid, tiled(drv.fixture_tile_image(SLOT)), f"slot {SLOT} tiled")

    # One stroke in the middle copy, pressed, moved in one jump and released:
    # the pixels in between are set too.
    def screen(x, y):
        return tx + (drv.TILE + x) * ZOOM + ZOOM // 2, ty + (drv.TILE + y) * ZOOM + ZOOM // 2

    start, end = screen(FIRST, ROW), screen(LAST, ROW)
    drv.log(f"stroke from screen {start} to {end}")
    drv.run_tool(["xdotool", "mousemove", "--sync", str(start[0]), str(start[1]), "mousedown", "1"])
    drv.run_tool(["xdotool", "mousemove", "--sync", str(end[0]), str(end[1])])
    drv.run_tool(["xdotool", "mouseup", "1"])
    drv.run_tool(["xdotool", "mousemove", "0", "0"])

    session.wait_atlas(wid, drv.expected_atlas(painted_tile, current=SLOT), current=SLOT,
                       what=f"the stroke in slot {SLOT}'s tile")
    session.key(wid, "ctrl+z")
    session.wait_atlas(wid, as_read, current=SLOT, what=f"slot {SLOT} back as read after Ctrl+Z")

    session.quit_and_check_exit(wid, unsaved=False)


if __name__ == "__main__":
    sys.exit(drv.main("painting", body))
