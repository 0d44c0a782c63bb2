#!/bin/bash
# The folder overview beside Python's json.dumps of the same records: GET /api/folders over
# loopback with 20,000 and 100,000 index entries (folders_overview_bench), then the reply read
# back by Python and written again with json.dumps (the serialising alone, the median of 5).
#
#   bench/folders_overview_compare.sh [BUILD=build/bench]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
if [[ $build == build/bench && ! -f $build/build.ninja ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
fi
cmake --build "$build" -j 6 --target folders_overview_bench >/dev/null
out=$(mktemp /tmp/brinmar-overview-XXXXXX.json)
trap 'rm -f "$out"' EXIT
for n in 20000 100000; do
  "$build/folders_overview_bench" "$n" "$out"
  python3 - "$out" <<'PY'
import json, statistics, sys, time
d = json.load(open(sys.argv[1], encoding="utf-8"))
runs = []
for _ in range(5):
    t = time.perf_counter()
    s = json.dumps(d, ensure_ascii=False)
    runs.append((time.perf_counter() - t) * 1000)
print(f"python json.dumps of the same overview: median {statistics.median(runs):.1f} ms, "
      f"{len(s.encode('utf-8'))} bytes")
PY
done
