#!/bin/bash
# The reports workbook's deflate: deflate_bench (zlib, our own in one piece and in pieces, on
# the noon sheet's XML at 2,000 and 20,000 reports) beside gzip -9 and Python's zlib at the
# same settings on the same XML, then the workbook route itself (reports_xlsx). Optimised
# build in $BUILD (default build/bench).
#
#   bench/deflate_compare.sh [RUNS=7]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
build=${BUILD:-build/bench}
jobs=$(($(nproc) < 4 ? $(nproc) : 4))
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target deflate_bench reports_xlsx >/dev/null

dir=$(mktemp -d /tmp/brinmar-deflate-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$build/deflate_bench" "$runs" "$dir"
for count in 2000 20000; do
  f=$dir/sheet$count.xml
  /usr/bin/python3 - "$f" "$runs" <<'PY'
import subprocess, sys, time, zlib
path, runs = sys.argv[1], int(sys.argv[2])
data = open(path, "rb").read()
def median(f):
    t = []
    for _ in range(runs):
        t0 = time.perf_counter(); f(); t.append((time.perf_counter() - t0) * 1000)
    return sorted(t)[len(t) // 2]
def py():
    c = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
    return c.compress(data) + c.flush()
def gz():
    subprocess.run(["gzip", "-9", "-c", path], stdout=subprocess.DEVNULL, check=True)
print(f"{path.rsplit('/', 1)[-1]}: python zlib {median(py):.1f} ms ({len(py())} bytes), "
      f"gzip -9 {median(gz):.1f} ms (with its start)")
PY
done
"$build/reports_xlsx" "$((runs * 3))"
