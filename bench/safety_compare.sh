#!/bin/bash
# Safety registers benchmark: safety_bench timing the drill plan, the quarter-of-the-crew rule
# and the appliance register over 40 crew, 5,000 drills and 2,000 items, beside
# bench/safety_bench.py computing the same from the same files (checked equal first).
#
#   bench/safety_compare.sh [build folder, default build/test]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
cmake --build "$build" --target safety_bench >/dev/null
dir=$(mktemp -d /tmp/brinmar-safety-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$build/safety_bench" --gen "$dir"
"$build/safety_bench" --run "$dir" 2025-03-20 >"$dir/program.json"
/usr/bin/python3 bench/safety_bench.py "$dir" 2025-03-20 --check "$dir/program.json"
"$build/safety_bench" --benchmark_min_time=0.5
/usr/bin/python3 bench/safety_bench.py "$dir" 2025-03-20 --time
