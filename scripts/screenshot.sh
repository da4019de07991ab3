#!/usr/bin/env bash
# Regenerates docs/screenshot.png, the picture of the editor on the front page (README.md):
# builds the editor, writes a sample FLOORS file (scripts/make-sample-floors.py), starts the
# editor on a virtual display, opens the file through File > Open... (Ctrl+O, the path typed
# into the dialog, Return), selects one texture and takes a picture of the window. Then it opens
# View > Tiled Preview and View > Palette (Ctrl+T, Ctrl+L), points at one pixel of the tiled
# preview and puts the three windows together in docs/tool-windows.png, which docs/manual.md
# shows.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/screenshot-session.sh

output=${1:-docs/screenshot.png}
output_tools=${2:-docs/tool-windows.png}
screenshot_prepare "$output" "$output_tools"

# shellcheck disable=SC2016  # the scene expands its own variables
screenshot_scene 1280x1024x24 '
  output=$1 output_tools=$2

  # Select the cobblestones in the fourth row, third column, so the frame and the preview show.
  xdotool mousemove --window "$main" $((6 + 2 * 64 + 32)) $((menu_height + 6 + 3 * 64 + 32)) click 1
  xdotool mousemove --window "$main" 700 700
  sleep 1

  import -window "$main" -define png:exclude-chunks=date,time "$output"

  # The tool windows open beside the main window. No window manager runs, so the picture is
  # put together from the three windows, each at its place on the screen, on a plain background.
  open_tool_windows
  sleep 0.5
  # Point into the middle copy of the texture, so the status line under the picture names a pixel.
  read -r tx ty tw th < <(geometry "$tiled")
  xdotool mousemove $((tx + tw / 2 + 3)) $((ty + th / 2 - 20))
  sleep 1
  read -r left top right bottom < <(for w in "$main" "$tiled" "$palette"; do geometry "$w"; done | awk "
    NR == 1 || \$1 < l {l = \$1}  NR == 1 || \$2 < t {t = \$2}
    \$1 + \$3 > r {r = \$1 + \$3}  \$2 + \$4 > b {b = \$2 + \$4}  END {print l, t, r, b}")
  layers=()
  for w in "$main" "$tiled" "$palette"; do
    read -r x y _ _ < <(geometry "$w")
    import -window "$w" "$work/window-$w.png"
    layers+=("$work/window-$w.png" -geometry "+$((x - left))+$((y - top))" -composite)
  done
  convert -size "$((right - left))x$((bottom - top))" xc:"#dcdcdc" "${layers[@]}" \
    -define png:exclude-chunks=date,time "$output_tools"
  xdotool windowfocus --sync "$main"
  xdotool key --clearmodifiers ctrl+q
  wait_editor_gone
' "$(realpath "$output")" "$(realpath "$output_tools")"

file "$output" "$output_tools"
