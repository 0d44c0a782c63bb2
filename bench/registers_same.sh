#!/bin/bash
# Whether two programs answer the register lists alike on ten years of records: the demo ship
# is seeded once and its registers copied back ten years (registers_years.py); each program is
# started for real on a fresh copy of that folder and asked the same calls (the lists whole and
# by window, the passages, the XLSX export), and the bodies are compared.
#
#   bench/registers_same.sh NEW REFERENCE [YEARS=10]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d /tmp/brinmar-regsame-XXXXXX)
trap 'rm -rf "$tmp"' EXIT

python3 - "$root" "$tmp" "$1" "$2" "${3:-10}" <<'PY'
import datetime as dt, hashlib, http.client, os, shutil, subprocess, sys, time

root, tmp, new, ref, years = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
sys.path.insert(0, os.path.join(root, "bench"))
from regrun import hdr, start, stop

demo = os.path.join(tmp, "demo")
os.makedirs(demo)
p, _ = start(new, demo, ["-demo"])
time.sleep(8)
stop(p)
folder = os.path.join(tmp, "y")
subprocess.run([sys.executable, os.path.join(root, "bench/registers_years.py"), demo, folder,
                years], check=True, stdout=subprocess.DEVNULL)

today = dt.date.today()
ago = lambda days: (today - dt.timedelta(days=days)).isoformat()
CALLS = ["/api/fuel/days", "/api/fuel/days?limit=20", "/api/fuel/days?limit=50&offset=3000",
         f"/api/fuel/days?from={ago(3000)}&to={ago(2900)}", f"/api/fuel/days?from={ago(400)}",
         "/api/fuel/passages", "/api/fuel/passages.xlsx", "/api/eng/orb", "/api/eng/orb?limit=50",
         "/api/eng/mach", "/api/nav/poslog", "/api/nav/poslog?hours=24"]


def answers(prog):
    data = os.path.join(tmp, "run")
    shutil.rmtree(data, ignore_errors=True)
    shutil.copytree(folder, data)
    p, d = start(prog, data, [])
    out = {}
    try:
        conn = http.client.HTTPConnection("127.0.0.1", d["port"], timeout=120)
        for path in CALLS:
            conn.request("GET", path, headers=hdr(d))
            r = conn.getresponse()
            out[path] = (r.status, r.read())
    finally:
        stop(p)
    return out


a, b = answers(new), answers(ref)
same = True
for path in CALLS:
    (sa, ba), (sb, bb) = a[path], b[path]
    ok = sa == sb and ba == bb
    same = same and ok
    print(f"{'same' if ok else 'DIFFERENT':<9} {path:<48} {sa} {len(ba):>10} B  {sb} {len(bb):>10} B"
          f"  {hashlib.sha1(ba).hexdigest()[:10]}")
sys.exit(0 if same else 1)
PY
