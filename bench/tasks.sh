#!/bin/bash
# The task list under load: the release brinmar on its demo ship with COUNT imported mails of
# about 8 KB (mailgen --deadlines: English and Russian deadline sentences), GET /api/tasks
# ROUNDS times for its p50/p95; beside it, in the same run, ripgrep (Unicode \b) runs the
# extractor's patterns over the same mail files. Prints both figures.
#
#   bench/tasks.sh [COUNT=2000] [ROUNDS=40]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-2000}
rounds=${2:-40}
jobs=$(($(nproc) < 5 ? $(nproc) : 5))
make -s build/release/build.ninja >/dev/null
cmake --build build/release -j "$jobs" --target brinmar >/dev/null
build=build/bench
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
"$build/mailgen" --deadlines "$tmp/mail" "$count" 7 >/dev/null

coproc APP { exec build/release/brinmar -demo -nobrowser -now 2026-03-10T12:00:00Z -data "$tmp/data" 2>"$tmp/err"; }
pid=$APP_PID
read -r -t 60 line <&"${APP[0]}" || true
[[ "$line" == *"listening on 127.0.0.1:"* ]] || { echo "tasks: no listening line"; cat "$tmp/err"; exit 1; }
read -r port token < <(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["port"], d["token"])' "$tmp/data/instance.json")
base="http://127.0.0.1:$port"

# Import in batches of 100 files.
files=("$tmp"/mail/*.eml)
for ((i = 0; i < ${#files[@]}; i += 100)); do
  args=()
  for f in "${files[@]:i:100}"; do args+=(-F "f=@$f;filename=$(basename "$f")"); done
  curl -sf -H "X-BQX: $token" "${args[@]}" "$base/api/inbox/import" >/dev/null
done

python3 - "$base" "$token" "$rounds" "$count" "$tmp/mail" "$build/rulepatterns" <<'PY'
import json, statistics, subprocess, sys, time, urllib.request
base, token, rounds, count, mail, patterns = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6]

def tasks():
    req = urllib.request.Request(base + "/api/tasks", headers={"X-BQX": token})
    with urllib.request.urlopen(req, timeout=600) as r:
        return json.load(r)

j = tasks()  # warm: the first call may wait for the start-up scan
files = j["files"]
n = len(j["tasks"])
times = []
for _ in range(rounds):
    t = time.perf_counter()
    tasks()
    times.append((time.perf_counter() - t) * 1000)
times.sort()
p50 = statistics.median(times)
p95 = times[min(len(times) - 1, int(round(0.95 * (len(times) - 1))))]

names = ["reNoAction", "reDue", "reBy", "reRuBy", "reWithin", "reNBefore", "reEvent", "reAsap",
         "reNotUrgent", "reUrgent", "reRequest", "rePleaseNote", "reReqWord", "reWeWill",
         "reExpected", "reImperative", "reVerb"]
pats = [l.split("\t", 1)[1] for l in subprocess.run([patterns] + names, check=True,
                                                      capture_output=True, text=True).stdout.splitlines()]
t = time.perf_counter()
hits = 0
for p in pats:
    r = subprocess.run(["rg", "--no-config", "-c", "--no-filename", "-e", p, mail],
                       capture_output=True, text=True)
    if r.returncode > 1:
        sys.exit("rg failed on %s: %s" % (p, r.stderr.strip()))
    hits += sum(int(x) for x in r.stdout.split())
rg_ms = (time.perf_counter() - t) * 1000
print("tasks: %d imported mails (files %d), %d tasks; GET /api/tasks p50 %.1f ms, p95 %.1f ms over %d rounds"
      % (count, files, n, p50, p95, rounds))
print("tasks: rg, %d extractor patterns over the same %d files: %.1f ms in all (%d matching lines)"
      % (len(pats), count, rg_ms, hits))
PY
