#!/bin/bash
# The register screens on one year and on ten years of records. The demo ship is seeded once;
# registers_years.py copies its registers (rounds, ORB, counter readings, fuel log, drills, rest,
# position log) back one year and ten years. Each program given is then started for real
# (-nobrowser -data, no demo) on a fresh copy of each folder: its resident memory once the start
# is quiet (20 s at least), each register screen's first call as the screen makes it (the first time, then
# p50/p95/p99 of RUNS more on a kept-alive connection, and the bytes), the same lists asked for
# whole, and the resident memory 20 s after all calls (both after the program's give-back of
# freed memory, which follows 10 s without a request). Programs are measured one after the other on
# the same folders in the same run, so a reference program (the code before a change) sits
# beside the new one.
#
#   bench/registers_years.sh [NEW=build/release/brinmar] [REFERENCE] [RUNS=200]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
new=${1:-build/release/brinmar}
ref=${2:-}
runs=${3:-200}
tmp=$(mktemp -d /tmp/brinmar-regyears-XXXXXX)
trap 'rm -rf "$tmp"' EXIT

python3 - "$root" "$tmp" "$runs" "$new" ${ref:+"$ref"} <<'PY'
import datetime as dt, http.client, json, os, shutil, subprocess, sys, time

root, tmp, runs, programs = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
sys.path.insert(0, os.path.join(root, "bench"))
from regrun import hdr, rss_mib, stop
from regrun import start as run


def start(bin, data, args):
    return run(bin, data, args, open(os.path.join(tmp, "err"), "ab"))


def quiet(data, pid, settle=0):
    """Waits (bounded) until the data files and the resident memory stay put for 2 s, and at
    least `settle` seconds: the program gives its freed memory back after 10 s without a
    request."""
    end = time.time() + settle
    def look():
        files = sorted((n, os.path.getsize(os.path.join(data, n)), os.path.getmtime(os.path.join(data, n)))
                       for n in os.listdir(data) if n.endswith(".json") and n != "instance.json")
        return files, round(rss_mib(pid))
    prev, same = None, 0
    for _ in range(80):
        cur = look()
        same = same + 1 if cur == prev else 0
        if same >= 4 and time.time() >= end:
            return
        prev = cur
        time.sleep(0.5)


# Seeding: the demo ship once, then its registers copied back.
demo = os.path.join(tmp, "demo")
os.makedirs(demo)
p, _ = start(programs[0], demo, ["-demo"])
quiet(demo, p.pid)
stop(p)
folders = {}
for years in (1, 10):
    out = os.path.join(tmp, f"y{years}")
    subprocess.run([sys.executable, os.path.join(root, "bench/registers_years.py"), demo, out,
                    str(years)], check=True, stdout=subprocess.DEVNULL)
    folders[years] = out
sizes = {y: {n: os.path.getsize(os.path.join(f, n)) for n in
             ("soundings.json", "orb.json", "machinery.json", "fuellog.json", "drills.json",
              "rest.json", "poslog.json") if os.path.exists(os.path.join(f, n))}
         for y, f in folders.items()}
print("data files, MB:      " + "  ".join(f"{n.split('.')[0]} {sizes[1].get(n, 0) / 1e6:.2f}/"
                                         f"{sizes[10].get(n, 0) / 1e6:.2f}" for n in sizes[10]))
print("                     (one year / ten years)")

today = dt.date.today()
month = today.strftime("%Y-%m")
# (screen, its first call, the same list asked for whole); the screens' calls as they make them.
SCREENS = [
    ("sounding rounds", "/api/eng/rounds?limit=30", "/api/eng/rounds"),
    ("round form", "/api/eng/round?id=new", None),
    ("ORB entries", "/api/eng/orb?limit=50", "/api/eng/orb"),
    ("ORB last 90 days", f"/api/eng/orb?from={(today - dt.timedelta(days=89)).isoformat()}", None),
    ("running hours", "/api/eng/mach", None),
    ("fuel log", "/api/fuel/days?limit=20", "/api/fuel/days"),
    ("drills", "/api/drills?limit=50", "/api/drills"),
    ("rest month", f"/api/rest?month={month}", None),
    ("rest seafarer's month", f"/api/rest/month?month={month}", None),
    ("position log", "/api/nav/poslog?hours=24", "/api/nav/poslog"),
]


def call(conn, d, path):
    t0 = time.perf_counter()
    conn.request("GET", path, headers=hdr(d))
    r = conn.getresponse()
    body = r.read()
    ms = (time.perf_counter() - t0) * 1000
    if r.status != 200:
        sys.exit(f"{path}: HTTP {r.status} {body[:200]!r}")
    return ms, len(body)


def pct(v, q):
    v = sorted(v)
    return v[min(len(v) - 1, int(len(v) * q))]


results = {}
for years, folder in folders.items():
    for prog in programs:
        data = os.path.join(tmp, "run")
        shutil.rmtree(data, ignore_errors=True)
        shutil.copytree(folder, data)
        p, d = start(prog, data, [])
        quiet(data, p.pid, 20)
        rss0 = rss_mib(p.pid)
        conn = http.client.HTTPConnection("127.0.0.1", d["port"], timeout=60)
        rows = []
        for name, first, whole in SCREENS:
            for label, path in ((name, first), (name + " (whole)", whole)):
                if not path or (label.endswith("(whole)") and path == first):
                    continue
                ms0, size = call(conn, d, path)
                ms = [call(conn, d, path)[0] for _ in range(runs)]
                rows.append((label, ms0, pct(ms, 0.5), pct(ms, 0.95), pct(ms, 0.99), size))
        quiet(data, p.pid, 20)
        rss1 = rss_mib(p.pid)
        stop(p)
        results[(years, prog)] = (rows, rss0, rss1)

print(f"\n{runs} calls after the first; times in ms, sizes in kB")
for years in folders:
    print(f"\n== {years} year{'s' if years > 1 else ''} of records ==")
    head = f"{'call':<28}" + "".join(f" | {os.path.basename(os.path.dirname(os.path.abspath(pr)))[:9] + ':' + os.path.basename(pr):>40}" for pr in programs)
    print(head)
    print(f"{'':<28}" + "".join(f" | {'first   p50   p95   p99       kB':>40}" for _ in programs))
    base = results[(years, programs[0])][0]
    for i, row in enumerate(base):
        line = f"{row[0]:<28}"
        for pr in programs:
            r = results[(years, pr)][0][i]
            line += f" | {r[1]:7.2f} {r[2]:6.2f} {r[3]:6.2f} {r[4]:6.2f} {r[5] / 1000:10.1f}"
        print(line)
    print(f"{'resident MiB after start':<28}" + "".join(f" | {results[(years, pr)][1]:>40.1f}" for pr in programs))
    print(f"{'resident MiB after calls':<28}" + "".join(f" | {results[(years, pr)][2]:>40.1f}" for pr in programs))
for pr in programs:
    print(f"\n{pr}: resident after start, ten years less one year: "
          f"{results[(10, pr)][1] - results[(1, pr)][1]:+.1f} MiB")
PY
