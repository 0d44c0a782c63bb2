#!/bin/bash
# Ship file benchmark: ship_bench (optimised build) and Python's json load and dump of the
# same bundle bytes, in one run.
#
#   bench/shipcompare.sh [ROUNDS=50]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-50}
build=build/bench
jobs=$(($(nproc) < 5 ? $(nproc) : 5))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target ship_bench >/dev/null

dir=$(mktemp -d /tmp/brinmar-ship-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$build/ship_bench" --write "$dir/bundle.json"
"$build/ship_bench" --benchmark_min_time=0.5
/usr/bin/python3 bench/ship_json.py "$dir/bundle.json" "$rounds"
