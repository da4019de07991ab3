#!/usr/bin/env bash
# clang-tidy over the program's own sources, with the compile commands of the main build that
# scripts/test.sh has just made.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/tidy.sh
