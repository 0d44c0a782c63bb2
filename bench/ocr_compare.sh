#!/bin/bash
# Scan recognition beside Debian's tesseract: the browser runner's per-page time on an A4 scan at
# 290 dpi in headless Chromium (bench/ocr_runner.js) and its 12-page total, the tesseract CLI on
# the same page rendered by pdftoppm -r 290 with the same English data (--psm 3 --oem 1, one
# page and twelve); then the server's half (ocr_bench, optimised build): ocrDetect of a dense
# page, ocrLink, and the module's lock while a 12-page result is applied. With BEFORE set to a
# folder holding brinmar and ocr_bench of other code, those run first beside this build's.
#
#   [BEFORE=DIR] bench/ocr_compare.sh [PAGES=12]
set -euo pipefail
cd "$(dirname "$0")/.."
pages=${1:-12}
build=build/bench
jobs=$(($(nproc) < 5 ? $(nproc) : 5))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target ocr_bench brinmar >/dev/null

dir=$(mktemp -d /tmp/brinmar-ocrcmp-XXXXXX)
trap 'rm -rf "$dir"' EXIT
brinmar-docs/pdf/testdata/ocr/make_ocr.sh png "$dir"
img2pdf --imgsize 290dpi -o "$dir/one.pdf" "$dir/form.png"
imgs=()
for ((i = 0; i < pages; i++)); do imgs+=("$dir/form.png"); done
img2pdf --imgsize 290dpi -o "$dir/scan.pdf" "${imgs[@]}"

if [[ -n ${BEFORE:-} ]]; then
  echo "== before: runner in headless Chromium, $pages pages"
  BRINMAR_BIN=$BEFORE/brinmar node bench/ocr_runner.js "$dir/scan.pdf"
fi
echo "== runner in headless Chromium, $pages pages"
BRINMAR_BIN=$build/brinmar node bench/ocr_runner.js "$dir/scan.pdf"

echo "== tesseract $(tesseract --version 2>&1 | head -1 | awk '{print $2}') CLI, same page and data"
mkdir -p "$dir/data"
gzip -dc node_modules/@tesseract.js-data/eng/4.0.0_best_int/eng.traineddata.gz >"$dir/data/eng.traineddata"
pdftoppm -r 290 -png "$dir/scan.pdf" "$dir/p"
run() {
  OMP_THREAD_LIMIT=1 tesseract "$1" "$dir/out" --tessdata-dir "$dir/data" -l eng --psm 3 --oem 1 \
    -c tessedit_create_tsv=1 >/dev/null 2>&1
}
t0=$(date +%s%N)
run "$(ls "$dir"/p-*.png | head -1)"
t1=$(date +%s%N)
for f in "$dir"/p-*.png; do run "$f"; done
t2=$(date +%s%N)
awk -v one=$(((t1 - t0) / 1000000)) -v all=$(((t2 - t1) / 1000000)) -v n="$pages" \
  'BEGIN { printf "tesseract: one page %d ms, %d pages %d ms (one thread)\n", one, n, all }'

if [[ -n ${BEFORE:-} && -x $BEFORE/ocr_bench ]]; then
  echo "== before: server's half"
  "$BEFORE/ocr_bench" 3000 20
fi
echo "== server's half"
"$build/ocr_bench" 3000 20
