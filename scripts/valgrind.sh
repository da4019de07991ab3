#!/usr/bin/env bash
# Runs the core test programs (document, palette, imaging) under Valgrind's
# memcheck: any memory error or definite leak fails the run. CI runs it as
# .ci/steps/40-valgrind.sh; by hand after changing the core:
#   bash scripts/valgrind.sh [extra gtest arguments, e.g. --gtest_filter=...]
# Uses the main build folder ($BUILD_DIR, default build/, the default preset, which has no
# sanitizers: memcheck and ASan do not mix), so in CI the programs scripts/test.sh
# built are the ones checked, not a second copy of them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build_dir=${BUILD_DIR:-build}
tests=(document_tests palette_tests imaging_tests tool_views_tests)
[ -f "$build_dir/CMakeCache.txt" ] || cmake --preset default -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "${tests[@]}"

export QT_QPA_PLATFORM=offscreen
# Qt compiles regular expressions to machine code at run time, where memcheck
# can follow neither symbols nor which bytes were set: it reports jumps on
# unset values inside that code. Interpreted, the same matches are checked.
export QT_ENABLE_REGEXP_JIT=0

# One program under memcheck; its result is its exit status, its report goes to its log.
check() {
  local exe=$1 log=$2
  shift 2
  # A texture set is about 700 KB and the tests keep several on the stack, so
  # one test's frame can be megabytes: not a switch of stacks, as memcheck
  # would otherwise assume.
  valgrind --tool=memcheck --error-exitcode=99 --max-stackframe=16777216 --main-stacksize=67108864 --leak-check=full --show-leak-kinds=definite \
    --errors-for-leak-kinds=definite --track-origins=yes --log-file="$log" \
    "$exe" --gtest_brief=1 "$@" >"$log.out" 2>&1
}

# memcheck runs a program's threads one at a time, so each program keeps one core busy:
# VALGRIND_JOBS of them (default: one per core) run side by side.
parallel=${VALGRIND_JOBS:-$(nproc)}
[ "$parallel" -ge 1 ] || parallel=1
declare -A pid_of
running=0
status=0
for t in "${tests[@]}"; do
  exe=$(find "$build_dir/tests" -type f -name "$t" -perm -u+x | head -n 1)
  if [ -z "$exe" ]; then
    echo "$t was not built" >&2
    status=1
    continue
  fi
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "== $t under memcheck (log: $build_dir/valgrind-$t.log)"
  check "$exe" "$build_dir/valgrind-$t.log" "$@" &
  pid_of[$t]=$!
  running=$((running + 1))
done

# Results in the list's order, whichever finished first.
for t in "${tests[@]}"; do
  [ -n "${pid_of[$t]:-}" ] || continue
  log="$build_dir/valgrind-$t.log"
  if wait "${pid_of[$t]}"; then
    echo "$t:"
    grep -E 'ERROR SUMMARY|definitely lost' "$log" || true
  else
    echo "$t failed under memcheck:" >&2
    grep -E 'ERROR SUMMARY|definitely lost|Invalid|uninitialised' "$log" >&2 || true
    tail -n 40 "$log.out" >&2
    status=1
  fi
done
exit $status
