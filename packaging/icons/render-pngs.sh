#!/usr/bin/env bash
# Renders the PNG sizes of the application icon from its SVG. The PNGs are committed, so
# building and installing need no SVG renderer; run this again after editing the SVG.
set -euo pipefail
cd "$(dirname "$0")"

command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing (Debian package librsvg2-bin)" >&2; exit 1; }

for size in 16 32 48 64 128 256; do
  out=hicolor/${size}x${size}/apps/vorrel-floor-editor.png
  mkdir -p "$(dirname "$out")"
  rsvg-convert --width "$size" --height "$size" --output "$out" vorrel-floor-editor.svg
  echo "$out"
done
