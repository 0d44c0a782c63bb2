#!/bin/bash
# The documents link's costs in one run (bench/autodocs_bench.cpp): the data feed, rebuilt under
# App::mu at every qualifying save, over 3 years of fuel-log days and 2000 Oil Record Book
# entries; and the pre-arrival list printout of 300 rows beside LibreOffice converting the same
# rows as CSV, wall time and size.
#
#   bench/autodocs_compare.sh [BUILD=build/bench]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
jobs=$(($(nproc) < 4 ? $(nproc) : 4))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target autodocs_bench >/dev/null
bench=$build/autodocs_bench

dir=$(mktemp -d /tmp/brinmar-autodocs-XXXXXX)
trap 'rm -rf "$dir"' EXIT

"$bench" feed "$dir/data"
"$bench" table 300 "$dir/ours.pdf" "$dir/rows.csv"
qpdf --check "$dir/ours.pdf" >/dev/null
start=$(date +%s.%N)
soffice --headless --norestore "-env:UserInstallation=file://$dir/lo" --convert-to pdf \
  --outdir "$dir/lo-out" "$dir/rows.csv" >/dev/null 2>&1
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v b="$(stat -c %s "$dir/lo-out/rows.pdf")" \
  'BEGIN { printf "soffice --convert-to pdf: 300 rows in %.0f ms, %d bytes\n", (e - s) * 1000, b }'
printf 'pages: ours %s, soffice %s\n' "$(pdfinfo "$dir/ours.pdf" | awk '/^Pages:/ {print $2}')" \
  "$(pdfinfo "$dir/lo-out/rows.pdf" | awk '/^Pages:/ {print $2}')"
