#!/usr/bin/env bash
# Regenerates docs/floor-view.png and docs/floor-view-tinted.png, the pictures of View > Floor
# View in docs/manual.md: builds the editor, opens a sample FLOORS file
# (scripts/make-sample-floors.py) through File > Open..., selects one floor, opens View > Floor
# View (Ctrl+Shift+F), and takes the window as it opens, then again with "Tint levels" on
# (Alt+T, the check box's key).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/screenshot-session.sh

plain=${1:-docs/floor-view.png}
tinted=${2:-docs/floor-view-tinted.png}
screenshot_prepare "$plain" "$tinted"

# shellcheck disable=SC2016  # the scene expands its own variables
screenshot_scene 1280x1024x24 '
  plain=$1 tinted=$2
  xdotool mousemove --window "$main" $((6 + 2 * 64 + 32)) $((menu_height + 6 + 3 * 64 + 32)) click 1
  xdotool key --clearmodifiers ctrl+shift+f
  floor=$(wait_for_window "^Floor View\$") || { echo "no Floor View window" >&2; exit 1; }
  xdotool windowfocus --sync "$floor"
  sleep 0.5
  # The pointer over the ground, so that the status bar names the texel under it.
  read -r fx fy fw fh < <(geometry "$floor")
  xdotool mousemove $((fx + fw / 3)) $((fy + fh - 60))
  sleep 0.5
  import -window "$floor" -define png:exclude-chunks=date,time "$plain"
  xdotool key --clearmodifiers alt+t
  sleep 0.5
  import -window "$floor" -define png:exclude-chunks=date,time "$tinted"
  xdotool windowfocus --sync "$main"
  xdotool key --clearmodifiers ctrl+q
  wait_editor_gone
' "$(realpath "$plain")" "$(realpath "$tinted")"

file "$plain" "$tinted"
