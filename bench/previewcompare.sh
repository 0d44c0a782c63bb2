#!/bin/bash
# Word form preview benchmark: the preview of the filled 200-page form (form_bench's Preview
# step, optimised build) beside Debian's LibreOffice converting the same file to HTML
# (soffice --headless --convert-to html): time and output size of each.
#
#   bench/docx_previewcompare.sh [ROUNDS=3]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
build=build/bench
jobs=$(($(nproc) < 4 ? $(nproc) : 4))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target form_bench >/dev/null

dir=$(mktemp -d /tmp/brinmar-preview-XXXXXX)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 bench/formgen.py "$dir"
form="$dir/form200.docx"
echo "== $form ($(stat -c %s "$form") bytes)"
"$build/form_bench" "$form" brinmar-docs/forms/testdata/shipfile.json \
  --benchmark_filter='Preview' --benchmark_min_time=0.5
command -v soffice >/dev/null || { echo "soffice not found: no comparison"; exit 0; }
# A profile of its own, started once before timing so its first-run setup is not counted.
profile="-env:UserInstallation=file://$dir/profile"
soffice "$profile" --headless --convert-to html --outdir "$dir/warm" "$form" >/dev/null 2>&1
best=""
for ((i = 0; i < rounds; i++)); do
  rm -rf "$dir/out"
  start=$(date +%s%N)
  soffice "$profile" --headless --convert-to html --outdir "$dir/out" "$form" >/dev/null 2>&1
  ms=$((($(date +%s%N) - start) / 1000000))
  [[ -z $best || $ms -lt $best ]] && best=$ms
done
echo "soffice --convert-to html: best of $rounds ${best} ms, $(du -cb "$dir/out"/* | tail -1 | cut -f1) bytes"
