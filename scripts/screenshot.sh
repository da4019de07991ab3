#!/usr/bin/env bash
# Regenerates docs/screenshot.png, the README's picture of the editor: builds the editor, writes
# a sample FLOORS file (scripts/make-sample-floors.py), starts the editor on a virtual display,
# opens the file through File > Open... (Ctrl+O, the path typed into the dialog, Return), selects
# one texture and takes a picture of the window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build_dir=${BUILD_DIR:-build-screenshot}
output=${1:-docs/screenshot.png}

cmake --preset default -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target vorrel-floor-editor

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 scripts/make-sample-floors.py "$work/FLOORS.DAT"
mkdir -p "$(dirname "$output")"

# shellcheck disable=SC2016  # the inner script expands its own variables
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  editor_bin=$1 work=$2 output=$3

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
  # Select whatever name the field holds, so the typed path replaces it.
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$work/FLOORS.DAT"
  xdotool key --clearmodifiers Return
  main=$(wait_for_window "^Vorrel Floor Editor - FLOORS.DAT\$") || { echo "the file was not opened" >&2; exit 1; }

  # Select the cobblestones in the fourth row, third column, so the frame and the preview show.
  # The atlas sits 6 pixels into the window below the menu bar; the window is 524 pixels taller
  # than its menu bar (the 514-pixel atlas panel with 5 pixels of space above and below).
  menu_height=$(( $(xwininfo -id "$main" | sed -n "s/^ *Height: //p") - 524 ))
  [ "$menu_height" -ge 0 ] || menu_height=25
  xdotool mousemove --window "$main" $((6 + 2 * 64 + 32)) $((menu_height + 6 + 3 * 64 + 32)) click 1
  xdotool mousemove --window "$main" 700 700
  sleep 1

  import -window "$main" -define png:exclude-chunks=date,time "$output"
  xdotool windowfocus --sync "$main"
  xdotool key --clearmodifiers ctrl+q
  for _ in $(seq 50); do kill -0 "$editor" 2>/dev/null || break; sleep 0.2; done
' screenshot "$(realpath "$build_dir/app/vorrel-floor-editor")" "$work" "$(realpath "$output")"

file "$output"
