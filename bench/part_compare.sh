#!/bin/bash
# The particulars import beside its peers: partExtract of a 60-page particulars PDF (part_bench,
# optimised build) beside pdftotext -layout of the same file (time and peak memory per run), then
# /docs/api/ship latency while a 50 MiB upload and a folder fill of 20 such PDFs are read.
#
#   bench/part_compare.sh [ROUNDS=10]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
build=build/bench
jobs=$(($(nproc) < 5 ? $(nproc) : 5))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target part_bench >/dev/null

dir=$(mktemp -d /tmp/brinmar-part-XXXXXX)
trap 'rm -rf "$dir"' EXIT
pdf=$dir/particulars60.pdf
"$build/part_bench" --make60 "$pdf"
echo "== $pdf ($(stat -c %s "$pdf") bytes)"
"$build/part_bench" "$pdf" "$rounds"
t0=$(date +%s%N)
for ((i = 0; i < rounds; i++)); do pdftotext -layout "$pdf" - >/dev/null; done
t1=$(date +%s%N)
rss=$(/usr/bin/time -f %M pdftotext -layout "$pdf" - 2>&1 >/dev/null | tail -1)
awk -v ns=$(((t1 - t0) / rounds)) -v kb="$rss" \
  'BEGIN { printf "pdftotext -layout: %.2f ms per run, peak %.1f MiB\n", ns / 1e6, kb / 1024 }'
echo "== /docs/api/ship every 20 ms"
"$build/part_bench" --latency
