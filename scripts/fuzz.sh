#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang into build-fuzz/ and runs each one
# for a bounded time, starting from the seed corpus in fuzz/corpus/.
#   bash scripts/fuzz.sh [SECONDS_PER_HARNESS] [HARNESS...]
# Harnesses: floors palette picture manifest folder_slot merge (all when none is
# named). Default 600 s.
# New inputs go to build-fuzz/corpus/<harness>/ (the committed seeds are only
# read); a crash leaves its input in build-fuzz/artifacts/<harness>/ and makes
# the script fail. Each run's log is build-fuzz/fuzz-<harness>.log.
# Each harness is one process on one core, so FUZZ_JOBS of them (default: one
# per core) run side by side: the same time per harness, a fraction of the wait.
# A new harness needs its name in the list below and its longest input in the case.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(floors palette picture manifest folder_slot merge)

max_len_of() {
  case $1 in
    floors) echo 360000 ;;   # a whole FLOORS file and then some
    palette) echo 2048 ;;
    picture) echo 16384 ;;
    manifest) echo 65536 ;;  # a whole floors.json and then some
    folder_slot) echo 16384 ;;
    merge) echo 4096 ;;       # three patches of up to a few hundred bytes each
    *) return 1 ;;
  esac
}
for h in "${harnesses[@]}"; do
  max_len_of "$h" >/dev/null || { echo "unknown harness: $h" >&2; exit 2; }
done

bash scripts/install-deps.sh
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
cmake --preset fuzz -B "$build_dir" >/dev/null
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}"

# One harness's run; its result is its exit status, its report goes to its log.
run_harness() {
  local h=$1
  local work="$build_dir/corpus/$h" artifacts="$build_dir/artifacts/$h"
  mkdir -p "$work" "$artifacts"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build_dir/fuzz/fuzz_$h" -max_total_time="$seconds" -max_len="$(max_len_of "$h")" -timeout=30 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
      "$work" "fuzz/corpus/$h" >"$build_dir/fuzz-$h.log" 2>&1
}

parallel=${FUZZ_JOBS:-$(nproc)}
[ "$parallel" -ge 1 ] || parallel=1
declare -A pid_of
running=0
for h in "${harnesses[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "== fuzz_$h for ${seconds}s (log: $build_dir/fuzz-$h.log)"
  run_harness "$h" &
  pid_of[$h]=$!
  running=$((running + 1))
done

# Results in the list's order, whichever finished first.
status=0
for h in "${harnesses[@]}"; do
  log="$build_dir/fuzz-$h.log"
  if wait "${pid_of[$h]}"; then
    echo "fuzz_$h:"
    grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$log" || true
  else
    echo "fuzz_$h found a failure:" >&2
    tail -n 60 "$log" >&2
    status=1
  fi
done
exit $status
