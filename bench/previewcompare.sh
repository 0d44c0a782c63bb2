#!/bin/bash
# Form preview benchmark: the review page's HTML of the filled 200-page Word form (form_bench's
# Preview step) and of a full 2000 x 200 Excel sheet (xlsx_preview), each beside Debian's
# LibreOffice converting the same file to HTML (soffice --headless --convert-to html): time and
# output size of each side.
#
#   bench/previewcompare.sh [ROUNDS=3]      BUILD=<folder> picks the build (default build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
build=${BUILD:-build/bench}
jobs=$(($(nproc) < 4 ? $(nproc) : 4))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target form_bench xlsx_preview >/dev/null

dir=$(mktemp -d /tmp/brinmar-preview-XXXXXX)
trap 'rm -rf "$dir"' EXIT
ship=brinmar-docs/forms/testdata/shipfile.json
/usr/bin/python3 bench/formgen.py "$dir"
docx="$dir/form200.docx"
xlsx="$dir/sheet2000x200.xlsx"
/usr/bin/python3 bench/xlsx_gen.py "$xlsx" 2000 200

echo "== $docx ($(stat -c %s "$docx") bytes)"
"$build/form_bench" "$docx" "$ship" --benchmark_filter='Preview' --benchmark_min_time=0.5 \
  2>/dev/null | grep Preview
echo "== $xlsx ($(stat -c %s "$xlsx") bytes)"
"$build/xlsx_preview" "$xlsx" "$ship" "$rounds"

command -v soffice >/dev/null || { echo "soffice not found: no comparison"; exit 0; }
# A profile of its own, started once before timing so its first-run setup is not counted.
profile="-env:UserInstallation=file://$dir/profile"
soffice "$profile" --headless --convert-to html --outdir "$dir/warm" "$docx" >/dev/null 2>&1
# Best time of ROUNDS conversions of $1 to HTML, and the bytes of what the last one wrote.
convert() {
  local best="" ms start
  for ((i = 0; i < rounds; i++)); do
    rm -rf "$dir/out"
    start=$(date +%s%N)
    soffice "$profile" --headless --convert-to html --outdir "$dir/out" "$1" >/dev/null 2>&1
    ms=$((($(date +%s%N) - start) / 1000000))
    [[ -z $best || $ms -lt $best ]] && best=$ms
  done
  echo "soffice --convert-to html $(basename "$1"): best of $rounds ${best} ms," \
    "$(du -cb "$dir/out"/* | tail -1 | cut -f1) bytes"
}
convert "$docx"
convert "$xlsx"
