#!/usr/bin/env bash
# Regenerates docs/painting.png, the picture of painting in the Tiled Preview in docs/manual.md:
# builds the editor, opens a sample FLOORS file (scripts/make-sample-floors.py) through
# File > Open..., selects one floor, opens View > Tiled Preview (Ctrl+T) and View > Palette
# (Ctrl+L), and takes the picture in the middle of a Pencil stroke across a seam, with the
# button still held.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/screenshot-session.sh

output=${1:-docs/painting.png}
screenshot_prepare "$output"

# shellcheck disable=SC2016  # the scene expands its own variables
screenshot_scene 1280x1024x24 '
  output=$1
  xdotool mousemove --window "$main" $((6 + 2 * 64 + 32)) $((menu_height + 6 + 3 * 64 + 32)) click 1

  open_tool_windows
  sleep 0.5
  # Choose a red as primary in the Palette window: the swatch of entry 163 (row 10, column 3).
  read -r px py pw ph < <(geometry "$palette")
  xdotool mousemove $((px + (pw - 337) / 2 + 3 * 21 + 10)) $((py + 11 + 10 * 21 + 10)) click 1
  sleep 0.3
  # A stroke across the seam between the first and the middle copy, the button held for the picture.
  read -r tx ty tw th < <(geometry "$tiled")
  cx=$((tx + tw / 2)) cy=$((ty + th / 2))
  xdotool mousemove $((cx - 90)) $((cy - 40)) mousedown 1
  for step in $(seq 1 12); do
    xdotool mousemove $((cx - 90 + step * 10)) $((cy - 40 + step * 4))
    sleep 0.05
  done
  sleep 0.5
  import -window "$tiled" -define png:exclude-chunks=date,time "$output"
  xdotool mouseup 1
  xdotool windowfocus --sync "$main"
  xdotool key --clearmodifiers ctrl+q
  sleep 0.5
  # Unsaved edits are asked about: discard them.
  xdotool key --clearmodifiers alt+d 2>/dev/null || true
  wait_editor_gone
' "$(realpath "$output")"

file "$output"
