#!/usr/bin/env bash
# Lists the longest tests of a build folder's last ctest run, longest first, with the sum of
# all tests' times: where a suite's time goes. scripts/test.sh and scripts/asan.sh call it
# after their run, passed or failed.
#   bash scripts/slowest-tests.sh [BUILD_DIR] [HOW_MANY]     (defaults: build, 15)
set -euo pipefail

build_dir=${1:-build}
count=${2:-15}
log=$build_dir/Testing/Temporary/LastTest.log
if [ ! -f "$log" ]; then
  echo "no test log in $build_dir: nothing to rank" >&2
  exit 0
fi

# ctest writes each test's name on a "N/M Test: name" line and its time on a later
# "Test time = S sec" line, the tests one after another even when they ran side by side.
times=$(awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); next }
  /^Test time = / && name != "" { printf "%10.2f s  %s\n", $4, name; name = "" }
' "$log" | sort -rn)
echo "== the $count longest tests of $build_dir (each one's own time; they run side by side)"
awk -v count="$count" 'NR <= count' <<<"$times"
awk '{ total += $1 } END { printf "%10.2f s  all %d tests together\n", total, NR }' <<<"$times"
