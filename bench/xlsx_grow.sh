#!/bin/bash
# Excel table growth: the form writer (optimised build, bench/xlsx_grow.cpp) beside openpyxl
# (bench/xlsx_grow_py.py) growing a 10-row crew list to 500 rows above 20,000 and 40,000 rows
# of formulas and merges; twice the rows below should take about twice the time.
#
#   bench/xlsx_grow.sh [ROUNDS=3]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
build=build/bench
jobs=$(($(nproc) < 4 ? $(nproc) : 4))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target xlsx_grow >/dev/null

dir=$(mktemp -d /tmp/brinmar-grow-XXXXXX)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 bench/xlsx_grow_py.py "$dir" "$rounds"
for below in 20000 40000; do
  echo "== $below rows below"
  "$build/xlsx_grow" "$dir/grow$below.xlsx" "$((rounds * 3))"
done
