#!/bin/bash
# The PDF content reader beside its peers: openPDF + textLines of a 60-page form (pdfread_bench,
# optimised build) beside pdftotext -layout and mutool draw -F txt (time and peak memory per
# run), one page of 5,000 text items and 2,500 rules the same way, then the hostile file of
# nested form objects.
#
#   bench/pdfread_compare.sh [ROUNDS=10]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
build=build/bench
jobs=$(($(nproc) < 5 ? $(nproc) : 5))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target pdfread_bench >/dev/null

dir=$(mktemp -d /tmp/brinmar-pdfread-XXXXXX)
trap 'rm -rf "$dir"' EXIT
pdf=$dir/form60.pdf
"$build/pdfread_bench" --make60 "$pdf"
echo "== $pdf ($(stat -c %s "$pdf") bytes)"
"$build/pdfread_bench" "$pdf" "$rounds"
peer() {
  local name=$1
  shift
  local t0 t1 rss
  t0=$(date +%s%N)
  for ((i = 0; i < rounds; i++)); do "$@" >/dev/null; done
  t1=$(date +%s%N)
  rss=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1)
  awk -v n="$name" -v ns=$(((t1 - t0) / rounds)) -v kb="$rss" \
    'BEGIN { printf "%s: %.2f ms per run, peak %.1f MiB\n", n, ns / 1e6, kb / 1024 }'
}
peer "pdftotext -layout" pdftotext -layout "$pdf" -
peer "mutool draw -F txt" mutool draw -q -F txt -o - "$pdf"
page=$dir/page5000.pdf
"$build/pdfread_bench" --make5000 "$page"
echo "== $page: 5,000 items on one page"
"$build/pdfread_bench" "$page" "$rounds"
peer "pdftotext -layout" pdftotext -layout "$page" -
echo "== hostile nested forms"
"$build/pdfread_bench" --hostile
