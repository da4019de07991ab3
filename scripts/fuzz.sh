#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang into build-fuzz/ and runs each one
# for a bounded time, starting from the seed corpus in fuzz/corpus/.
#   bash scripts/fuzz.sh [SECONDS_PER_HARNESS] [HARNESS...]
# Harnesses: floors palette picture manifest folder_slot merge (all when none is
# named). Default 600 s.
# New inputs go to build-fuzz/corpus/<harness>/ (the committed seeds are only
# read); a crash leaves its input in build-fuzz/artifacts/<harness>/ and makes
# the script fail. Each run's log is build-fuzz/fuzz-<harness>.log.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(floors palette picture manifest folder_slot merge)

bash scripts/install-deps.sh
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
cmake --preset fuzz -B "$build_dir" >/dev/null
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}"

status=0
for h in "${harnesses[@]}"; do
  case $h in
    floors) max_len=360000 ;;   # a whole FLOORS file and then some
    palette) max_len=2048 ;;
    picture) max_len=16384 ;;
    manifest) max_len=65536 ;;  # a whole floors.json and then some
    folder_slot) max_len=16384 ;;
    merge) max_len=4096 ;;       # three patches of up to a few hundred bytes each
    *) echo "unknown harness: $h" >&2; exit 2 ;;
  esac
  work="$build_dir/corpus/$h"
  artifacts="$build_dir/artifacts/$h"
  log="$build_dir/fuzz-$h.log"
  mkdir -p "$work" "$artifacts"
  echo "== fuzz_$h for ${seconds}s (log: $log)"
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$build_dir/fuzz/fuzz_$h" -max_total_time="$seconds" -max_len="$max_len" -timeout=30 \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
       "$work" "fuzz/corpus/$h" >"$log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$log" || true
  else
    echo "fuzz_$h found a failure:" >&2
    tail -n 60 "$log" >&2
    status=1
  fi
done
exit $status
