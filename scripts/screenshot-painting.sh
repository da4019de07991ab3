#!/usr/bin/env bash
# Regenerates docs/painting.png, the README's picture of painting in the Tiled Preview: builds
# the editor, opens a sample FLOORS file (scripts/make-sample-floors.py) through File > Open...,
# selects one floor, opens View > Tiled Preview (Ctrl+T) and View > Palette (Ctrl+L), and takes
# the picture in the middle of a Pencil stroke across a seam, with the button still held.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build_dir=${BUILD_DIR:-build-screenshot}
output=${1:-docs/painting.png}

cmake --preset default -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target vorrel-floor-editor

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 scripts/make-sample-floors.py "$work/FLOORS.DAT"
mkdir -p "$(dirname "$output")"

# shellcheck disable=SC2016  # the inner script expands its own variables
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -euo pipefail
  editor_bin=$1 work=$2 output=$3

  wait_for_window() {  # title regex -> window id
    timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n 1
  }
  geometry() {  # window id -> x y width height
    xwininfo -id "$1" | awk "/Absolute upper-left X/{x=\$4} /Absolute upper-left Y/{y=\$4}
      /Width:/{w=\$2} /Height:/{h=\$2} END{print x, y, w, h}"
  }

  cd "$work"
  "$editor_bin" </dev/null >"$work/editor.log" 2>&1 &
  editor=$!
  trap "kill $editor 2>/dev/null || true" EXIT

  main=$(wait_for_window "^Vorrel Floor Editor\$") || { echo "no editor window" >&2; exit 1; }
  xdotool windowfocus --sync "$main"
  xdotool key --clearmodifiers ctrl+o
  dialog=$(wait_for_window "^Open FLOORS file\$") || { echo "the Open dialog did not appear" >&2; exit 1; }
  xdotool windowfocus --sync "$dialog"
  sleep 0.5
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$work/FLOORS.DAT"
  xdotool key --clearmodifiers Return
  main=$(wait_for_window "^Vorrel Floor Editor - FLOORS.DAT\$") || { echo "the file was not opened" >&2; exit 1; }
  menu_height=$(( $(xwininfo -id "$main" | sed -n "s/^ *Height: //p") - 524 ))
  [ "$menu_height" -ge 0 ] || menu_height=25
  xdotool mousemove --window "$main" $((6 + 2 * 64 + 32)) $((menu_height + 6 + 3 * 64 + 32)) click 1

  xdotool key --clearmodifiers ctrl+t
  tiled=$(wait_for_window "^Tiled Preview\$") || { echo "no Tiled Preview window" >&2; exit 1; }
  xdotool windowfocus --sync "$main"
  xdotool key --clearmodifiers ctrl+l
  palette=$(wait_for_window "^Palette\$") || { echo "no Palette window" >&2; exit 1; }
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
  for _ in $(seq 50); do kill -0 "$editor" 2>/dev/null || break; sleep 0.2; done
' screenshot "$(realpath "$build_dir/app/vorrel-floor-editor")" "$work" "$(realpath "$output")"

file "$output"
