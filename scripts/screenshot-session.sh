# shellcheck shell=bash
# Shared by the screenshot scripts (scripts/screenshot*.sh), which source it from the project's
# root: builds the editor, writes a sample FLOORS file (scripts/make-sample-floors.py) and runs
# a scene on a virtual display with the editor started and that file opened through
# File > Open... (Ctrl+O, the path typed into the dialog, Return), as a user would.

# Builds the editor into $BUILD_DIR (default build-screenshot/), writes the sample into a
# temporary folder, $work, removed when the script ends, and makes the folders of the pictures
# named as arguments.
screenshot_prepare() {
  bash scripts/install-deps.sh
  build_dir=${BUILD_DIR:-build-screenshot}
  cmake --preset default -B "$build_dir" >/dev/null
  cmake --build "$build_dir" -j"$(nproc)" --target vorrel-floor-editor
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  python3 scripts/make-sample-floors.py "$work/FLOORS.DAT"
  local picture
  for picture in "$@"; do
    mkdir -p "$(dirname "$picture")"
  done
}

# What every scene starts with, in the shell on the virtual display: the functions
# wait_for_window, geometry, open_tool_windows and wait_editor_gone; the editor ($editor)
# started in $work with the sample opened in its main window ($main); and $menu_height, how far
# below the window's top the atlas panel starts. The scene's own arguments follow as $1, $2, ...
# shellcheck disable=SC2016  # the scene's shell expands these
screenshot_scene_start='
  set -euo pipefail
  editor_bin=$1 work=$2
  shift 2

  wait_for_window() {  # title regex -> window id
    timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n 1
  }
  geometry() {  # window id -> x y width height
    xwininfo -id "$1" | awk "/Absolute upper-left X/{x=\$4} /Absolute upper-left Y/{y=\$4}
      /Width:/{w=\$2} /Height:/{h=\$2} END{print x, y, w, h}"
  }
  open_tool_windows() {  # View > Tiled Preview and View > Palette -> $tiled, $palette
    xdotool key --clearmodifiers ctrl+t
    tiled=$(wait_for_window "^Tiled Preview\$") || { echo "no Tiled Preview window" >&2; exit 1; }
    xdotool windowfocus --sync "$main"
    xdotool key --clearmodifiers ctrl+l
    palette=$(wait_for_window "^Palette\$") || { echo "no Palette window" >&2; exit 1; }
  }
  wait_editor_gone() {  # after the last key: up to ten seconds for the editor to end
    for _ in $(seq 50); do kill -0 "$editor" 2>/dev/null || break; sleep 0.2; done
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

  # The atlas sits 6 pixels into the window below the menu bar; the window is 524 pixels taller
  # than its menu bar and status bar (the 514-pixel atlas panel with 5 pixels of space above
  # and below), the status bar about 22 pixels. A click at the middle of a tile lands well inside
  # it even when these heights are a few pixels off.
  menu_height=$(( $(xwininfo -id "$main" | sed -n "s/^ *Height: //p") - 524 - 22 ))
  [ "$menu_height" -ge 0 ] || menu_height=25
'

# Runs a scene, the shell script $2, on a virtual display of size $1 (such as 1280x1024x24)
# after $screenshot_scene_start; the arguments after those two are the scene's own.
screenshot_scene() {
  local screen=$1 scene=$2
  shift 2
  xvfb-run -a -s "-screen 0 $screen" bash -c "$screenshot_scene_start$scene" screenshot \
    "$(realpath "$build_dir/app/vorrel-floor-editor")" "$work" "$@"
}
