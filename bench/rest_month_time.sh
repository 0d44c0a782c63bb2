#!/bin/bash
# /api/rest/month of a seafarer with 15 non-conforming days that no fix can pass (work from
# 00:00 to 20:00 each day: 12 fix searches run to their end), timed with curl on the demo ship, and a
# GET /api/rest sent while one such month is being worked out (it does not wait for it).
#
#   bench/rest_month_time.sh [build folder, default build/release] [rounds, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
rounds=${2:-5}
source tests/probe.bash
scratch
startProgram rest_month_time "$build/brinmar" -demo -now 2025-03-20T10:00Z
c="$(printf '1%.0s' {1..40})$(printf '0%.0s' {1..8})"
days=$(for d in $(seq -w 1 15); do printf '"2025-03-%s":{"c":"%s"},' "$d" "$c"; done)
curl -s -o /dev/null -H "X-BQX: $token" -H "Content-Type: application/json" -X POST \
  --data "{\"crew\":\"crew-05\",\"month\":\"2025-03\",\"days\":{${days%,}}}" "$base/api/rest/save"
url="$base/api/rest/month?crew=crew-05&month=2025-03"
for i in $(seq "$rounds"); do
  curl -s -o "$tmp/month.json" -w '%{time_total}\n' -H "X-BQX: $token" "$url"
done | sort -n | awk '{t[NR] = $1} END {printf "rest/month, 15 days without a passing fix: median %.3f s, max %.3f s\n", t[int((NR + 1) / 2)], t[NR]}'
/usr/bin/python3 -c 'import json,sys; j=json.load(open(sys.argv[1])); print("fixes:", len(j["check"]["fixes"]), "kinds:", sorted({f["kind"] for f in j["check"]["fixes"].values()}))' "$tmp/month.json"
curl -s -o /dev/null -H "X-BQX: $token" "$url" &
busy=$!
curl -s -o /dev/null -w 'GET /api/rest beside it: %{time_total} s\n' -H "X-BQX: $token" "$base/api/rest?month=2025-03"
wait "$busy"
stopProgram "$pid"
pid=""
