#!/usr/bin/env bash
# Runs the core test programs (document, palette, imaging) under Valgrind's
# memcheck: any memory error or definite leak fails the run. Too slow for
# every CI run; run it by hand after changing the core:
#   bash scripts/valgrind.sh [extra gtest arguments, e.g. --gtest_filter=...]
# Builds without sanitizers into build-valgrind/ (memcheck and ASan do not mix).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build_dir=${VALGRIND_BUILD_DIR:-build-valgrind}
tests=(document_tests palette_tests imaging_tests)
cmake --preset default -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "${tests[@]}"

export QT_QPA_PLATFORM=offscreen
status=0
for t in "${tests[@]}"; do
  exe=$(find "$build_dir/tests" -type f -name "$t" -perm -u+x | head -n 1)
  if [ -z "$exe" ]; then
    echo "$t was not built" >&2
    status=1
    continue
  fi
  log="$build_dir/valgrind-$t.log"
  echo "== $t under memcheck (log: $log)"
  # A texture set is about 700 KB and the tests keep several on the stack, so
  # one test's frame can be megabytes: not a switch of stacks, as memcheck
  # would otherwise assume.
  if valgrind --tool=memcheck --error-exitcode=99 --max-stackframe=16777216 --main-stacksize=67108864 --leak-check=full --show-leak-kinds=definite \
       --errors-for-leak-kinds=definite --track-origins=yes --log-file="$log" \
       "$exe" --gtest_brief=1 "$@"; then
    grep -E 'ERROR SUMMARY|definitely lost' "$log" || true
  else
    echo "$t failed under memcheck:" >&2
    grep -E 'ERROR SUMMARY|definitely lost|Invalid|uninitialised|FAILED' "$log" >&2 || true
    status=1
  fi
done
exit $status
