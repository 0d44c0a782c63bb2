#!/bin/bash
# AI calls through the maker's relay, end to end: the release brinmar with `-aiserver` on
# tests/ai_stub.py, N sequential /api/ai/run "en_text" calls (each registers nothing after the
# first, sends one model request and rewrites ai.json with the month's usage), beside curl
# posting the same request body to the stand-in N times in one run (the floor: one kept-alive
# connection, no program). The ai.json rewrite is shown apart: N settings changes that each
# rewrite ai.json (/api/ai/config with a new budget) beside N reads of the view (GET /api/ai).
#
#   bench/ai_relay.sh [N=50]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-50}
source bench/program.sh
program_build
tmp=$(mktemp -d)
stubpid=""
cleanup() {
  [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null || true
  [[ -n "$stubpid" ]] && kill "$stubpid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

mkfifo "$tmp/stubport"
python3 tests/ai_stub.py "$tmp/stubport" &
stubpid=$!
read -r -t 20 sport <"$tmp/stubport"
stub="http://127.0.0.1:$sport"
program_start "$tmp" -fresh -aiserver "$stub/brinmar-ai.php"

# N requests on one kept-alive connection to the program; prints the median and p90 in ms.
python3 - "$port" "$token" "$n" <<'PY' >"$tmp/prog.txt"
import http.client, json, sys, time
port, token, n = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
c = http.client.HTTPConnection("127.0.0.1", port)
h = {"X-BQX": token, "Content-Type": "application/json"}
def timed(method, path, body_of):
    ms = []
    for i in range(n):
        t0 = time.perf_counter()
        c.request(method, path, body=body_of(i), headers=h)
        r = c.getresponse()
        data = r.read()
        ms.append((time.perf_counter() - t0) * 1000)
        if r.status != 200:
            sys.exit("%s %s: %d %s" % (method, path, r.status, data[:200]))
    ms.sort()
    return ms[len(ms) // 2], ms[int(len(ms) * 0.9)], sum(ms)
run = json.dumps({"task": "en_text", "text": "Ветер SW 6, зыбь 3 м, скорость снижена"})
c.request("POST", "/api/ai/run", body=run, headers=h)  # registers; not counted
c.getresponse().read()
for name, m, p, b in [("run", "POST", "/api/ai/run", lambda i: run),
                      ("config", "POST", "/api/ai/config", lambda i: json.dumps({"budgetUSD": 10 + i})),
                      ("view", "GET", "/api/ai", lambda i: None)]:
    med, p90, total = timed(m, p, b)
    print("%s %.2f %.2f %.1f" % (name, med, p90, total))
PY

# The same model request body, N times through one curl on one connection.
curl -s "$stub/log" | python3 -c 'import json,sys; print([r for r in json.load(sys.stdin) if r["query"].startswith("model=")][-1]["body"], end="")' >"$tmp/body.json"
args=()
for ((i = 0; i < n; i++)); do
  ((i)) && args+=(--next)
  args+=(-s -o /dev/null -w '%{time_total}\n' -H 'content-type: application/json' -H 'Expect:' --data-binary @"$tmp/body.json"
    "$stub/brinmar-ai.php?model=gemini-3.8-flash")
done
t0=$(date +%s.%N)
curl "${args[@]}" >"$tmp/curl.txt"
t1=$(date +%s.%N)
calls=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["usage"]["calls"])' "$tmp/data/ai.json")
backups=$(find "$tmp/data/backups" -name 'ai-*.json' | wc -l)
program_stop

read -r _ rmed rp90 rtotal < <(grep '^run ' "$tmp/prog.txt")
read -r _ cmed cp90 _ < <(grep '^config ' "$tmp/prog.txt")
read -r _ vmed vp90 _ < <(grep '^view ' "$tmp/prog.txt")
read -r kmed kp90 < <(sort -n "$tmp/curl.txt" | awk '{a[NR]=$1*1000} END {printf "%.2f %.2f\n", a[int((NR+1)/2)], a[int(NR*0.9)]}')
ktotal=$(python3 -c "print('%.1f' % ((float('$t1') - float('$t0')) * 1000))")
printf '%-44s %10s %10s %10s\n' "$n sequential, ms" median p90 total
printf '%-44s %10s %10s %10s\n' "brinmar /api/ai/run through the relay stub" "$rmed" "$rp90" "$rtotal"
printf '%-44s %10s %10s %10s\n' "curl, the same body to the stub (one run)" "$kmed" "$kp90" "$ktotal"
printf '%-44s %10s %10s\n' "/api/ai/config (rewrites ai.json)" "$cmed" "$cp90"
printf '%-44s %10s %10s\n' "GET /api/ai (no write)" "$vmed" "$vp90"
echo "ai.json: $(stat -c %s "$tmp/data/ai.json") bytes, usage.calls $calls, $backups backups kept"
