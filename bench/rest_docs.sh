#!/bin/bash
# The rest record of 40 seafarers x 31 days as PDF and as workbook (bench/rest_docs.cpp, each in
# its own process), beside soffice --headless --convert-to pdf of the same workbook in the same
# run: time, bytes and peak memory of each.
#
#   bench/rest_docs.sh [build folder, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
cmake --build "$build" -j 4 --target rest_docs >/dev/null
command -v soffice >/dev/null || { echo "soffice is not installed" >&2; exit 1; }

dir=$(mktemp -d /tmp/brinmar-restdocs-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$build/rest_docs" pdf "$dir/record.pdf"
"$build/rest_docs" xlsx "$dir/record.xlsx"

export HOME=$dir/home  # a fresh profile of its own, made by a first conversion
soffice --headless --convert-to pdf --outdir "$dir/warm" "$dir/record.xlsx" >/dev/null 2>&1
/usr/bin/time -f "soffice xlsx -> pdf: %e s, peak %M KiB" \
  soffice --headless --convert-to pdf --outdir "$dir/lo" "$dir/record.xlsx" >/dev/null
echo "soffice pdf: $(stat -c %s "$dir/lo/record.pdf") bytes, $(pdfinfo "$dir/lo/record.pdf" |
  awk '/^Pages:/ {print $2}') pages"
