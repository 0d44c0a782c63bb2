#!/bin/bash
# The web-source table library's cost: src_bench's preview of 5,000 crew rows against 5,000
# members and diffTable of two 5,000-row pms tables beside `mlr join` of the same CSVs; then
# GET /api/today (which runs srcDueItems) of the real program over 50 sources of 5,000 rows,
# p50/p95 of 40 calls, beside curl timing /api/ping, in one run.
# $1: a build folder with src_bench and brinmar (e.g. build/release: ninja -C build/release
# src_bench brinmar).
set -euo pipefail
build="${1:?build folder}"
tmp=$(mktemp -d)
pid=""
trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT

"$build/src_bench" merge "$tmp/merge" 5
t0=$(date +%s%N)
mlr --icsv --ojson join -j code --lp old_ --rp new_ -f "$tmp/merge/old.csv" "$tmp/merge/new.csv" >/dev/null
echo "mlr join 5000 x 5000: $(( ($(date +%s%N) - t0) / 1000000 )) ms"

"$build/src_bench" today "$tmp/data" 20
coproc APP { exec "$build/brinmar" -mock -nobrowser -data "$tmp/data" 2>"$tmp/stderr"; }
pid=$APP_PID
read -r -t 60 line <&"${APP[0]}" || true
[[ "$line" == *"listening on 127.0.0.1:"* ]] || { echo "no listening line: $line"; exit 1; }
read -r port token < <(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$tmp/data/instance.json")
times() {
  for _ in $(seq 40); do
    curl -s -o /dev/null -w '%{time_total}\n' -H "X-BQX: $token" "http://127.0.0.1:$port$1"
  done | sort -n | awk '{v[NR]=$1} END {printf "p50 %.1f ms, p95 %.1f ms\n", v[int(NR*0.5)]*1000, v[int(NR*0.95)]*1000}'
}
first=$(curl -s -o /dev/null -w '%{time_total}' -H "X-BQX: $token" "http://127.0.0.1:$port/api/today")
echo "GET /api/today, first: $(awk -v t="$first" 'BEGIN {printf "%.1f ms", t*1000}')"
echo "GET /api/today: $(times /api/today)"
echo "GET /api/ping:  $(times /api/ping)"
