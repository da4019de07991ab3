#!/usr/bin/env bash
# Installs everything the editor, its tests, benchmarks and tools need, from Debian's packages.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  cmake g++ make pkgconf
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-qpa-plugins libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool xclip imagemagick libxdamage-dev
  clang libclang-rt-14-dev llvm clang-format clang-tidy
  valgrind python3 python3-pil
  desktop-file-utils appstream dpkg-dev file librsvg2-bin
  git
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run this script as root (or install them yourself)." >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
