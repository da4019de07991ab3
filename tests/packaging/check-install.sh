#!/usr/bin/env bash
# Installs the build into an empty prefix and checks that the launcher, the metadata and the
# icon theme files fit together there: the launcher starts an installed program, its icon name
# has every theme size, the metadata names the installed launcher, and the FLOORS type that the
# launcher opens is installed and names FLOORS files.
# Usage: check-install.sh BUILD_DIR PREFIX APP_ID ICON_NAME EXPECT_EDITOR(0|1)
set -euo pipefail
build=$1 prefix=$2 app_id=$3 icon=$4 expect_editor=$5

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
mimexml=$prefix/share/mime/packages/$app_id.mime.xml
floors_type=application/x-vorrel-floors
[ -f "$desktop" ] || fail "no launcher at $desktop"
[ -f "$metainfo" ] || fail "no metadata at $metainfo"
[ -f "$mimexml" ] || fail "no MIME type at $mimexml"
[ "$failures" -eq 0 ] || exit 1

desktop-file-validate "$desktop" || fail "installed launcher does not validate"
appstreamcli validate --no-net "$metainfo" >/dev/null || fail "installed metadata does not validate"

exec_line=$(sed -n 's/^Exec=//p' "$desktop")
icon_line=$(sed -n 's/^Icon=//p' "$desktop")
# The editor opens one local file named after it, so the launcher hands it one (%f), never addresses.
[ "$exec_line" = "vorrel-floor-editor %f" ] || fail "launcher runs '$exec_line', not 'vorrel-floor-editor %f'"
mime_line=$(sed -n 's/^MimeType=//p' "$desktop")
[ "$mime_line" = "$floors_type;" ] || fail "launcher opens '$mime_line', not $floors_type"
[ "$icon_line" = "$icon" ] || fail "launcher names icon '$icon_line', not $icon"

if [ "$expect_editor" = 1 ]; then
  [ -x "$prefix/bin/vorrel-floor-editor" ] || fail "editor not installed to bin/"
fi

[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon"
for size in 16 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
  if [ ! -f "$png" ]; then
    fail "no ${size}x${size} icon"
  elif ! file "$png" | grep -q "PNG image data, $size x $size,"; then
    fail "$png is not a ${size}x${size} PNG: $(file -b "$png")"
  fi
done

grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" \
  || fail "metadata does not launch $app_id.desktop"

# The database a file manager reads, built from the installed type alone: a file named FLOORS is
# of the launcher's type.
mimedb=$prefix/share/mime
update-mime-database "$mimedb" >/dev/null 2>&1 || fail "the installed MIME type does not build a database"
grep -qx "50:$floors_type:FLOORS:cs" "$mimedb/globs2" 2>/dev/null \
  || fail "the MIME database does not name FLOORS files $floors_type: $(cat "$mimedb/globs2" 2>/dev/null)"
grep -q "<mediatype>$floors_type</mediatype>" "$metainfo" || fail "metadata does not name $floors_type"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "install layout under $prefix is complete"
