"""Unsaved edits in the real editor: the caption marks them, Ctrl+Q asks
before quitting, Cancel keeps the window and the edit, and undoing back to
what was read quits without a question."""

import sys

import editor_driver as drv

SLOT = 13
QUESTION_TITLE = "Unsaved Changes"


def body(session):
    wid = session.wait_window(drv.MAIN_TITLE)
    path, corner = session.open_fixture(wid)
    with open(path, "rb") as f:
        as_written = f.read()
    as_read = session.select_slot(wid, corner, SLOT, at=(30, 30))

    mirrored = drv.expected_atlas(drv.fixture_with_mirrored(SLOT), current=SLOT)
    session.key(wid, "alt+i")
    session.wait_atlas(wid, mirrored, current=SLOT, what=f"slot {SLOT} mirrored")
    # The title bar marks the unsaved edit.
    session.wait_window(f"{drv.MAIN_TITLE} - {drv.FIXTURE_NAME}*", timeout=20)

    session.key(wid, "ctrl+q")
    question = session.wait_window(QUESTION_TITLE, timeout=20)
    session.key(question, "Escape")
    session.wait_window_gone(question)

    # Cancelled: the editor runs on with its edit, and the file is as it was.
    session.ensure_running("after Cancel in the question")
    if wid not in drv.find_windows(".*"):
        raise drv.E2EFailure("the main window is gone after Cancel")
    session.wait_window(f"{drv.MAIN_TITLE} - {drv.FIXTURE_NAME}*", timeout=10)
    session.wait_atlas(wid, mirrored, current=SLOT, what=f"slot {SLOT} still mirrored after Cancel")
    with open(path, "rb") as f:
        if f.read() != as_written:
            raise drv.E2EFailure("the file changed although the question was cancelled")

    # Back at the point that was read: nothing unsaved, and Ctrl+Q quits at once.
    session.key(wid, "ctrl+z")
    session.wait_atlas(wid, as_read, current=SLOT, what=f"slot {SLOT} back as read after Ctrl+Z")
    session.wait_window(f"{drv.MAIN_TITLE} - {drv.FIXTURE_NAME}", timeout=10)
    session.quit_and_check_exit(wid)


if __name__ == "__main__":
    sys.exit(drv.main("unsaved_changes", body))
