"""Drives the real editor executable on an X server (normally Xvfb via xvfb-run).

Every check talks to the program only the way a user or another X11 program
would: window titles, key presses, mouse clicks, screenshots and the clipboard.
Nothing here knows how the editor is built inside.

Run the scripts under a server that does not reset when its last client
leaves, e.g. xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96 -noreset":
otherwise a reset triggered by a short-lived xdotool call can drop the
editor's connection while it is being set up.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

from PIL import Image

MAIN_TITLE = "Vorrel Floor Editor"
OPEN_TITLE = "Open FLOORS file"
FIXTURE_NAME = "FLOORS.E2E"
TILE = 64
ATLAS_SIDE = 512
RED = (255, 0, 0)
WHITE = (255, 255, 255)

# A handful of default-palette entries, written out here rather than read
# from the program so that a wrong palette or a swapped channel order shows.
# Index: (red, green, blue).
KNOWN_COLOURS = {
    0: (4, 4, 4),
    11: (124, 124, 124),
    23: (252, 252, 252),
    56: (32, 4, 4),
    163: (184, 24, 24),
    240: (72, 80, 52),
    241: (120, 60, 40),
    242: (200, 160, 100),
    243: (44, 92, 120),
    244: (160, 40, 140),
    245: (96, 200, 60),
    246: (232, 120, 32),
    247: (60, 60, 160),
    248: (140, 180, 220),
    249: (212, 212, 64),
    250: (100, 24, 84),
    251: (180, 248, 172),
    254: (0, 0, 0),
}
MARKER_INDEX = 254
FILL_INDICES = [240, 241, 242, 243, 244, 245, 246, 247,
                248, 249, 250, 251, 23, 11, 56, 163]

FLAG_BYTES = 64
SLOT_PIXEL_BYTES = 5440
TRAILER_BYTES = 64
FLOORS_BYTES = FLAG_BYTES + 64 * (SLOT_PIXEL_BYTES + TRAILER_BYTES)


class E2EFailure(Exception):
    pass


class Interrupted(E2EFailure):
    """The test's own deadline passed, or a signal asked it to stop."""


def log(message):
    print(f"[e2e {time.strftime('%H:%M:%S')}] {message}", flush=True)


# ---------------------------------------------------------------------------
# Fixture: a FLOORS file whose every tile can be told apart on screen.

def fixture_level0(slot):
    """Level 0 of a slot as 64 rows of 64 palette indices.

    Each slot is filled with one of FILL_INDICES and carries a black bar in
    rows 4..11 over columns 0..slot, so every tile is unique and a flipped,
    mirrored, transposed or misplaced tile is visible.
    """
    fill = FILL_INDICES[slot % len(FILL_INDICES)]
    rows = []
    for y in range(TILE):
        row = [fill] * TILE
        if 4 <= y <= 11:
            for x in range(slot + 1):
                row[x] = MARKER_INDEX
        rows.append(row)
    return rows


def write_fixture_floors(path):
    data = bytearray()
    data += bytes((i * 3) % 256 for i in range(FLAG_BYTES))
    for slot in range(64):
        level0 = fixture_level0(slot)
        fill = FILL_INDICES[slot % len(FILL_INDICES)]
        record = bytearray()
        for row in level0:
            record += bytes(row)
        # The smaller levels are not drawn in the atlas; keep them plausible.
        record += bytes([fill]) * (SLOT_PIXEL_BYTES - len(record))
        record += bytes((slot + k) % 256 for k in range(TRAILER_BYTES))
        data += record
    if len(data) != FLOORS_BYTES:
        raise AssertionError(f"fixture has {len(data)} bytes, expected {FLOORS_BYTES}")
    with open(path, "wb") as f:
        f.write(data)


def fixture_tile_image(slot):
    img = Image.new("RGB", (TILE, TILE))
    px = img.load()
    for y, row in enumerate(fixture_level0(slot)):
        for x, index in enumerate(row):
            px[x, y] = KNOWN_COLOURS[index]
    return img


