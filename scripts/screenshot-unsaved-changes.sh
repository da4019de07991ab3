#!/usr/bin/env bash
# Takes docs/unsaved-changes.png, the picture of the question asked before unsaved edits are
# lost: builds the editor, opens a sample FLOORS file through File > Open..., mirrors a texture
# (Alt+I), presses Ctrl+Q and takes a picture of the window with the question over it. Then it
# cancels the question, undoes the edit and quits.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/screenshot-session.sh

output=${1:-docs/unsaved-changes.png}
screenshot_prepare "$output"

# shellcheck disable=SC2016  # the scene expands its own variables
screenshot_scene 1024x768x24 '
  output=$1

  # Slot 12: the fifth tile of the second row.
  xdotool mousemove --window "$main" $((6 + 4 * 64 + 32)) $((menu_height + 6 + 1 * 64 + 32)) click 1
  xdotool mousemove --window "$main" 700 700
  xdotool windowfocus --sync "$main"
  xdotool key --clearmodifiers alt+i
  wait_for_window "^Vorrel Floor Editor - FLOORS.DAT\\*\$" >/dev/null || { echo "the edit was not marked" >&2; exit 1; }
  xdotool key --clearmodifiers ctrl+q
  question=$(wait_for_window "^Unsaved Changes\$") || { echo "no question before quitting" >&2; exit 1; }
  sleep 1

  # The question is a window of its own over the main one: take the screen, keep the main window.
  eval "$(xdotool getwindowgeometry --shell "$main")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -define png:exclude-chunks=date,time "$output"
  xdotool windowfocus --sync "$question"
  xdotool key --clearmodifiers Escape
  xdotool windowfocus --sync "$main"
  xdotool key --clearmodifiers ctrl+z
  xdotool key --clearmodifiers ctrl+q
  wait_editor_gone
' "$(realpath "$output")"

file "$output"
