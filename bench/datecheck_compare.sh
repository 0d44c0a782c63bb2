#!/bin/bash
# The date check's cost: datecheck_bench over 5,000 folder index entries, three web sources of
# 500 rows and 40 crew members, beside bench/datecheck_group.py grouping the same observations.
# $1: a build folder with datecheck_bench (e.g. build/release: ninja -C build/release
# datecheck_bench).
set -euo pipefail
build="${1:?build folder}"
obs=$(mktemp --suffix=.json)
trap 'rm -f "$obs"' EXIT
"$build/datecheck_bench" run "$obs" "${2:-5}"
/usr/bin/python3 "$(dirname "$0")/datecheck_group.py" "$obs" "${2:-5}"
