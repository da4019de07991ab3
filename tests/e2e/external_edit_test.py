"""Edit in External Program in the real editor: Ctrl+E hands the selected
floor to a stand-in paint program (VORREL_IMAGE_EDITOR), which repaints the
file; the tile on screen follows, and Ctrl+Z brings it back."""

import os
import sys

from PIL import Image

import editor_driver as drv
from open_floors_test import open_floors_by_typing, FILE_NAME

SLOT = 13
# The stand-in waits a moment, as a user would, then fills the picture with
# this palette entry and saves it by renaming a new file over the old one.
REPAINT_INDEX = 245


def body(session):
    # The editor, started before this runs, passes its environment to the
    # stand-in: CMake gives both, the steps "sleep:1000,repaint:245".
    if not os.environ.get("VORREL_IMAGE_EDITOR"):
        raise drv.E2EFailure("VORREL_IMAGE_EDITOR does not name the stand-in program")
    if os.environ.get("VORREL_STANDIN_STEPS") != f"sleep:1000,repaint:{REPAINT_INDEX}":
        raise drv.E2EFailure("VORREL_STANDIN_STEPS is not what this test expects")
    path = os.path.join(session.tmp, "data", FILE_NAME)
    os.makedirs(os.path.dirname(path))
    drv.write_fixture_floors(path)

    wid = session.wait_window(drv.MAIN_TITLE)
    open_floors_by_typing(session, wid, path)
    session.wait_window(f"{drv.MAIN_TITLE} - {FILE_NAME}", timeout=20)
    ax, ay = session.wait_atlas(wid, drv.expected_atlas(drv.fixture_tile_image, current=0),
                                current=0, what="the atlas of the file")

    session.click(ax + (SLOT % 8) * drv.TILE + 20, ay + (SLOT // 8) * drv.TILE + 40)
    as_read = drv.expected_atlas(drv.fixture_tile_image, current=SLOT)
    session.wait_atlas(wid, as_read, current=SLOT, what=f"the frame around slot {SLOT}")

    def repainted_tile(slot):
        if slot == SLOT:
            return Image.new("RGB", (drv.TILE, drv.TILE), drv.KNOWN_COLOURS[REPAINT_INDEX])
        return drv.fixture_tile_image(slot)

    marked = drv.corner_marks([SLOT])
    session.key(wid, "ctrl+e")
    session.wait_atlas(wid, drv.expected_atlas(repainted_tile, current=SLOT), current=SLOT,
                       what=f"slot {SLOT} repainted by the stand-in", skip=marked)

    session.key(wid, "ctrl+z")
    session.wait_atlas(wid, as_read, current=SLOT, what=f"slot {SLOT} back as read after Ctrl+Z", skip=marked)

    session.quit_and_check_exit(wid)


if __name__ == "__main__":
    sys.exit(drv.main("external_edit", body))
