"""File > Open through the real file dialog: the path is typed as a user
would, and the atlas and the caption then show the file that was read."""

import os
import sys

import editor_driver as drv

OPEN_TITLE = "Open FLOORS file"
FILE_NAME = "FLOORS.E2E"


def open_floors_by_typing(session, main_wid, path):
    """Ctrl+O, type the full path into the dialog's file-name field, Return."""
    session.key(main_wid, "ctrl+o")
    dialog = session.wait_window(OPEN_TITLE, timeout=30)
    # Select whatever the name field offers first, so typing replaces it.
    session.key(dialog, "ctrl+a")
    session.type_text(dialog, path)
    session.key(dialog, "Return")
    try:
        session.wait_window_gone(dialog, timeout=5)
    except drv.E2EFailure:
        # A completion popup may take the first Return; a second one accepts.
        if dialog in drv.find_windows(".*"):
            drv.log("dialog still open after Return; pressing Return again")
            session.key(dialog, "Return")
        session.wait_window_gone(dialog, timeout=20)


def body(session):
    path = os.path.join(session.tmp, "data", FILE_NAME)
    os.makedirs(os.path.dirname(path))
    drv.write_fixture_floors(path)

    wid = session.wait_window(drv.MAIN_TITLE)
    session.wait_atlas(wid, drv.expected_atlas(lambda slot: None, current=0),
                       current=0, what="the white start-up atlas")
    open_floors_by_typing(session, wid, path)

    # The caption names the file once the read has succeeded.
    loaded = session.wait_window(f"{drv.MAIN_TITLE} - {FILE_NAME}", timeout=20)
    if loaded != wid:
        raise drv.E2EFailure(f"the caption changed on window {loaded}, not on the main window {wid}")
    session.wait_atlas(wid, drv.expected_atlas(drv.fixture_tile_image, current=0),
                       current=0, what="the atlas showing every tile of the file")
    session.quit_and_check_exit(wid)


if __name__ == "__main__":
    sys.exit(drv.main("open_floors", body))
