"""Edit > Undo in the real editor: Ctrl+Z after Mirror brings the tile back
on screen, and both redo shortcuts mirror it again."""

import os
import sys

from PIL import Image

import editor_driver as drv
from open_floors_test import open_floors_by_typing, FILE_NAME

SLOT = 21


def body(session):
    path = os.path.join(session.tmp, "data", FILE_NAME)
    os.makedirs(os.path.dirname(path))
    drv.write_fixture_floors(path)

    wid = session.wait_window(drv.MAIN_TITLE)
    session.wait_atlas(wid, drv.expected_atlas(lambda slot: None, current=0),
                       current=0, what="the white start-up atlas")
    open_floors_by_typing(session, wid, path)
    session.wait_window(f"{drv.MAIN_TITLE} - {FILE_NAME}", timeout=20)
    ax, ay = session.wait_atlas(wid, drv.expected_atlas(drv.fixture_tile_image, current=0),
                                current=0, what="the atlas of the file")

    session.click(ax + (SLOT % 8) * drv.TILE + 20, ay + (SLOT // 8) * drv.TILE + 40)
    as_read = drv.expected_atlas(drv.fixture_tile_image, current=SLOT)
    session.wait_atlas(wid, as_read, current=SLOT, what=f"the frame around slot {SLOT}")

    def mirrored_tile(slot):
        tile = drv.fixture_tile_image(slot)
        return tile.transpose(Image.Transpose.FLIP_LEFT_RIGHT) if slot == SLOT else tile

    mirrored = drv.expected_atlas(mirrored_tile, current=SLOT)
    session.key(wid, "alt+i")
    session.wait_atlas(wid, mirrored, current=SLOT, what=f"slot {SLOT} mirrored")

    session.key(wid, "ctrl+z")
    session.wait_atlas(wid, as_read, current=SLOT, what=f"slot {SLOT} back as read after Ctrl+Z")
    session.key(wid, "ctrl+shift+z")
    session.wait_atlas(wid, mirrored, current=SLOT, what=f"slot {SLOT} mirrored again after Ctrl+Shift+Z")
    session.key(wid, "ctrl+z")
    session.wait_atlas(wid, as_read, current=SLOT, what=f"slot {SLOT} back again after Ctrl+Z")
    session.key(wid, "ctrl+y")
    session.wait_atlas(wid, mirrored, current=SLOT, what=f"slot {SLOT} mirrored again after Ctrl+Y")

    session.quit_and_check_exit(wid, unsaved=True)


if __name__ == "__main__":
    sys.exit(drv.main("undo", body))
