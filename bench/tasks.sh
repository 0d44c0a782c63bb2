#!/bin/bash
# The task list under load: the release brinmar on its demo ship with COUNT imported mails of
# about 8 KB (mailgen --deadlines: English and Russian deadline sentences), GET /api/tasks and
# GET /api/today ROUNDS times each for their p50/p95/p99, asked as the screen asks (its token
# header and the browser's Accept-Encoding, on one kept-alive connection) and timed from the
# request to the reply's bytes as the page gets them (read to the last byte and, when gzipped,
# inflated; the JSON decoding after it is not timed), then the first GET /api/tasks after each
# of ROUNDS changes of a task's state, and GET /api/tasks from chromium's fetch to the reply's
# text (bench/tasks_screen.js; when node and chromium are there); beside it, in the same run, ripgrep
# (Unicode \b) runs the extractor's patterns over the same mail files. Then the same program
# imports mails up to MORE and everything is measured again, with the growth of each p50.
#
#
#   bench/tasks.sh [COUNT=2000] [ROUNDS=40] [MORE=20000]
#   BRINMAR_BIN: the program (default: the release build); BRINMAR_BEFORE: a second program
#   measured the same way first in the same run, its lines marked "before"; BRINMAR_TOOLS: the
#   tree that builds mailgen and rulepatterns (default build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-2000}
rounds=${2:-40}
more=${3:-20000}
((more > count)) || more=$count
jobs=$(($(nproc) < 5 ? $(nproc) : 5))
bin=${BRINMAR_BIN:-}
if [[ -z "$bin" ]]; then
  make -s build/release/build.ninja >/dev/null
  cmake --build build/release -j "$jobs" --target brinmar >/dev/null
  bin=build/release/brinmar
fi
build=${BRINMAR_TOOLS:-build/bench}
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target mailgen rulepatterns >/dev/null
command -v rg >/dev/null || { echo "tasks: ripgrep missing (scripts/install-deps)"; exit 1; }

