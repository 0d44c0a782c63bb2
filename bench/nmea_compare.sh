#!/bin/bash
# Outside check and benchmark of the NMEA reader over gpsd's captures (test/daemon/*.log with
# their *.log.chk, from Debian's gpsd source; never committed):
#  - the positions of every capture against its TPV records (to 1e-6°), and the lines of
#    test/sample.aivdm, which must all be refused as not NMEA;
#  - parseNMEA + Apply over all captures beside gpsdecode (Debian's gpsd-clients) in one run;
#  - nmea_replay: saveLog of 20,000 records while lines arrive at 10 a second, as UDP datagrams
#    and through a pseudo-terminal pair into the serial task.
# Usage: bench/nmea_compare.sh <build folder> <gpsd source folder>
set -euo pipefail
build="${1:?build folder}"
src="${2:?gpsd source folder}"
here="$(dirname "${BASH_SOURCE[0]}")"
for p in nmea_read nmea_replay; do
  [[ -x "$build/$p" ]] || ninja -C "$build" "$p" >/dev/null
done
caps=()
for f in "$src"/test/daemon/*.log; do
  [[ -f "$f.chk" ]] && grep -q '^\$G[PNL]\(RMC\|GGA\|GLL\)' "$f" && caps+=("$f")
done
echo "captures with NMEA positions: ${#caps[@]}"
/usr/bin/python3 "$here/nmea_tpv.py" "$build/nmea_read" "$src/test/sample.aivdm" "${caps[@]}"

all=$(mktemp)
trap 'rm -f "$all"' EXIT
grep -h '^\$' "${caps[@]}" >"$all" || true
echo "timing over $(wc -l <"$all") NMEA lines:"
/usr/bin/python3 - "$build/nmea_read" "$all" <<'PY'
import subprocess, sys, time
ours, data = sys.argv[1], sys.argv[2]
for name, cmd in (("parseNMEA+Apply", [ours, "--time", data]), ("gpsdecode", ["gpsdecode"])):
    best = None
    for _ in range(3):
        t = time.perf_counter()
        with open(data, "rb") as f:
            out = subprocess.run(cmd, stdin=f, capture_output=True, check=False)
        dt = time.perf_counter() - t
        best = dt if best is None else min(best, dt)
    extra = out.stdout.decode().strip().splitlines()[-1] if name != "gpsdecode" else ""
    print("  %-16s %.1f ms (process included)  %s" % (name, best * 1000, extra))
PY
"$build/nmea_replay" --seconds 10 "${caps[@]}"
"$build/nmea_replay" --seconds 10 --serial "${caps[@]}"
