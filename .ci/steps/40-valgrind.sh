#!/usr/bin/env bash
# The core test programs under Valgrind's memcheck: no memory errors, no definite leaks.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/valgrind.sh
