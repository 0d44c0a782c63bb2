#!/bin/bash
# The ship-folder scan beside the tools that list and hash the same files: a folder of N mixed
# files (PDF, DOCX, XLSX, CSV, images) is scanned three times (first, unchanged, after every
# file's time moved) beside `find -printf '%s %T@'` (the listing a rescan costs) and
# `sha256sum` (the hashing a touched file costs); then the preview of a crew-documents table.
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
