#!/usr/bin/env bash
# Every C++ source is formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/format.sh --check
