"""File > Open through the real file dialog: the path is typed as a user
would, and the atlas and the caption then show the file that was read."""

import sys

import editor_driver as drv


# The opening itself, its caption on the main window and the atlas it shows are
# checked in Session.open_fixture, which the other tests open their file with.
def body(session):
    wid = session.wait_window(drv.MAIN_TITLE)
    session.wait_atlas(wid, drv.expected_atlas(lambda slot: None, current=0),
                       current=0, what="the white start-up atlas")
    session.open_fixture(wid)
    session.quit_and_check_exit(wid)


if __name__ == "__main__":
    sys.exit(drv.main("open_floors", body))
