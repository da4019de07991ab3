#!/usr/bin/env bash
# A short run of every fuzz harness from the committed seeds: enough to catch a
# harness that no longer builds or a reader that breaks on its first mutations.
# scripts/fuzz.sh without arguments runs the long ones.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/fuzz.sh "${VORREL_FUZZ_SMOKE_SECONDS:-45}"
