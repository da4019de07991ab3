#!/usr/bin/env bash
# The benchmarks still build and start: every benchmark, the Python baseline,
# the start-up probe and the report run once, briefly. Their figures are not
# checked; a crash, a failed set-up (such as the vector and scalar searches
# disagreeing) or a missing row fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/bench.sh --smoke
