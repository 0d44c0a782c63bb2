#!/bin/bash
# Excel workbook benchmark: xlsx_open (openXLSX with detection, and readXLSX, the reading alone,
# optimised build) beside openpyxl (bench/xlsx_open.py: load_workbook, and load_workbook with
# every cell read) on a generated 2000 x 50 workbook: time and peak resident memory of each.
# Like with like is readXLSX beside openpyxl's open with every cell read.
#
#   bench/xlsxcompare.sh [ROUNDS=10]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
build=build/bench
jobs=$(($(nproc) < 4 ? $(nproc) : 4))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target xlsx_open >/dev/null

dir=$(mktemp -d /tmp/brinmar-xlsx-XXXXXX)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 bench/xlsx_gen.py "$dir/wb2000x50.xlsx" 2000 50
echo "== $dir/wb2000x50.xlsx"
"$build/xlsx_open" "$dir/wb2000x50.xlsx" "$rounds"
/usr/bin/python3 bench/xlsx_open.py "$dir/wb2000x50.xlsx" "$(((rounds + 1) / 2))"
