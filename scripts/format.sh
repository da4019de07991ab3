#!/usr/bin/env bash
# Formats the C++ sources in place with clang-format and the root .clang-format.
#   bash scripts/format.sh           reformat every source file
#   bash scripts/format.sh --check   change nothing; fail and show where a file is not formatted (CI)
set -euo pipefail
cd "$(dirname "$0")/.."

# Tracked and new, not ignored, files: build folders and generated code stay out.
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
  'document/*' 'palette/*' 'imaging/*' 'editing/*' 'app/*' 'cli/*' 'tests/*' 'bench/*' 'fuzz/*' 'packaging/*' \
  | grep -E '\.(cpp|h)$' | while read -r f; do [ -f "$f" ] && echo "$f"; done)

if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run --Werror "${files[@]}"
  echo "${#files[@]} files are formatted"
else
  clang-format -i "${files[@]}"
fi
