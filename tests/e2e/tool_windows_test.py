"""View > Tiled Preview and View > Palette in the real program: both tool
windows open from their shortcuts, the tiled preview shows the selected slot
3 x 3 times at zoom 2 pixel for pixel, follows a Mirror, the palette grid
frames the entries the slot uses, and Ctrl+Q still ends the program."""

import sys

from PIL import Image, ImageOps

import editor_driver as drv

SLOT = 5
ZOOM = 2
CELL = 21  # palette grid pitch at a screen scale of one
GRID_LINE = (128, 128, 128)
BLACK = (0, 0, 0)


def tiled(tile):
    """The tiled preview of level 0 at ZOOM: 3 x 3 copies, each pixel a ZOOM-square."""
    side = 3 * drv.TILE
    picture = Image.new("RGB", (side, side))
    for row in range(3):
        for column in range(3):
            picture.paste(tile, (column * drv.TILE, row * drv.TILE))
    return picture.resize((side * ZOOM, side * ZOOM), Image.NEAREST)


def find_picture(shot, expected):
    """Top-left corner of `expected` inside `shot`, or None."""
    spx, epx = shot.load(), expected.load()
    w, h = expected.size
    probes = [(0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1), (w // 2, h // 2), (7, 13)]
    for y in range(shot.height - h + 1):
        for x in range(shot.width - w + 1):
            if all(spx[x + px, y + py] == epx[px, py] for px, py in probes):
                bad, _ = drv.compare_images(shot.crop((x, y, x + w, y + h)), expected)
                if bad == 0:
                    return x, y
    return None


def wait_tiled(session, wid, expected, what):
    last = {"shot": None}

    def probe():
        session.ensure_running(f"waiting for {what}")
        shot, origin = session.window_shot(wid)
        last["shot"] = shot
        corner = find_picture(shot, expected)
        return None if corner is None else (origin[0] + corner[0], origin[1] + corner[1])

    where = drv.poll(what, 20, 0.5, probe)
    drv.log(f"{what}: seen at screen {where}")
    return where


def find_grid(shot):
    """Top-left corner of the palette grid: a grid-line pixel with entry 0's
    colour just inside it and grid line again at the far corner."""
    px = shot.load()
    side = 16 * CELL
    entry0 = drv.KNOWN_COLOURS[0]
    for y in range(shot.height - side):
        for x in range(shot.width - side):
            if px[x, y] == GRID_LINE and px[x + CELL // 2, y + CELL // 2] == entry0 \
                    and px[x + side, y + side] == GRID_LINE and px[x + 1, y + 1] == entry0:
                return x, y
    return None


def check_palette(shot, used):
    corner = find_grid(shot)
    if corner is None:
        raise drv.E2EFailure("no 16 x 16 palette grid found in the Palette window")
    px = shot.load()
    for index, colour in drv.KNOWN_COLOURS.items():
        left = corner[0] + (index % 16) * CELL + 1
        top = corner[1] + (index // 16) * CELL + 1
        centre = px[left + CELL // 2, top + CELL // 2]
        if centre != colour:
            raise drv.E2EFailure(f"swatch {index} shows {centre}, expected {colour}")
        edge = px[left, top + CELL // 2]
        inner = px[left + 2, top + CELL // 2]
        framed = edge == BLACK and inner == drv.WHITE
        if framed != (index in used):
            raise drv.E2EFailure(f"swatch {index}: edge {edge}, inside it {inner}; "
                                 f"it should {'' if index in used else 'not '}be framed")
    drv.log(f"palette grid at window offset {corner}; used entries {sorted(used)} framed, others not")


def body(session):
    wid = session.wait_window(drv.MAIN_TITLE)
    _, corner = session.open_fixture(wid)
    session.select_slot(wid, corner, SLOT)

    session.key(wid, "ctrl+t")
    tiled_wid = session.wait_window("Tiled Preview")
    session.key(wid, "ctrl+l")
    palette_wid = session.wait_window("Palette")
    # Nothing may point at the pictures while they are compared.
    drv.run_tool(["xdotool", "mousemove", "0", "0"])

    tile = drv.fixture_tile_image(SLOT)
    wait_tiled(session, tiled_wid, tiled(tile), f"slot {SLOT} tiled 3 x 3 at zoom {ZOOM}")
    shot, _ = session.window_shot(palette_wid)
    check_palette(shot, used={drv.FILL_INDICES[SLOT], drv.MARKER_INDEX})

    # Alt+I mirrors the slot in the main window; the preview follows at once.
    session.key(wid, "alt+i")
    wait_tiled(session, tiled_wid, tiled(ImageOps.mirror(tile)), "the mirrored slot in the tiled preview")

    session.quit_and_check_exit(wid, unsaved=True)


if __name__ == "__main__":
    sys.exit(drv.main("tool_windows", body))
