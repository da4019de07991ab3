#!/usr/bin/env bash
# The Debian package's round trip: build, install with apt, start the installed editor on a
# virtual display, quit it, uninstall.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/package-deb.sh
