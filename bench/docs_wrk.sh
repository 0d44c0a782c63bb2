#!/bin/bash
# The documents module's list routes under wrk: the optimised brinmar on its demo ship with 2,000
# documents (the demo's five and Word forms uploaded in archives), /docs/api/state and
# /docs/api/docs beside /docs/api/ping (the floor: the route wrapper and nothing else), CONNS
# kept-alive connections for SECONDS each, printing requests per second and p50/p99 latency.
#
#   bench/docs_wrk.sh [SECONDS=10] [CONNS=16]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
conns=${2:-16}
jobs=${JOBS:-5}
docs=2000
command -v wrk >/dev/null || { echo "docs_wrk: wrk not installed (scripts/install-deps)"; exit 1; }
build=build/bench
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target brinmar >/dev/null

dir=$(mktemp -d /tmp/brinmar-wrk-XXXXXX)
pid=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
"$build/brinmar" -demo -nobrowser -data "$dir/data" >"$dir/out.log" 2>&1 &
pid=$!
for _ in $(seq 200); do
  [[ -s $dir/data/instance.json ]] && break
  sleep 0.1
done
read -r port token < <(python3 -c 'import json,sys; j=json.load(open(sys.argv[1])); print(j["port"], j["token"])' \
  "$dir/data/instance.json")
base="http://127.0.0.1:$port/docs/api"
hdr="X-BQX: $token"
have=$(curl -sf -H "$hdr" "$base/docs" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)))')

# The rest as archives of at most 400 copies of one demo form (an intake takes 500 files).
python3 - "$dir" $((docs - have)) brinmar-docs/demo/demoforms/02_pre_arrival_notification.docx <<'PY'
import sys, zipfile
out, n, form = sys.argv[1], int(sys.argv[2]), open(sys.argv[3], "rb").read()
for z in range((n + 399) // 400):
    with zipfile.ZipFile(f"{out}/forms{z}.zip", "w", zipfile.ZIP_STORED) as f:
        for i in range(z * 400, min(n, (z + 1) * 400)):
            f.writestr(f"form {i:04d}.docx", form)
PY
for z in "$dir"/forms*.zip; do
  curl -sf -H "$hdr" -F "batch=bench" -F "files=@$z" "$base/upload" >/dev/null
done
got=$(curl -sf -H "$hdr" "$base/docs" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)))')
echo "documents: $got; wrk -c $conns -d ${seconds}s, kept-alive"

for route in ping state docs; do
  bytes=$(curl -sf -H "$hdr" "$base/$route" | wc -c)
  wrk -t "$((conns < 2 ? 1 : 2))" -c "$conns" -d "${seconds}s" --latency -H "$hdr" "$base/$route" >"$dir/wrk.txt"
  rps=$(awk '/^Requests\/sec/ {print $2}' "$dir/wrk.txt")
  p50=$(awk '$1 == "50%" {print $2}' "$dir/wrk.txt")
  p99=$(awk '$1 == "99%" {print $2}' "$dir/wrk.txt")
  errs=$(awk '/Non-2xx|Socket errors/ {print}' "$dir/wrk.txt" | tr '\n' ' ')
  printf '/docs/api/%-6s %9s bytes  %10s req/s  p50 %8s  p99 %8s  %s\n' "$route" "$bytes" "$rps" "$p50" "$p99" "$errs"
done
