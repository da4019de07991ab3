"""Edit > Undo in the real editor: Ctrl+Z after Mirror brings the tile back
on screen, and both redo shortcuts mirror it again."""

import sys

import editor_driver as drv

SLOT = 21


def body(session):
    wid = session.wait_window(drv.MAIN_TITLE)
    session.wait_atlas(wid, drv.expected_atlas(lambda slot: None, current=0),
                       current=0, what="the white start-up atlas")
    _, corner = session.open_fixture(wid)
    as_read = session.select_slot(wid, corner, SLOT, at=(20, 40))

    mirrored = drv.expected_atlas(drv.fixture_with_mirrored(SLOT), current=SLOT)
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
