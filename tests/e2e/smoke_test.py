"""Start-up smoke test: the window appears with a white atlas framed in red
around the top-left tile, and Ctrl+Q ends the program cleanly."""

import sys

import editor_driver as drv


def body(session):
    wid = session.wait_window(drv.MAIN_TITLE)
    session.wait_atlas(wid, drv.expected_atlas(lambda slot: None, current=0),
                       current=0, what="the white start-up atlas framed around slot 0")
    session.quit_and_check_exit(wid)


if __name__ == "__main__":
    sys.exit(drv.main("smoke", body))
