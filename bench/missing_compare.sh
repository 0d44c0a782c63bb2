#!/bin/bash
# Missing answers benchmark: missing_bench (GET /api/missing and a POST of one answer with its
# re-fill over 200 open forms x 80 blanks) beside jq grouping the red blanks of the same
# docs/*.json records by key.
#
#   bench/missing_compare.sh [BUILD=build/test] [ROUNDS=10]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
rounds=${2:-10}
cmake --build "$build" -j 4 --target missing_bench >/dev/null

dir=$(mktemp -d /tmp/brinmar-missing-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$build/missing_bench" "$dir" "$rounds"

command -v jq >/dev/null || { echo "jq not found, comparison skipped"; exit 0; }
group='[.[] | .fields[] | select(.conf == "red")
  | (if (.key // "") == "" then "label:" + .label else .key end)]
  | group_by(.) | map({id: .[0], count: length}) | sort_by(-.count)'
times=()
for ((i = 0; i < rounds; i++)); do
  t0=$(date +%s%N)
  jq -s "$group" "$dir"/Data/docs/*.json >/dev/null
  times+=($((($(date +%s%N) - t0) / 1000)))
done
n=$(jq -s "$group | length" "$dir"/Data/docs/*.json)
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
p50=${sorted[$((rounds / 2))]}
p99=${sorted[$((rounds - 1))]}
printf '  jq grouping the red blanks:     p50 %d.%d ms, p99 %d.%d ms (%s groups)\n' \
  $((p50 / 1000)) $((p50 % 1000 / 100)) $((p99 / 1000)) $((p99 % 1000 / 100)) "$n"
