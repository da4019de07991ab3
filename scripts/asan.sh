#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (the asan preset) and runs the whole test suite there. Any finding fails a test:
# both sanitizers stop the program at the first report, and LeakSanitizer
# checks every test process at exit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/install-deps.sh
build_dir=${ASAN_BUILD_DIR:-build-asan}
cmake --preset asan -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
status=0
(cd "$build_dir" && ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@") || status=$?
# Where the suite's time goes under the sanitizers, whether it passed or not.
bash scripts/slowest-tests.sh "$build_dir"
exit $status
