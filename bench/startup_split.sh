#!/bin/bash
# Where a start's time goes: runs brinmar under strace (only the marking system calls, through
# seccomp, so the run is slowed little) and prints the time between its marks in the order they
# come, each the median of RUNS:
#   exec -> main          loading: the dynamic loader (its own share from LD_DEBUG=statistics)
#                         and the static initialisers
#   main -> bind          the data folder's lock, the log, the mail data files, the demo's seeding
#   bind -> accept thread the served handler with the documents module's mount
#   instance.json         where it is written; then the first reply sent to the ping (the
#                         listener sends a reply's head and body in one sendmsg)
# Each start is spawned by the waiting client, so the client's own start is not counted.
#
#   bench/startup_split.sh [BRINMAR=build/release/brinmar] [RUNS=5] [demo]
# With "demo" the start is `-demo` on a fresh folder, else a real start on a seeded folder.
set -euo pipefail
bin=${1:-build/release/brinmar}
runs=${2:-5}
mode=${3:-real}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 - "$bin" "$runs" "$mode" "$tmp" <<'PY'
import json, os, signal, subprocess, sys, time, urllib.request
bin, runs, mode, tmp = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]

def start(data, args, trace=None):
    try:
        os.remove(data + "/instance.json")
    except FileNotFoundError:
        pass
    cmd = [bin] + args
    if trace:
        cmd = ["strace", "-f", "--seccomp-bpf", "-ttt", "-o", trace, "-e",
               "trace=execve,rt_sigprocmask,bind,clone3,openat,rename,sendto,sendmsg"] + cmd
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.time() + 60
    while time.time() < end:
        try:
            d = json.load(open(data + "/instance.json"))
            req = urllib.request.Request(f"http://127.0.0.1:{d['port']}/api/ping",
                                         headers={"X-BQX": d["token"]})
            if urllib.request.urlopen(req, timeout=5).status == 200:
                break
        except Exception:
            time.sleep(0.0005)
    # The program itself gets the signal: strace would only let go of it.
    pids = [p.pid]
    if trace:
        pids = open(f"/proc/{p.pid}/task/{p.pid}/children").read().split() or pids
    for pid in pids:
        os.kill(int(pid), signal.SIGTERM)
    p.wait(30)

seeded = tmp + "/seeded"
if mode != "demo":
    start(seeded, ["-demo", "-nobrowser", "-data", seeded])
    start(seeded, ["-nobrowser", "-data", seeded])
for i in range(runs):
    data = tmp + f"/demo{i}" if mode == "demo" else seeded
    args = ["-nobrowser", "-data", data]
    if mode == "demo":
        args = ["-demo"] + args
    start(data, args, f"{tmp}/trace{i}")
PY

loader=$(LD_DEBUG=statistics "$bin" -h 2>&1 >/dev/null |
  sed -n 's/.*total startup time in dynamic loader: \([0-9]*\) cycles.*/\1/p' | head -1)
mhz=$(awk -F: '/cpu MHz/ {print $2; exit}' /proc/cpuinfo)

python3 - "$tmp" "$runs" "${loader:-0}" "${mhz:-0}" <<'PY'
import re, statistics, sys
tmp, runs, loader, mhz = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
names = {"exec": "exec", "main": "main", "bind": "bind", "serve": "accept thread",
         "instance": "instance.json", "ping": "first reply"}
rows = {}
for i in range(runs):
    marks = {}
    for line in open(f"{tmp}/trace{i}"):
        m = re.match(r"\d+\s+(\d+\.\d+)\s+(.*)", line)
        if not m:
            continue
        t, call = float(m.group(1)), m.group(2)
        if call.startswith("execve(") and "exec" not in marks:
            marks["exec"] = t
        elif call.startswith("rt_sigprocmask(SIG_BLOCK, [INT TERM]") and "main" not in marks:
            marks["main"] = t
        elif call.startswith("bind(") and "bind" not in marks:
            marks["bind"] = t
        elif call.startswith("clone3(") and "bind" in marks and "serve" not in marks:
            marks["serve"] = t
        elif "instance.json" in call and "bind" in marks and "instance" not in marks:
            marks["instance"] = t
        elif (call.startswith(("sendto(", "sendmsg(")) and "HTTP/1.1 200" in call
              and "ping" not in marks):
            marks["ping"] = t
    if len(marks) < len(names):
        print(f"run {i}: marks missing: {sorted(set(names) - set(marks))}", file=sys.stderr)
        continue
    seq = sorted(marks, key=marks.get)
    for a, b in zip(seq, seq[1:]):
        rows.setdefault(f"{names[a]} -> {names[b]}", []).append((marks[b] - marks[a]) * 1000)
    rows.setdefault("total", []).append((marks["ping"] - marks["exec"]) * 1000)
print(f"phases of the start under strace, ms, median of {len(rows.get('total', []))}")
for p, v in rows.items():
    print(f"  {p:<32} {statistics.median(v):7.1f}")
if loader and mhz:
    print(f"  (of the loading, the dynamic loader itself: {loader / mhz / 1000:.1f} ms)")
PY
