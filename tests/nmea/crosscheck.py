"""Compares the lines nmea_read printed (stdin) with what pynmea2 reads from the same file."""
import json
import sys

import pynmea2

src = open(sys.argv[1], newline='').read().split('\r\n')
ours = [json.loads(l) for l in sys.stdin]
fails = 0


def near(a, b, eps=1e-9):
    return a is not None and b is not None and abs(float(a) - float(b)) <= eps


def check(n, what, ok):
    global fails
    if not ok:
        fails += 1
        print('FAIL line %d %s: %s | ours %s' % (n, what, src[n], json.dumps(ours[n])[:300]))


for o in ours:
    n = o['n']
    line = src[n]
    try:
        p = pynmea2.parse(line, check=True)
    except (pynmea2.ParseError, pynmea2.ChecksumError, ValueError, AttributeError):
        p = None
    if 'err' in o:
        # AIS lines are not NMEA here; every other refusal is refused there too.
        check(n, 'refused by both', p is None or line.startswith('!'))
        continue
    if p is None and o['type'] == 'THS':
        continue  # a sentence python3-nmea2 does not know
    check(n, 'parsed by both', p is not None)
    if p is None:
        continue
    f, t = o['fix'], o['type']
    if t in ('RMC', 'GGA', 'GLL') and o['pos']:
        check(n, 'latitude', near(f['lat'], p.latitude))
        check(n, 'longitude', near(f['lon'], p.longitude))
    if t == 'RMC':
        check(n, 'position flag', o['pos'] == (p.status == 'A' and getattr(p, 'mode_indicator', 'A') != 'N'))
        if o['pos']:
            check(n, 'speed', near(f.get('sog'), p.spd_over_grnd))
            if p.true_course is not None and float(p.true_course) < 360:
                check(n, 'course', near(f.get('cog'), p.true_course))
        check(n, 'date', o.get('date') == p.datestamp.isoformat())
    if t == 'GGA':
        check(n, 'position flag', o['pos'] == (int(p.gps_qual) != 0))
        if o['pos']:
            check(n, 'quality', f['quality'] == int(p.gps_qual))
            check(n, 'satellites', f.get('sats', 0) == int(p.num_sats))
            check(n, 'hdop', near(f.get('hdop'), p.horizontal_dil))
    if t == 'GLL':
        check(n, 'position flag', o['pos'] == (p.status == 'A'))
    if t == 'VTG':
        if p.true_track is not None:
            check(n, 'course', near(f.get('cog'), p.true_track))
        if p.spd_over_grnd_kts is not None:
            check(n, 'speed', near(f.get('sog'), p.spd_over_grnd_kts))
        elif p.spd_over_grnd_kmph is not None:
            check(n, 'speed from km/h', near(f.get('sog'), float(p.spd_over_grnd_kmph) / 1.852))
    if t in ('HDT', 'THS'):
        check(n, 'heading', near(f.get('heading'), p.heading))
    if t == 'VHW':
        check(n, 'water speed', near(f.get('stw'), p.water_speed_knots))
    if t == 'DBT':
        check(n, 'depth', near(f.get('depth'), p.depth_meters))
    if t == 'DPT':
        off = float(p.offset) if p.offset else 0
        check(n, 'depth', near(f.get('depth'), float(p.depth) + max(off, 0)))
    if t == 'MWD':
        check(n, 'wind direction', near(f.get('windDir'), p.direction_true))
        kn = float(p.wind_speed_knots) if p.wind_speed_knots else float(p.wind_speed_meters) * 3600 / 1852
        check(n, 'wind speed', near(f.get('windKn'), kn))
    if t == 'ZDA':
        check(n, 'date', o.get('date') == '%04d-%02d-%02d' % (int(p.year), int(p.month), int(p.day)))

print('nmea_crosscheck: %d lines, %d failures' % (len(ours), fails))
sys.exit(1 if fails else 0)
