#!/usr/bin/env bash
# Builds the Debian package and takes it through a user's round trip: install it with apt from
# a state where it is not installed, start the installed editor from PATH on a virtual display,
# check that its window appears with the application icon, quit it by Ctrl+Q, uninstall it and
# check that nothing of it is left. Needs root (it installs and removes the package).
# The package is left in the build folder: build-deb/vorrel-floor-editor_<version>_amd64.deb.
set -euo pipefail
cd "$(dirname "$0")/.."

pkg=vorrel-floor-editor
app_id=org.vorrel.FloorEditor
build_dir=${BUILD_DIR:-build-deb}

if [ "$(id -u)" -ne 0 ]; then
  echo "package-deb.sh installs and removes a package: run it as root." >&2
  exit 1
fi

bash scripts/install-deps.sh

is_installed() {
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'
}

installed_paths=(
  /usr/bin/vorrel-floor-editor
  /usr/share/applications/$app_id.desktop
  /usr/share/metainfo/$app_id.metainfo.xml
  /usr/share/mime/packages/$app_id.mime.xml
  /usr/share/icons/hicolor/scalable/apps/$pkg.svg
  /usr/share/icons/hicolor/48x48/apps/$pkg.png
)

echo "== build (Release, $build_dir)"
# The release preset without the benchmarks, which the package does not hold.
cmake --preset release -B "$build_dir" -DVORREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

echo "== cpack -G DEB"
rm -f "$build_dir"/"$pkg"_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
debs=("$build_dir"/"$pkg"_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one .deb, found: ${debs[*]}" >&2; exit 1; }
deb=$(realpath "${debs[0]}")
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb" | awk '{print $6}'

depends=$(dpkg-deb --field "$deb" Depends)
for lib in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins; do
  case ", $depends," in
    *", $lib "* | *", $lib,"*) ;;
    *) echo "Depends lacks $lib: $depends" >&2; exit 1 ;;
  esac
done

echo "== clean state"
if is_installed; then
  apt-get remove -y -qq "$pkg" >/dev/null
fi
for path in "${installed_paths[@]}"; do
  [ ! -e "$path" ] || { echo "$path is there before the install; remove it first" >&2; exit 1; }
done

# Whatever fails from here on, leave the machine without the package.
cleanup() {
  if is_installed; then
    apt-get remove -y -qq "$pkg" >/dev/null || true
  fi
}
trap cleanup EXIT

echo "== apt-get install $deb"
apt-get install -y "$deb"
for path in "${installed_paths[@]}"; do
  [ -e "$path" ] || { echo "the package did not install $path" >&2; exit 1; }
done
[ "$(command -v vorrel-floor-editor)" = /usr/bin/vorrel-floor-editor ] \
  || { echo "vorrel-floor-editor is not found on PATH" >&2; exit 1; }
desktop-file-validate /usr/share/applications/$app_id.desktop
appstreamcli validate --no-net /usr/share/metainfo/$app_id.metainfo.xml
# The system's shared-mime-info trigger has taken the FLOORS type into the database file managers read.
grep -qx "50:application/x-vorrel-floors:FLOORS:cs" /usr/share/mime/globs2 \
  || { echo "the MIME database does not name FLOORS files after the install" >&2; exit 1; }

echo "== start the installed editor under xvfb-run"
# shellcheck disable=SC2016  # the inner script expands its own variables
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  vorrel-floor-editor </dev/null >/tmp/vorrel-deb-smoke.log 2>&1 &
  editor=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name "^Vorrel Floor Editor\$" | head -n 1) || true
  if [ -z "$wid" ]; then
    echo "no window titled \"Vorrel Floor Editor\" appeared within 30 s" >&2
    cat /tmp/vorrel-deb-smoke.log >&2
    kill "$editor" 2>/dev/null || true
    exit 1
  fi
  xwininfo -id "$wid" | grep -E "Absolute upper-left|Width|Height|Map State"
  # The window must carry the application icon, at the theme sizes the package installs.
  icons=$(xprop -id "$wid" _NET_WM_ICON | { grep -o "Icon ([0-9]* x [0-9]*)" || true; } | sort -u | tr "\n" " ")
  echo "window icon sizes: ${icons:-none}"
  case "$icons" in
    *"Icon (48 x 48)"*) ;;
    *) echo "the window has no application icon" >&2; kill "$editor"; exit 1 ;;
  esac
  xdotool windowfocus --sync "$wid"
  xdotool key --clearmodifiers ctrl+q
  for _ in $(seq 50); do
    kill -0 "$editor" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$editor" 2>/dev/null; then
    echo "the editor did not quit on Ctrl+Q" >&2
    kill "$editor"
    exit 1
  fi
  status=0
  wait "$editor" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "the editor quit with status $status" >&2
    cat /tmp/vorrel-deb-smoke.log >&2
    exit 1
  fi
  echo "the window appeared and the editor quit cleanly"
'

echo "== apt-get remove $pkg"
apt-get remove -y "$pkg"
trap - EXIT
if is_installed; then
  echo "$pkg is still installed" >&2
  exit 1
fi
for path in "${installed_paths[@]}"; do
  [ ! -e "$path" ] || { echo "$path is left after the removal" >&2; exit 1; }
done
echo "package round trip passed: $(basename "$deb")"
