"""Unsaved edits in the real editor: the caption marks them, Ctrl+Q asks
before quitting, Cancel keeps the window and the edit, and undoing back to
what was read quits without a question."""

import os
import sys

from PIL import Image

import editor_driver as drv
from open_floors_test import open_floors_by_typing, FILE_NAME

SLOT = 13
QUESTION_TITLE = "Unsaved Changes"


def body(session):
    path = os.path.join(session.tmp, "data", FILE_NAME)
    os.makedirs(os.path.dirname(path))
    drv.write_fixture_floors(path)
    with open(path, "rb") as f:
        as_written = f.read()

    wid = session.wait_window(drv.MAIN_TITLE)
    open_floors_by_typing(session, wid, path)
    session.wait_window(f"{drv.MAIN_TITLE} - {FILE_NAME}", timeout=20)
    ax, ay = session.wait_atlas(wid, drv.expected_atlas(drv.fixture_tile_image, current=0),
                                current=0, what="the atlas of the file")

    session.click(ax + (SLOT % 8) * drv.TILE + 30, ay + (SLOT // 8) * drv.TILE + 30)
    as_read = drv.expected_atlas(drv.fixture_tile_image, current=SLOT)
    session.wait_atlas(wid, as_read, current=SLOT, what=f"the frame around slot {SLOT}")

    def mirrored_tile(slot):
        tile = drv.fixture_tile_image(slot)
        return tile.transpose(Image.Transpose.FLIP_LEFT_RIGHT) if slot == SLOT else tile

    mirrored = drv.expected_atlas(mirrored_tile, current=SLOT)
    session.key(wid, "alt+i")
    session.wait_atlas(wid, mirrored, current=SLOT, what=f"slot {SLOT} mirrored")
    # The title bar marks the unsaved edit.
    session.wait_window(f"{drv.MAIN_TITLE} - {FILE_NAME}*", timeout=20)

    session.key(wid, "ctrl+q")
    question = session.wait_window(QUESTION_TITLE, timeout=20)
    session.key(question, "Escape")
    session.wait_window_gone(question)

    # Cancelled: the editor runs on with its edit, and the file is as it was.
    session.ensure_running("after Cancel in the question")
    if wid not in drv.find_windows(".*"):
        raise drv.E2EFailure("the main window is gone after Cancel")
    session.wait_window(f"{drv.MAIN_TITLE} - {FILE_NAME}*", timeout=10)
    session.wait_atlas(wid, mirrored, current=SLOT, what=f"slot {SLOT} still mirrored after Cancel")
    with open(path, "rb") as f:
        if f.read() != as_written:
            raise drv.E2EFailure("the file changed although the question was cancelled")

    # Back at the point that was read: nothing unsaved, and Ctrl+Q quits at once.
    session.key(wid, "ctrl+z")
    session.wait_atlas(wid, as_read, current=SLOT, what=f"slot {SLOT} back as read after Ctrl+Z")
    session.wait_window(f"{drv.MAIN_TITLE} - {FILE_NAME}", timeout=10)
    session.quit_and_check_exit(wid)


if __name__ == "__main__":
    sys.exit(drv.main("unsaved_changes", body))
