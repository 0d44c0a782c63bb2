#!/bin/bash
# The local engine's hot paths beside their peers (optimised build), one run each: fileSHA of a
# 3 GB file beside sha256sum (a sparse file, so both measure the hashing, not the disk);
# laiText and laiChunks over the PDFs under DIR beside pdftotext; laiRank over 50,000 passages of
# 1024 dimensions, and its word half beside `rg -c` of each term over the same texts.
#
#   bench/lai_compare.sh DIR [BUILD=build/bench in the environment]
set -euo pipefail
cd "$(dirname "$0")/.."
pdfs=${1:?folder of PDFs}
build=${BUILD:-build/bench}
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j 6 --target lai_bench >/dev/null
bench=$build/lai_bench

dir=$(mktemp -d /tmp/brinmar-lai-XXXXXX)
trap 'rm -rf "$dir"' EXIT

# secs command…: the wall time of one run in seconds.
secs() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null
  t1=$(date +%s%N)
  awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.2f", ns / 1e9 }'
}

truncate -s 3G "$dir/big.bin"
"$bench" sha "$dir/big.bin"
s=$(secs sha256sum "$dir/big.bin")
awk -v s="$s" 'BEGIN { printf "sha256sum: %.2f s, %.0f MB/s\n", s, 3221.225472 / s }'
rm -f "$dir/big.bin"

"$bench" text "$pdfs"
n=$(find "$pdfs" -name '*.pdf' | wc -l)
t0=$(date +%s%N)
find "$pdfs" -name '*.pdf' -print0 | sort -z | xargs -0 -n 1 sh -c 'pdftotext -q -l 400 "$0" - >/dev/null || true'
t1=$(date +%s%N)
awk -v n="$n" -v ns=$((t1 - t0)) 'BEGIN { printf "pdftotext -l 400: %d PDFs in %.1f s: %.1f files/s\n", n, ns / 1e9, n / (ns / 1e9) }'

"$bench" search 50000 1024 "$dir/passages.txt" | tee "$dir/search.out" | grep -v '^term '
t0=$(date +%s%N)
for term in $(sed -n 's/^term //p' "$dir/search.out"); do rg -c -F "$term" "$dir/passages.txt" >/dev/null || true; done
t1=$(date +%s%N)
awk -v ns=$((t1 - t0)) 'BEGIN { printf "rg -c, each term once: %.1f ms\n", ns / 1e6 }'
