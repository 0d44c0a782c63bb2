#!/bin/bash
# Which register holds the resident memory of a ten-year data folder. The demo ship is seeded
# once and its registers copied back one year and ten years (registers_years.py); each program
# given is then started for real (-nobrowser -data, no demo) on the ten-year folder, on that
# folder with one register (or a few of them) put back to its one-year file, and on the
# one-year folder, and its resident memory read WAIT seconds after the start (by default past
# the quiet give-back of the idle tick, 10 s).
#
#   bench/registers_memory.sh PROGRAM... (WAIT=16 in the environment)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d /tmp/brinmar-regmem-XXXXXX)
trap 'rm -rf "$tmp"' EXIT

python3 - "$root" "$tmp" "${WAIT:-16}" "$@" <<'PY'
import os, shutil, subprocess, sys, time

root, tmp, wait, programs = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4:]
sys.path.insert(0, os.path.join(root, "bench"))
from regrun import rss_mib, start, stop

demo = os.path.join(tmp, "demo")
os.makedirs(demo)
p, _ = start(programs[0], demo, ["-demo"])
time.sleep(8)
stop(p)
for years in (1, 10):
    subprocess.run([sys.executable, os.path.join(root, "bench/registers_years.py"), demo,
                    os.path.join(tmp, f"y{years}"), str(years)], check=True, stdout=subprocess.DEVNULL)

ENGINE = ["soundings.json", "orb.json", "machinery.json", "fuellog.json"]
ALL = ENGINE + ["drills.json", "rest.json", "poslog.json"]
RUNS = [("ten years", []), ("  rest.json of one year", ["rest.json"]),
        ("  drills.json of one year", ["drills.json"]), ("  poslog.json of one year", ["poslog.json"]),
        ("  fuellog.json of one year", ["fuellog.json"]),
        ("  orb, machinery of one year", ["orb.json", "machinery.json"]),
        ("  engine files of one year", ENGINE), ("one year", ALL)]
print(f"resident MiB {wait:g} s after a real start")
print(f"{'folder':<30}" + "".join(f" | {os.path.basename(pr)[:20]:>20}" for pr in programs))
for label, swap in RUNS:
    line = f"{label:<30}"
    for prog in programs:
        data = os.path.join(tmp, "run")
        shutil.rmtree(data, ignore_errors=True)
        shutil.copytree(os.path.join(tmp, "y10"), data)
        for n in swap:
            if os.path.exists(os.path.join(tmp, "y1", n)):
                shutil.copy(os.path.join(tmp, "y1", n), os.path.join(data, n))
        p, _ = start(prog, data, [])
        time.sleep(wait)
        line += f" | {rss_mib(p.pid):20.1f}"
        stop(p)
    print(line, flush=True)
PY
