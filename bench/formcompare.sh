#!/bin/bash
# Word form benchmark: form_bench (optimised build) beside python-docx (bench/form_open.py)
# on the 30-page fixture, a generated 200-page form and a form holding a 50 MB picture, then
# the peak memory of refusing a 64 MiB part of empty elements.
#
#   bench/formcompare.sh [ROUNDS=20]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-20}
build=build/bench
jobs=$(($(nproc) < 5 ? $(nproc) : 5))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target form_bench >/dev/null

dir=$(mktemp -d /tmp/brinmar-forms-XXXXXX)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 bench/formgen.py "$dir"
ship=brinmar-docs/forms/testdata/shipfile.json
for form in brinmar-docs/forms/testdata/form30.docx "$dir/form200.docx"; do
  echo "== $form"
  # Nine runs of each step, reported as python's are: the best and the median wall time.
  "$build/form_bench" "$form" "$ship" --benchmark_min_time=0.2 --benchmark_repetitions=9 \
    --benchmark_display_aggregates_only=false 2>/dev/null | awk '
      /^BM_/ && $1 !~ /_(mean|median|stddev|cv)$/ { t[$1] = t[$1] " " $2; u[$1] = $3
        if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
      END { for (i = 1; i <= n; i++) { k = split(substr(t[order[i]], 2), v, " ")
              for (a = 2; a <= k; a++) for (b = a; b > 1 && v[b] + 0 < v[b - 1] + 0; b--) {
                x = v[b]; v[b] = v[b - 1]; v[b - 1] = x }
              printf "%-22s best %8.3f %s, median %8.3f %s\n", order[i], v[1],
              u[order[i]], v[int((k + 1) / 2)], u[order[i]] } }'
  /usr/bin/python3 bench/form_open.py "$form" "$rounds"
done
echo "== $dir/picture.docx"
"$build/form_bench" "$dir/picture.docx" "$ship" --benchmark_filter='Write|Copy' \
  --benchmark_min_time=0.5
/usr/bin/python3 bench/form_open.py "$dir/picture.docx" 5
"$build/form_bench" --empty-part 63
