#!/usr/bin/env bash
# Takes docs/edit-menu.png, the picture of the Edit menu as it opens after a Mirror, and
# docs/status-bar.png, the window with the pointer over a floor: builds the editor, opens a
# sample FLOORS file through File > Open..., selects a texture, mirrors it (Alt+I), points at
# another floor, then opens Edit with Alt+E and takes a picture of the window with the menu over it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/screenshot-session.sh

output=${1:-docs/edit-menu.png}
status_output=${2:-docs/status-bar.png}
screenshot_prepare "$output" "$status_output"

# shellcheck disable=SC2016  # the scene expands its own variables
screenshot_scene 1024x768x24 '
  output=$1 status_output=$2

  # Slot 12: the fifth tile of the second row.
  xdotool mousemove --window "$main" $((6 + 4 * 64 + 32)) $((menu_height + 6 + 1 * 64 + 32)) click 1
  xdotool mousemove --window "$main" 700 700
  xdotool windowfocus --sync "$main"
  xdotool key --clearmodifiers alt+i
  sleep 0.5
  # The status bar names the pixel under the pointer: point into slot 19.
  xdotool mousemove --window "$main" $((6 + 3 * 64 + 33)) $((menu_height + 6 + 2 * 64 + 19))
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$main")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -define png:exclude-chunks=date,time "$status_output"
  xdotool mousemove --window "$main" 700 700
  xdotool key --clearmodifiers alt+e
  sleep 1

  # The menu is a window of its own over the main one: take the screen, keep the main window.
  eval "$(xdotool getwindowgeometry --shell "$main")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -define png:exclude-chunks=date,time "$output"
  xdotool key --clearmodifiers Escape
  xdotool windowfocus --sync "$main"
  xdotool key --clearmodifiers ctrl+q
  wait_editor_gone
' "$(realpath "$output")" "$(realpath "$status_output")"

file "$output" "$status_output"
