#!/bin/bash
# The documents module's PDF writers beside their peers, wall time and peak resident memory
# of whole runs (bench/pdfwrite_bench.cpp, optimised build): imageToPDF of 24-megapixel
# photos (a JPEG embedded as it is, a PNG re-encoded) beside img2pdf, and 200 values drawn
# over a 20 MB form of 60 pages beside qpdf --overlay laying the same drawing over it.
#
#   bench/pdfwrite_compare.sh [RUNS=3]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
build=build/bench
jobs=$(($(nproc) < 4 ? $(nproc) : 4))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target pdfwrite_bench >/dev/null
bench=$build/pdfwrite_bench

dir=$(mktemp -d /tmp/brinmar-pdfwrite-XXXXXX)
trap 'rm -rf "$dir"' EXIT

# "<seconds> s, peak <MiB> MiB" of one run; the program's own output goes to $dir/out.
timed() {
  /usr/bin/time -f "%e %M" -o "$dir/time" "$@" >"$dir/out" 2>/dev/null
  awk '{ printf "%6.2f s, peak %6.1f MiB", $1, $2 / 1024 }' "$dir/time"
}
pair() {
  local name=$1 n=$2 ours=$3 theirs=$4
  for ((i = 1; i <= n; i++)); do
    printf '%-22s ours %s   peer %s\n' "$name" "$(eval "timed $ours")" "$(eval "timed $theirs")"
  done
}

"$bench" photo 6000 4000 "$dir/photo.jpg"
vips copy "$dir/photo.jpg" "$dir/photo.png"
echo "== imageToPDF beside img2pdf (6000 x 4000 px)"
pair "JPEG $(($(stat -c %s "$dir/photo.jpg") / 1024)) KiB" "$runs" \
  "\"$bench\" image \"$dir/photo.jpg\" \"$dir/ours.pdf\"" \
  "img2pdf \"$dir/photo.jpg\" -o \"$dir/theirs.pdf\""
# img2pdf re-compresses a PNG's pixels losslessly, minutes for this one: one run.
pair "PNG $(($(stat -c %s "$dir/photo.png") / 1024)) KiB" 1 \
  "\"$bench\" image \"$dir/photo.png\" \"$dir/ours.pdf\"" \
  "img2pdf \"$dir/photo.png\" -o \"$dir/theirs.pdf\""
qpdf --check "$dir/ours.pdf" >/dev/null

"$bench" form "$dir/form.pdf" 60 20
"$bench" layer "$dir/form.pdf" "$dir/layer.pdf" 200
echo "== 200 values over a $(($(stat -c %s "$dir/form.pdf") / 1048576)) MiB form of 60 pages beside qpdf --overlay"
pair "overlay" "$runs" \
  "\"$bench\" overlay \"$dir/form.pdf\" \"$dir/ours.pdf\" 200" \
  "qpdf \"$dir/form.pdf\" --overlay \"$dir/layer.pdf\" -- \"$dir/theirs.pdf\""
qpdf --check "$dir/ours.pdf" >/dev/null
for f in ours theirs; do
  echo "$f: $(pdftotext "$dir/$f.pdf" - | grep -c '^Value ') values found by pdftotext"
done
