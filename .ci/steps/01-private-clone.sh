#!/usr/bin/env bash
# The tests that run the tool as the user nobody, from a clone inside a folder that nobody
# may enter (mode 0700, as root's home or any mktemp -d folder is): they must pass wherever
# the repository lies. Only the three test programs that hold them are built there, with the
# machine's compiler cache, and only those tests are run; the main suite runs the rest.
# As a user other than root the permission bits count without a switch, and this proves
# nothing more than the main suite.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
chmod 0700 "$private"
git clone --quiet --no-hardlinks "$root" "$private/vorrel"
cd "$private/vorrel"

launcher=()
if command -v ccache >/dev/null; then
  # Paths inside the clone are hashed relative to it, so a clone in a new folder each run
  # finds what earlier builds put in the cache.
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake --preset default -B build -DVORREL_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build build -j"$(nproc)" --target cli_tests cli_batch_promises_tests cli_version_control_tests

# Every test that starts vorrel-floors as nobody (TRunAs::Unprivileged).
as_nobody='^Permissions/FloorsToolFailures\.|^Links/FloorsToolFailures\.[^ ]*ReadOnlyFolder|'
as_nobody+='/ReadOnlyFolder\.RefusesToWriteFloorsInPlace/|\.MergeIntoAReadOnlyFolderWritesNothing'
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 300 -R "$as_nobody" --no-tests=error
