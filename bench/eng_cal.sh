#!/bin/bash
# /api/eng/tanks/cal of a 10,000-row calibration table and of a 30 MB CSV beside
# `mlr --icsv --ojson cat` (Debian's miller) and Python's csv module on the same files: one run
# each, seconds and MB/s.
#
# The program's peak resident memory after each import is printed too.
#
#   bench/eng_cal.sh [BUILD=build/release]
set -euo pipefail
build=${1:-build/release}
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tests/probe.bash"
needProgram eng_cal "$build/brinmar"
command -v mlr >/dev/null || { echo "eng_cal: mlr missing (scripts/install-deps)"; exit 1; }

scratch
# Sounding in cm, four trim columns; the level steps 0.1 cm so every row is its own level.
/usr/bin/python3 - "$tmp" <<'PY'
import sys
out = sys.argv[1]
def write(name, rows):
    with open(f"{out}/{name}", "w", newline="") as f:
        f.write("Sounding (cm),Trim -1.0 m,Trim +0.0 m,Trim +1.0 m,Trim +2.0 m\r\n")
        for i in range(rows):
            h = i / 10
            f.write(f"{h:.1f},{h*0.2412:.4f},{h*0.2400:.4f},{h*0.2388:.4f},{h*0.2376:.4f}\r\n")
write("t10k.csv", 10000)
write("t30mb.csv", 30 * 1024 * 1024 // 52)
PY
startDemo eng_cal "$build/brinmar"

mbs() { python3 -c 'import sys; b, s = int(sys.argv[1]), float(sys.argv[2]); print(f"{s:.3f} s, {b / 1e6 / s:.1f} MB/s")' "$1" "$2"; }
clock() { python3 -c 'import time; print(time.perf_counter())'; }
for f in t10k.csv t30mb.csv; do
  bytes=$(stat -c %s "$tmp/$f")
  echo "== $f: $bytes bytes, $(($(wc -l <"$tmp/$f") - 1)) rows"
  t=$(curl -s -o "$tmp/reply.json" -w '%{time_total}' -H "X-BQX: $token" -F "file=@$tmp/$f" "$base/api/eng/tanks/cal")
  python3 -c 'import json,sys; i=json.load(open(sys.argv[1]))["info"]; print("   info", i)' "$tmp/reply.json"
  echo "   /api/eng/tanks/cal: $(mbs "$bytes" "$t"), program's peak $(hwmKB) kB"
  a=$(clock); mlr --icsv --ojson cat "$tmp/$f" >/dev/null; b=$(clock)
  echo "   mlr --icsv --ojson cat: $(mbs "$bytes" "$(python3 -c "print($b - $a)")")"
  a=$(clock); /usr/bin/python3 -c 'import csv,sys; n=sum(1 for _ in csv.reader(open(sys.argv[1], newline="")))' "$tmp/$f"; b=$(clock)
  echo "   Python csv: $(mbs "$bytes" "$(python3 -c "print($b - $a)")")"
done
stopProgram "$pid"
pid=""