def fixture_with_mirrored(mirrored_slot):
    """fixture_tile_image with mirrored_slot's tile mirrored left to right."""
    def tile(slot):
        image = fixture_tile_image(slot)
        return image.transpose(Image.Transpose.FLIP_LEFT_RIGHT) if slot == mirrored_slot else image
    return tile


def expected_atlas(tile_for_slot, current):
    """The 512x512 atlas view: tiles from tile_for_slot(slot) (None = white)
    and the one-pixel red frame on the outer ring of the current slot's tile."""
    atlas = Image.new("RGB", (ATLAS_SIDE, ATLAS_SIDE), WHITE)
    for slot in range(64):
        tile = tile_for_slot(slot)
        if tile is not None:
            atlas.paste(tile, ((slot % 8) * TILE, (slot // 8) * TILE))
    px = atlas.load()
    cx, cy = (current % 8) * TILE, (current // 8) * TILE
    for k in range(TILE):
        px[cx + k, cy] = RED
        px[cx + k, cy + TILE - 1] = RED
        px[cx, cy + k] = RED
        px[cx + TILE - 1, cy + k] = RED
    return atlas


def focus_ring(current):
    """The pixels of the dotted ring that shows the keyboard focus on the
    atlas, two pixels inside the current tile's frame. The atlas has the focus
    after a click on it, so whether the ring is drawn depends on where the
    focus happens to be; comparisons of the atlas leave these pixels out."""
    cx, cy = (current % 8) * TILE + 2, (current // 8) * TILE + 2
    side = TILE - 4
    ring = set()
    for k in range(side):
        ring.update({(cx + k, cy), (cx + k, cy + side - 1), (cx, cy + k), (cx + side - 1, cy + k)})
    return ring


def corner_marks(slots):
    """The top-right corners of tiles out in another program, where the
    editor draws its small mark; comparisons may leave them out."""
    corners = set()
    for slot in slots:
        right, top = (slot % 8) * TILE + TILE - 2, (slot // 8) * TILE + 1
        corners.update((right - dx, top + dy) for dx in range(12) for dy in range(12))
    return corners


def compare_images(actual, expected, limit=5, skip=frozenset()):
    """Returns (number of differing pixels, a few examples); pixels in skip
    are not compared."""
    if actual.size != expected.size:
        return -1, [f"size {actual.size} != {expected.size}"]
    a, e = actual.load(), expected.load()
    width, height = expected.size
    bad = 0
    examples = []
    for y in range(height):
        for x in range(width):
            if a[x, y][:3] != e[x, y][:3] and (x, y) not in skip:
                bad += 1
                if len(examples) < limit:
                    examples.append(f"({x},{y}) is {a[x, y][:3]}, expected {e[x, y][:3]}")
    return bad, examples


# ---------------------------------------------------------------------------
# X11 tools.

def run_tool(args, timeout=15, check=True, capture=True):
    try:
        result = subprocess.run(args, stdout=subprocess.PIPE if capture else None,
                                stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise E2EFailure(f"{' '.join(args)} did not finish within {timeout} s")
    if check and result.returncode != 0:
        raise E2EFailure(f"{' '.join(args)} failed with status {result.returncode}: "
                         f"{result.stderr.decode(errors='replace').strip()}")
    return result


def find_windows(title_regex):
    result = run_tool(["xdotool", "search", "--onlyvisible", "--name", title_regex],
                      check=False)
    return [int(w) for w in result.stdout.split()]


def window_title(wid):
    result = run_tool(["xdotool", "getwindowname", str(wid)], check=False)
    return result.stdout.decode(errors="replace").rstrip("\n")


def window_geometry(wid):
    out = run_tool(["xdotool", "getwindowgeometry", "--shell", str(wid)]).stdout.decode()
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def screenshot_root(path):
    run_tool(["import", "-window", "root", path], timeout=30)
    with Image.open(path) as img:
        return img.convert("RGB")


def poll(what, timeout, step, probe):
    """Calls probe() until it returns something other than None, or fails."""
    deadline = time.monotonic() + timeout
    try:
        while True:
            value = probe()
            if value is not None:
                return value
            if time.monotonic() >= deadline:
                raise E2EFailure(f"timed out after {timeout} s waiting for {what}")
            time.sleep(step)
    except Interrupted as e:
        raise Interrupted(f"{e} while waiting for {what}") from None


# ---------------------------------------------------------------------------
# The editor process and a test session around it.

class Session:
    def __init__(self, editor, artifacts, name):
        self.editor = editor
        self.artifacts = artifacts
        self.name = name
        self.tmp = tempfile.mkdtemp(prefix=f"vorrel-e2e-{name}-")
        self.proc = None
        self.log_path = os.path.join(self.tmp, "editor.log")
        self.last_screenshot = None
        self.shot_count = 0

    # -- process -----------------------------------------------------------

    def wait_for_display(self):
        """The X server must take connections before the editor tries one."""
        last = {"error": ""}

        def probe():
            result = run_tool(["xdpyinfo"], check=False)
            if result.returncode == 0:
                return True
            last["error"] = result.stderr.decode(errors="replace").strip()
            return None

        try:
            poll(f"the X server on {os.environ.get('DISPLAY')}", 20, 0.25, probe)
        except E2EFailure as e:
            raise type(e)(f"{e}; xdpyinfo says: {last['error']}") from None

    def start(self, args=()):
        """Starts the editor; args follow the program's name, as a file manager hands a file."""
        self.wait_for_display()
        env = dict(os.environ)
        env["QT_QPA_PLATFORM"] = "xcb"
        # Pixel checks assume the atlas is drawn 1:1 on the screen.
        for var in ("QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
                    "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI"):
            env.pop(var, None)
        log(f"starting {self.editor} in {self.tmp}")
        self.log_file = open(self.log_path, "wb")
        self.proc = subprocess.Popen([self.editor, *args], cwd=self.tmp, env=env,
                                     stdout=self.log_file, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL, start_new_session=True)

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def ensure_running(self, context):
        if not self.running():
            raise E2EFailure(f"the editor exited with status {self.proc.returncode} "
                             f"while {context}")

    def kill(self):
        if self.running():
            log(f"killing editor pid {self.proc.pid}")
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(self.proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.proc.wait(timeout=5)

    def editor_output(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def cleanup(self):
        self.kill()
        if getattr(self, "log_file", None):
            self.log_file.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # -- windows and input -------------------------------------------------

    def wait_window(self, title, timeout=45):
        regex = "^" + re.escape(title) + "$"

        def probe():
            self.ensure_running(f"waiting for the window titled {title!r}")
            found = find_windows(regex)
            return found[0] if found else None

        try:
            wid = poll(f"a visible window titled {title!r}", timeout, 0.25, probe)
        except E2EFailure as e:
            titles = sorted({window_title(w) for w in find_windows(".+")})
            raise type(e)(f"{e}; visible windows with a title: {titles}") from None
        log(f"window {wid} titled {title!r}")
        return wid

    def wait_window_gone(self, wid, timeout=20):
        def probe():
            self.ensure_running(f"waiting for window {wid} to close")
            return True if wid not in find_windows(".*") else None
        poll(f"window {wid} ({window_title(wid)!r}) to close", timeout, 0.25, probe)

    def focus(self, wid):
        self.ensure_running("focusing a window")
        # No window manager runs under xvfb-run, so give the focus directly.
        run_tool(["xdotool", "windowfocus", "--sync", str(wid)], timeout=10)

    def key(self, wid, *keys):
        self.focus(wid)
        log(f"keys {' '.join(keys)} to window {wid}")
        run_tool(["xdotool", "key", "--clearmodifiers", *keys])

    def type_text(self, wid, text):
        self.focus(wid)
        log(f"typing {text!r} into window {wid}")
        run_tool(["xdotool", "type", "--clearmodifiers", "--delay", "30", text], timeout=60)

    def click(self, x, y):
        self.ensure_running("clicking")
        log(f"left click at screen ({x},{y})")
        run_tool(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"])

    # -- screenshots and the atlas ------------------------------------------

    def window_shot(self, wid):
        """Screenshot of the window's area; also keeps the full shot for failures."""
        self.shot_count += 1
        path = os.path.join(self.tmp, f"shot-{self.shot_count}.png")
        screen = screenshot_root(path)
        self.last_screenshot = path
        x, y, w, h = window_geometry(wid)
        box = (max(x, 0), max(y, 0), min(x + w, screen.width), min(y + h, screen.height))
        return screen.crop(box), (box[0], box[1])

    def locate_frame(self, shot):
        """Finds the red selection frame: returns its top-left corner in the
        shot, or None when no complete 64x64 one-pixel red ring is there."""
        px = shot.load()
        width, height = shot.size
        reds = [(x, y) for y in range(height) for x in range(width) if px[x, y] == RED]
        if not reds:
            return None
        left = min(x for x, _ in reds)
        top = min(y for _, y in reds)
        right = max(x for x, _ in reds)
        bottom = max(y for _, y in reds)
        if right - left + 1 != TILE or bottom - top + 1 != TILE:
            return None
        ring = [(left + k, top) for k in range(TILE)] + [(left + k, bottom) for k in range(TILE)] \
            + [(left, top + k) for k in range(TILE)] + [(right, top + k) for k in range(TILE)]
        if any(px[p] != RED for p in ring):
            return None
        return left, top

    def wait_atlas(self, wid, expected, current, what, timeout=30, skip=frozenset()):
        """Polls screenshots until the atlas view equals `expected` (a 512x512
        image). The atlas origin comes from the red frame around `current`.
        Returns the atlas origin on the screen."""
        last = {"reason": "no screenshot taken"}

        def probe():
            self.ensure_running(f"waiting for {what}")
            shot, (ox, oy) = self.window_shot(wid)
            corner = self.locate_frame(shot)
            if corner is None:
                last["reason"] = "no complete 64x64 red frame found in the window"
                return None
            ax = corner[0] - (current % 8) * TILE
            ay = corner[1] - (current // 8) * TILE
            if ax < 0 or ay < 0 or ax + ATLAS_SIDE > shot.width or ay + ATLAS_SIDE > shot.height:
                last["reason"] = (f"frame at {corner} in the window puts the 512x512 atlas "
                                  f"outside the {shot.width}x{shot.height} window")
                return None
            atlas = shot.crop((ax, ay, ax + ATLAS_SIDE, ay + ATLAS_SIDE))
            bad, examples = compare_images(atlas, expected, skip=focus_ring(current) | set(skip))
            if bad:
                last["reason"] = (f"{bad} atlas pixels differ (atlas at window offset "
                                  f"({ax},{ay})): " + "; ".join(examples))
                return None
            return ox + ax, oy + ay

        try:
            origin = poll(what, timeout, 0.5, probe)
        except E2EFailure as e:
            raise type(e)(f"{e}; last check: {last['reason']}") from None
        log(f"{what}: seen, atlas at screen {origin}")
        return origin

    # -- the fixture file ----------------------------------------------------

    def open_by_typing(self, main_wid, path):
        """Ctrl+O, type the full path into the dialog's file-name field, Return."""
        self.key(main_wid, "ctrl+o")
        dialog = self.wait_window(OPEN_TITLE, timeout=30)
        # Select whatever the name field offers first, so typing replaces it.
        self.key(dialog, "ctrl+a")
        self.type_text(dialog, path)
        self.key(dialog, "Return")
        try:
            self.wait_window_gone(dialog, timeout=5)
        except E2EFailure:
            # A completion popup may take the first Return; a second one accepts.
            if dialog in find_windows(".*"):
                log("dialog still open after Return; pressing Return again")
                self.key(dialog, "Return")
            self.wait_window_gone(dialog, timeout=20)

    def open_fixture(self, main_wid):
        """Writes the fixture file into this session's data folder and opens it
        through File > Open as a user would; once the main window's caption
        names it and the atlas shows every tile of it, returns the file's path
        and the atlas's corner on the screen."""
        path = os.path.join(self.tmp, "data", FIXTURE_NAME)
        os.makedirs(os.path.dirname(path))
        write_fixture_floors(path)
        self.open_by_typing(main_wid, path)
        # The caption names the file once the read has succeeded.
        loaded = self.wait_window(f"{MAIN_TITLE} - {FIXTURE_NAME}", timeout=20)
        if loaded != main_wid:
            raise E2EFailure(f"the caption changed on window {loaded}, not on the main window {main_wid}")
        corner = self.wait_atlas(main_wid, expected_atlas(fixture_tile_image, current=0),
                                 current=0, what="the atlas of the file")
        return path, corner

    def select_slot(self, main_wid, corner, slot, at=(32, 32)):
        """Clicks at `at` inside slot's tile of the fixture's atlas, whose
        corner is `corner`, and waits for the frame around it; returns the
        atlas as read with slot selected."""
        ax, ay = corner
        self.click(ax + (slot % 8) * TILE + at[0], ay + (slot // 8) * TILE + at[1])
        as_read = expected_atlas(fixture_tile_image, current=slot)
        self.wait_atlas(main_wid, as_read, current=slot, what=f"the frame around slot {slot}")
        return as_read

    # -- ending --------------------------------------------------------------

    def quit_and_check_exit(self, wid, timeout=20, unsaved=False):
        """Ctrl+Q; with unsaved edits the editor asks first, and Return takes
        the question's default, Save: the tests edit throwaway copies."""
        self.key(wid, "ctrl+q")
        if unsaved:
            question = self.wait_window("Unsaved Changes", timeout=timeout)
            self.key(question, "Return")
        try:
            status = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise E2EFailure(f"the editor was still running {timeout} s after Ctrl+Q")
        if status != 0:
            raise E2EFailure(f"the editor exited with status {status} after Ctrl+Q")
        log("editor exited with status 0 after Ctrl+Q")

    def keep_failure_evidence(self):
        if not self.last_screenshot or not os.path.exists(self.last_screenshot):
            return None
        os.makedirs(self.artifacts, exist_ok=True)
        target = os.path.join(self.artifacts, f"{self.name}-failure-{os.getpid()}.png")
        shutil.copyfile(self.last_screenshot, target)
        return target


def main(name, body):
    """Runs body(session) as one test case; exits 0 on success, 1 on failure."""
    parser = argparse.ArgumentParser(description=f"end-to-end test: {name}")
    parser.add_argument("--editor", required=True, help="path of the editor executable")
    parser.add_argument("--artifacts", default=os.path.join(tempfile.gettempdir(), "vorrel-e2e-artifacts"),
                        help="folder that keeps screenshots of failed runs")
    parser.add_argument("--deadline", type=float, default=100,
                        help="seconds after which the test gives up and cleans up")
    args = parser.parse_args()

    if not os.environ.get("DISPLAY"):
        print(f"FAIL {name}: DISPLAY is not set; run under xvfb-run", flush=True)
        return 1
    for tool in ("xdotool", "xclip", "import", "xdpyinfo"):
        if shutil.which(tool) is None:
            print(f"FAIL {name}: {tool} is not installed (scripts/install-deps.sh)", flush=True)
            return 1

    def on_signal(signum, _frame):
        raise Interrupted(f"interrupted by signal {signum}")

    def on_deadline(_signum, _frame):
        raise Interrupted(f"gave up after {args.deadline:.0f} s")

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGALRM, on_deadline)
    signal.setitimer(signal.ITIMER_REAL, args.deadline)

    session = Session(os.path.abspath(args.editor), args.artifacts, name)
    try:
        session.start()
        body(session)
        signal.setitimer(signal.ITIMER_REAL, 0)
        print(f"PASS {name}", flush=True)
        return 0
    except Exception as e:  # report every kind of failure the same way
        signal.setitimer(signal.ITIMER_REAL, 0)
        print(f"FAIL {name}: {e}", flush=True)
        if not isinstance(e, E2EFailure):
            traceback.print_exc()
        try:
            kept = session.keep_failure_evidence()
        except OSError as copy_error:
            kept = f"(could not keep the screenshot: {copy_error})"
        print(f"  last screenshot: {kept or '(none taken)'}", flush=True)
        output = session.editor_output().strip()
        print("  editor output:" + ("\n" + output if output else " (none)"), flush=True)
        return 1
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        session.cleanup()


if __name__ == "__main__":
    sys.exit("editor_driver.py is a library; run one of the *_test.py scripts")
