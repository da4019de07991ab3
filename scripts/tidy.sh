#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) on the program's own sources: document, palette,
# imaging, editing, app and cli, not tests, benchmarks or fuzzers. Any finding fails the run.
#   bash scripts/tidy.sh [FILE...]
# Uses the compile commands of the build folder ($BUILD_DIR, default build/), which it builds
# first: the window's sources include headers that moc and uic generate there.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
[ -f "$build_dir/CMakeCache.txt" ] || cmake --preset default -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target vorrel_app vorrel-floors >/dev/null

if [ $# -gt 0 ]; then
  files=("$@")
else
  # Every source of those folders that the build compiles, once each.
  mapfile -t files < <(python3 - "$build_dir/compile_commands.json" <<'PY'
import json, os, sys
root = os.getcwd()
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
    if path.split(os.sep)[0] in ("document", "palette", "imaging", "editing", "app", "cli") and path not in seen:
        seen.add(path)
        print(path)
PY
)
fi

# One clang-tidy per file, two at a time; each prints its findings and fails on any.
jobs=${TIDY_JOBS:-2}
log_dir=$(mktemp -d)
trap 'rm -rf "$log_dir"' EXIT
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} sh -c '
  log="$2/$(echo "$1" | tr / _).log"
  if clang-tidy -p "$3" --quiet --warnings-as-errors="*" "$1" >"$log" 2>&1; then
    rm -f "$log"
  else
    echo "clang-tidy: findings in $1" >&2
  fi' sh {} "$log_dir" "$build_dir" || true

failed=$(find "$log_dir" -name '*.log' | wc -l)
if [ "$failed" -ne 0 ]; then
  cat "$log_dir"/*.log
  echo "clang-tidy found problems in $failed of ${#files[@]} files" >&2
  exit 1
fi
echo "clang-tidy: ${#files[@]} files, no findings"
