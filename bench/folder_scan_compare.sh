#!/bin/bash
# The ship-folder scan beside the tools that list and hash the same files: a folder of N mixed
# files (PDF, DOCX, XLSX, CSV, images) is scanned three times (first, unchanged, after every
# file's time moved) beside `find -printf '%s %T@'` (the listing a rescan costs) and
# `sha256sum` (the hashing a touched file costs); then the preview of a crew-documents table;
# then folders made as a ship keeps them (folder_scan_bench ship) of 500, 2,000 and 2 x 5,000
# files.
#
#   bench/folder_scan_compare.sh [BUILD=build/bench] [N=5000] [ROWS=5000]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
n=${2:-5000}
rows=${3:-5000}
if [[ $build == build/bench && ! -f $build/build.ninja ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
fi
cmake --build "$build" -j 6 --target folder_scan_bench >/dev/null
bench=$build/folder_scan_bench

dir=$(mktemp -d /tmp/brinmar-folderscan-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$bench" make "$dir/ship" "$n"
echo "== $n files, $(du -sh "$dir/ship" | cut -f1)"
sync
"$bench" scan "$dir/ship"

ms() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}
echo "find -printf '%s %T@': $(ms find "$dir/ship" -type f -printf '%s %T@\n') ms"
echo "sha256sum of every file: $(ms bash -c "find '$dir/ship' -type f -print0 | xargs -0 sha256sum") ms"
"$bench" preview "$rows"

# A folder as a ship keeps it, as it grows: 500 and 2,000 files each scanned alone, then
# two folders of 5,000 scanned one after the other, the index holding 10,000 files at the end.
for k in 500 2000; do
  "$bench" ship "$dir/ship$k" "$k"
  echo "== ship folder of $k files, $(du -sh "$dir/ship$k" | cut -f1)"
  "$bench" scan "$dir/ship$k" | grep -v '^=='
  rm -rf "$dir/ship$k"
done
"$bench" ship "$dir/shipA" 5000
"$bench" ship "$dir/shipB" 5001
echo "== two ship folders of 5,000 files, $(du -sh "$dir/shipA" | cut -f1) each"
"$bench" scan "$dir/shipA" "$dir/shipB"
