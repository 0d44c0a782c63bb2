#!/bin/bash
# Hours-of-rest benchmark: rest_bench (optimised build) timing restEvaluate of one month and the
# most crowded restFix search, beside the numpy recount of bench/rest_recount.py over the same
# month's cells and over 1,000 random months.
#
#   bench/rest_compare.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
jobs=$(($(nproc) < 5 ? $(nproc) : 5))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target rest_bench >/dev/null

dir=$(mktemp -d /tmp/brinmar-rest-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$build/rest_bench" --benchmark_min_time=0.5
"$build/rest_bench" --month "$dir/month.jsonl"
for i in $(seq 1000); do cat "$dir/month.jsonl"; done >"$dir/month1000.jsonl"
echo "the benchmark month, 1,000 times:"
/usr/bin/python3 bench/rest_recount.py "$dir/month1000.jsonl" --time
"$build/rest_bench" --dump 1000 57 "$dir/random.jsonl"
echo "1,000 random months:"
/usr/bin/python3 bench/rest_recount.py "$dir/random.jsonl" --time
