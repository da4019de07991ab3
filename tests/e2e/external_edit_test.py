"""Edit in External Program in the real editor: Ctrl+E hands the selected
floor to a stand-in paint program (VORREL_IMAGE_EDITOR), which repaints the
file; the tile on screen follows, and Ctrl+Z brings it back."""

import os
import sys

from PIL import Image

import editor_driver as drv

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
    wid = session.wait_window(drv.MAIN_TITLE)
    _, corner = session.open_fixture(wid)
    as_read = session.select_slot(wid, corner, SLOT, at=(20, 40))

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
