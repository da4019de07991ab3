#!/usr/bin/env bash
# Takes docs/edit-menu.png, the picture of the Edit menu as it opens after a Mirror, and
# docs/status-bar.png, the window with the pointer over a floor: builds the editor, opens a
# sample FLOORS file through File > Open..., selects a texture, mirrors it (Alt+I), points at
# another floor, then opens Edit with Alt+E and takes a picture of the window with the menu over it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build_dir=${BUILD_DIR:-build-screenshot}
output=${1:-docs/edit-menu.png}
status_output=${2:-docs/status-bar.png}

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target vorrel-floor-editor

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 scripts/make-sample-floors.py "$work/FLOORS.DAT"
mkdir -p "$(dirname "$output")"

# shellcheck disable=SC2016  # the inner script expands its own variables
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  editor_bin=$1 work=$2 output=$3 status_output=$4

  wait_for_window() {  # title regex -> window id
    timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n 1
  }

  cd "$work"
  "$editor_bin" </dev/null >"$work/editor.log" 2>&1 &
  editor=$!
  trap "kill $editor 2>/dev/null || true" EXIT

  main=$(wait_for_window "^Vorrel Floor Editor\$") || { echo "no editor window" >&2; cat "$work/editor.log" >&2; exit 1; }
  xdotool windowfocus --sync "$main"
  xdotool key --clearmodifiers ctrl+o
  dialog=$(wait_for_window "^Open FLOORS file\$") || { echo "the Open dialog did not appear" >&2; exit 1; }
  xdotool windowfocus --sync "$dialog"
  sleep 0.5
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$work/FLOORS.DAT"
  xdotool key --clearmodifiers Return
  main=$(wait_for_window "^Vorrel Floor Editor - FLOORS.DAT\$") || { echo "the file was not opened" >&2; exit 1; }

  # Slot 12: the fifth tile of the second row (the atlas sits 6 pixels into the window, below
  # the menu bar; the status bar, about 22 pixels, lies below it). A click lands well inside
  # the tile even when these heights are a few pixels off.
  menu_height=$(( $(xwininfo -id "$main" | sed -n "s/^ *Height: //p") - 524 - 22 ))
  [ "$menu_height" -ge 0 ] || menu_height=25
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
  for _ in $(seq 50); do kill -0 "$editor" 2>/dev/null || break; sleep 0.2; done
' screenshot "$(realpath "$build_dir/app/vorrel-floor-editor")" "$work" "$(realpath "$output")" "$(realpath "$status_output")"

file "$output" "$status_output"
