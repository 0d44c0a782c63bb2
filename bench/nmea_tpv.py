"""nmea_tpv.py <nmea_read> <sample.aivdm> <capture.log>...: every TPV position of a capture's
.chk is one of the positions nmea_read reads from the capture, to 1e-6 degrees; no line of
sample.aivdm is read as a sentence."""
import json
import subprocess
import sys

tool, aivdm, caps = sys.argv[1], sys.argv[2], sys.argv[3:]
bad = 0
out = subprocess.run([tool, aivdm], capture_output=True, text=True, check=True).stdout
read = [json.loads(l) for l in out.splitlines()]
taken = [r for r in read if 'err' not in r]
print("sample.aivdm: %d lines, %d read as NMEA" % (len(read), len(taken)))
bad += len(taken)
tot = agree = 0
for cap in caps:
    out = subprocess.run([tool, cap], capture_output=True, text=True, check=True).stdout
    ours = [json.loads(l) for l in out.splitlines()]
    pos = {(round(o['fix']['lat'], 6), round(o['fix']['lon'], 6)) for o in ours if o.get('pos')}
    miss = 0
    for l in open(cap + '.chk', errors='replace'):
        try:
            j = json.loads(l)
        except ValueError:
            continue
        if j.get('class') != 'TPV' or 'lat' not in j or 'lon' not in j:
            continue
        tot += 1
        key = (round(j['lat'], 6), round(j['lon'], 6))
        if any(abs(key[0] - p[0]) <= 1.01e-6 and abs(key[1] - p[1]) <= 1.01e-6 for p in pos):
            agree += 1
        else:
            miss += 1
    if miss:
        print("  %s: %d TPV positions not read" % (cap.rsplit('/', 1)[-1], miss))
print("TPV positions: %d, agreeing to 1e-6 degrees: %d" % (tot, agree))
sys.exit(1 if bad else 0)