tmp=$(mktemp -d /tmp/brinmar-tasks-XXXXXX)
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill -TERM "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
# The first COUNT mails are those a run of COUNT alone makes (one generator, one seed).
"$build/mailgen" --deadlines "$tmp/all" "$more" 7 >/dev/null
mkdir "$tmp/m1" "$tmp/m2"
files=("$tmp"/all/*.eml)
mv "${files[@]:0:count}" "$tmp/m1/"
((more > count)) && mv "${files[@]:count}" "$tmp/m2/"

# Starts program $1 on data folder $2.
start() {
  coproc APP { exec "$1" -demo -nobrowser -now 2026-03-10T12:00:00Z -data "$2" 2>"$tmp/err"; }
  pid=$APP_PID
  read -r -t 60 line <&"${APP[0]}" || true
  [[ "$line" == *"listening on 127.0.0.1:"* ]] || { echo "tasks: no listening line"; cat "$tmp/err"; exit 1; }
  read -r port token < <(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$2/instance.json")
  base="http://127.0.0.1:$port"
}

# Imports the mail files given, BATCH at a time.
import() {
  local batch=$1
  shift
  local all=("$@") args
  for ((i = 0; i < ${#all[@]}; i += batch)); do
    args=()
    for f in "${all[@]:i:batch}"; do args+=(-F "f=@$f;filename=$(basename "$f")"); done
    curl -sf -H "X-BQX: $token" "${args[@]}" "$base/api/inbox/import" >/dev/null
  done
}

# Times both routes; prints one line per route, one for chromium and one for ripgrep over the
# folders given (last: the program may stop while no page has called it for minutes).
measure() {
  python3 - "$base" "$token" "$rounds" "$1" "$tmp/p50${label// /-}" "$label" <<'PY'
import http.client, json, os, statistics, sys, time, zlib
base, token, rounds, count, keep, label = sys.argv[1:7]
rounds, count = int(rounds), int(count)
host, port = base.split("//")[1].split(":")
conn = http.client.HTTPConnection(host, int(port), timeout=600)
# What the screen's fetch sends.
headers = {"X-BQX": token, "Accept-Encoding": "gzip, deflate, br", "Accept": "*/*"}
sizes = {}

def fetch(path):
    conn.request("GET", path, headers=headers)
    r = conn.getresponse()
    body = r.read()
    if r.status != 200:
        sys.exit("tasks: GET %s: %d" % (path, r.status))
    sizes[path] = len(body)
    if r.getheader("Content-Encoding") == "gzip":
        body = zlib.decompress(body, 31)
    return body

def get(path):
    return json.loads(fetch(path))

j = get("/api/tasks")  # warm: the first call may wait for the start-up scan
get("/api/today")
files, n = j["files"], len(j["tasks"])
before = json.load(open(keep)) if os.path.exists(keep) else {}
now = {}
for path in ("/api/tasks", "/api/today"):
    # The exchange to the reply's bytes as the page gets them; the JSON decoding is not timed.
    times = []
    for _ in range(rounds):
        t = time.perf_counter()
        body = fetch(path)
        times.append((time.perf_counter() - t) * 1000)
        json.loads(body)
    times.sort()
    p50 = statistics.median(times)
    pct = lambda q: times[min(len(times) - 1, int(round(q * (len(times) - 1))))]
    now[path] = p50
    grow = " (%.1fx the p50 with %d mails)" % (p50 / before[path][0], before[path][1]) if path in before else ""
    print("tasks%s: %d imported mails (files %d), %d tasks; GET %s p50 %.1f ms, p95 %.1f ms, p99 %.1f ms over %d rounds, %d bytes sent%s"
          % (label, count, files, n, path, p50, pct(0.95), pct(0.99), rounds, sizes[path], grow))
# The first GET after the user's word on a task changed it (a POST snoozes the first task or
# opens it again, untimed; its reply is read and dropped).
key = j["tasks"][0]["key"] if j["tasks"] else ""
times = []
for i in range(rounds if key else 0):
    action = {"key": key, "action": "snooze" if i % 2 == 0 else "open", "hours": 1}
    conn.request("POST", "/api/tasks", body=json.dumps(action),
                 headers=dict(headers, **{"Content-Type": "application/json"}))
    r = conn.getresponse()
    r.read()
    if r.status != 200:
        sys.exit("tasks: POST /api/tasks: %d" % r.status)
    t = time.perf_counter()
    body = fetch("/api/tasks")
    times.append((time.perf_counter() - t) * 1000)
    json.loads(body)
if times:
    times.sort()
    pct = lambda q: times[min(len(times) - 1, int(round(q * (len(times) - 1))))]
    print("tasks%s: %d imported mails; GET /api/tasks after a change p50 %.1f ms, p95 %.1f ms, p99 %.1f ms over %d rounds, %d bytes sent"
          % (label, count, statistics.median(times), pct(0.95), pct(0.99), len(times), sizes["/api/tasks"]))
if not before:
    json.dump({k: [v, count] for k, v in now.items()}, open(keep, "w"))
PY
  # The same route from chromium's fetch, as the screen calls it.
  if [[ -x "${BRINMAR_CHROMIUM:-/usr/bin/chromium}" ]] && command -v node >/dev/null; then
    echo "tasks$label: $1 imported mails; chromium GET /api/tasks $(node bench/tasks_screen.js "$base" "$token" "$rounds")"
  fi
  python3 - "$1" "$build/rulepatterns" "$label" "${@:2}" <<'PY'
import subprocess, sys, time
count, patterns, label, folders = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
names = ["reNoAction", "reDue", "reBy", "reRuBy", "reWithin", "reNBefore", "reEvent", "reAsap",
         "reNotUrgent", "reUrgent", "reRequest", "rePleaseNote", "reReqWord", "reWeWill",
         "reExpected", "reImperative", "reVerb"]
pats = [l.split("\t", 1)[1] for l in subprocess.run([patterns] + names, check=True,
                                                      capture_output=True, text=True).stdout.splitlines()]
t = time.perf_counter()
hits = 0
for p in pats:
    r = subprocess.run(["rg", "--no-config", "-c", "--no-filename", "-e", p] + folders,
                       capture_output=True, text=True)
    if r.returncode > 1:
        sys.exit("rg failed on %s: %s" % (p, r.stderr.strip()))
    hits += sum(int(x) for x in r.stdout.split())
rg_ms = (time.perf_counter() - t) * 1000
print("tasks%s: rg, %d extractor patterns over the same %d files: %.1f ms in all (%d matching lines)"
      % (label, len(pats), count, rg_ms, hits))
PY
}

run() {
  label=$2
  start "$1" "$tmp/data${label// /-}"
  import 100 "$tmp"/m1/*.eml
  measure "$count" "$tmp/m1"
  if ((more > count)); then
    import 1000 "$tmp"/m2/*.eml
    measure "$more" "$tmp/m1" "$tmp/m2"
  fi
  kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  pid=""
}
[[ -n "${BRINMAR_BEFORE:-}" ]] && run "$BRINMAR_BEFORE" " before"
run "$bin" ""
