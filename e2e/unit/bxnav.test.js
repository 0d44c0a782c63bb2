'use strict';
// The route planner's core on the shipped network: routing, lanes, the leg table, and its
// mathematics beside GeographicLib's RhumbSolve and GeodSolve.
const test = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const path = require('node:path');
const B = require('../../brinmar-mail/navigator/bxnav.js');
const net = require('../../brinmar-mail/navigator/data/bx_net.json');

const graph = new B.Graph(net);
const port = (name) => {
  const p = net.p.find((x) => x[0] === name);
  assert.ok(p, name);
  return {lat: p[4], lon: p[3]};
};

test('closed passages send the route another way, and all of them give none', () => {
  const red = port('Jeddah');
  const med = port('Port Said');
  const open = B.planRoute(graph, null, red, med, {});
  assert.ok(open.passages.includes('suez'), open.passages.join());
  const cape = B.planRoute(graph, null, red, med, {avoid: ['suez']});
  assert.ok(cape.passages.includes('south_africa'), cape.passages.join());
  assert.ok(!cape.passages.includes('suez'));
  assert.ok(B.legs(cape.wps, 0, 12).total > 10 * B.legs(open.wps, 0, 12).total);
  assert.equal(B.planRoute(graph, null, red, med, {avoid: net.pas}), null);
  // an unknown id closes nothing
  assert.deepEqual(B.planRoute(graph, null, red, med, {avoid: ['nowhere']}).wps, open.wps);
  // a node of a closed canal alone is no way through it
  const r = B.planRoute(graph, null, port('Piraeus'), port('Novorossiysk'), {avoid: ['bosporus']});
  assert.equal(r, null);
});

test('a departure near a lane start follows the lane unless it is much longer', () => {
  // A lane leaving Rotterdam westwards, 5 NM off the port; the destination lies west.
  const from = port('Rotterdam');
  const to = port('Le Havre');
  const lane = (dLat) => [3.9, 51.98 + dLat, 3.5, 51.95 + dLat, 3.0, 51.85 + dLat];
  const mk = (l) => new B.TSS({l: [l], a: [[3.8, 51.9, 3.0, 51.9, 3.0, 52.1, 3.8, 52.1, 3.8, 51.9]], al: [[0]]});
  const plain = B.planRoute(graph, null, from, to, {});
  const fitted = B.planRoute(graph, null, from, to, {schemes: mk(lane(0))});
  const onLane = fitted.wps.filter((w) => w.tss);
  assert.ok(onLane.length >= 2, JSON.stringify(fitted.wps));
  assert.deepEqual(fitted.tss, [0]);
  assert.equal(plain.wps.filter((w) => w.tss).length, 0);
  // the same lane as `tss` false, or starting 20 NM away, is not followed
  assert.equal(B.planRoute(graph, null, from, to, {schemes: mk(lane(0)), tss: false}).wps.filter((w) => w.tss).length, 0);
  assert.equal(B.planRoute(graph, null, from, to, {schemes: mk(lane(0.35))}).wps.filter((w) => w.tss).length, 0);
  // a lane that makes the passage far longer than 1.15 x + 30 NM is left alone
  const detour = [3.9, 51.98, 4.0, 53.5, 3.0, 55.0];
  assert.equal(B.planRoute(graph, null, from, to, {schemes: mk(detour)}).wps.filter((w) => w.tss).length, 0);
});

test('points closer than 0.05 NM merge, and the leg table of one waypoint', () => {
  // From a node of the network to 0.04 NM north of it: the node and the end merge into the start.
  const [lon, lat] = net.n[graph.connected[100]];
  const r = B.planRoute(graph, null, {lat, lon}, {lat: lat + 0.04 / 60, lon}, {});
  assert.equal(r.wps.length, 1);
  const r2 = B.planRoute(graph, null, {lat, lon}, {lat: lat + 0.06 / 60, lon}, {});
  assert.equal(r2.wps.length, 2);
  const one = B.legs([{lat: 1, lon: 2}], 1700000000000, 12);
  assert.equal(one.rows.length, 1);
  assert.equal(one.rows[0].dist, 0);
  assert.equal(one.rows[0].eta, 1700000000000);
  assert.equal(one.total, 0);
  const two = B.legs([{lat: 0, lon: 0}, {lat: 0, lon: 1, speed: 10}], 0, 12);
  assert.equal(two.rows[1].crs, 90);
  assert.ok(Math.abs(two.rows[1].dist - 60.0) < 0.05);
  assert.ok(Math.abs(two.rows[1].eta - two.rows[1].dist / 10 * 3600e3) < 1);
});

test('a route has the length the server gives it: a minute of arc is a nautical mile', () => {
  assert.ok(Math.abs(B.rhumb(10, 5, 11, 5).dist - 60) < 1e-9);
  assert.ok(Math.abs(B.gcDist(0, 0, 0, 1) - 60) < 1e-9);
  // The demo passage as nav/navstate.cpp holds it, 4,867.0 NM by the server's rhumbNM.
  const demo = [[-28.8, 32.1], [-26.9, 46.5], [-14.0, 64.0], [-3.2066666666666666, 76.81],
    [1.2, 85.13333333333334], [6.1, 94.9], [5.9, 97.0], [3.9, 99.6], [2.6, 101.2], [1.75, 102.6],
    [1.2, 103.55], [1.25, 103.85]].map(([lat, lon]) => ({lat, lon}));
  assert.equal(B.legs(demo, 0, 12.5).total.toFixed(1), '4867.0');
});

test('an exact east-west leg takes its distance from the cosine of the latitude', () => {
  for (const lat of [0, 30, 60, -45]) {
    const r = B.rhumb(lat, 10, lat, 12);
    assert.equal(r.crs, 90);
    assert.ok(Math.abs(r.dist - (2 * Math.PI / 180) * B.R * Math.cos(lat * Math.PI / 180)) < 1e-9, String(lat));
  }
  assert.equal(B.rhumb(20, 179.5, 20, -179.5).crs, 90);  // across 180°, the short way
});

test('rhumb lines and great circles agree with GeographicLib on 500 pairs', () => {
  let seed = 7;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const pairs = [];
  for (let k = 0; k < 500; k++) {
    const lat1 = -70 + 140 * rnd();
    const lon1 = k % 5 === 0 ? 175 + 5 * rnd() : -180 + 360 * rnd();
    const lat2 = -70 + 140 * rnd();
    const lon2 = k % 5 === 0 ? -180 + 5 * rnd() : -180 + 360 * rnd();  // every fifth across 180°
    pairs.push([lat1, lon1, lat2, lon2]);
  }
  const input = pairs.map((p) => p.join(' ')).join('\n') + '\n';
  const run = (tool) => execFileSync(tool, ['-e', String(10800 / Math.PI), '0', '-i', '-p', '9'], {input, encoding: 'utf8'})
    .trim().split('\n').map((l) => l.trim().split(/\s+/).map(Number));
  let rh;
  let gd;
  try {
    rh = run('RhumbSolve');
    gd = run('GeodSolve');
  } catch (e) {
    if (e.code === 'ENOENT') return test.skip?.('geographiclib-tools not installed');
    throw e;
  }
  const angle = (a, b) => Math.abs(((a - b + 540) % 360) - 180);
  pairs.forEach(([lat1, lon1, lat2, lon2], k) => {
    const r = B.rhumb(lat1, lon1, lat2, lon2);
    assert.ok(Math.abs(r.dist - rh[k][1]) < 0.01, `rhumb dist ${k}: ${r.dist} ${rh[k][1]}`);
    assert.ok(angle(r.crs, rh[k][0]) < 0.01, `rhumb course ${k}: ${r.crs} ${rh[k][0]}`);
    assert.ok(Math.abs(B.gcDist(lat1, lon1, lat2, lon2) - gd[k][2]) < 0.01, `gc dist ${k}`);
    assert.ok(angle(B.gcInitial(lat1, lon1, lat2, lon2), gd[k][0]) < 0.01, `gc course ${k}`);
  });
});

test('coarse land: inside a ring, legs that cross it and the miles over it', () => {
  // A square island 1° a side at the equator, and a ring cut along the 180th meridian that goes.
  const geo = {features: [
    {geometry: {type: 'Polygon', coordinates: [[[10, -0.5], [11, -0.5], [11, 0.5], [10, 0.5], [10, -0.5]]]}},
    {geometry: {type: 'Polygon', coordinates: [[[-180, 10], [180, 10], [180, 10.01], [-180, 10.01], [-180, 10]]]}},
  ]};
  const land = new B.Land(geo);
  assert.equal(land.rings.length, 1);
  assert.ok(land.onLand(0, 10.5));
  assert.ok(!land.onLand(0, 9.5));
  assert.ok(land.legHits({lat: 0, lon: 9}, {lat: 0, lon: 12}));
  assert.ok(!land.legHits({lat: 1, lon: 9}, {lat: 1, lon: 12}));
  const over = land.overNm({lat: 0, lon: 9}, {lat: 0, lon: 12});
  assert.ok(Math.abs(over - 60) < 0.1, String(over));
  assert.ok(Math.abs(land.overNm({lat: 0, lon: 10.5}, {lat: 0, lon: 12}) - 30) < 0.1);
  assert.equal(land.overNm({lat: 2, lon: 9}, {lat: 2, lon: 12}), 0);
  // the shipped overview coast: its slivers cut at the 180th meridian (Fiji at 16.5° S, Wrangel
  // Island at 71° N) are no band of land round the world
  const over50 = require('../../brinmar-mail/web/navmap-land.json');
  const coast = new B.Land({features: over50.rings.map((flat) => {
    const ring = [];
    for (let i = 0, x = 0, y = 0; i + 1 < flat.length; i += 2) ring.push([(x += flat[i]) / 100, (y += flat[i + 1]) / 100]);
    return {geometry: {type: 'Polygon', coordinates: [ring]}};
  })});
  assert.ok(!coast.onLand(-16.52, 70) && !coast.onLand(71.2, 0));
  assert.ok(!coast.legHits({lat: -20, lon: 70}, {lat: -10, lon: 70}));
  assert.ok(!coast.legHits({lat: 70, lon: 0}, {lat: 72, lon: 0}));
  assert.ok(coast.onLand(-25, 135) && coast.onLand(60, 100));
});

test('the shipped network is one piece with every passage tagged', () => {
  assert.deepEqual(net.pas, ['suez', 'panama', 'bosporus', 'dardanelles', 'gibraltar', 'babalmandab', 'ormuz',
    'malacca', 'sunda', 'chili', 'south_africa', 'bering', 'northwest', 'corinth']);
  net.pas.forEach((id, k) => assert.ok(net.e.some((e) => e[2] === k + 1), id));
  const r = B.planRoute(graph, null, port('Rotterdam'), port('Singapore'), {avoid: ['northwest', 'bering', 'chili', 'corinth']});
  assert.deepEqual(r.passages.slice().sort(), ['babalmandab', 'gibraltar', 'malacca', 'suez']);
  assert.ok(path.basename(__filename));
});

const plan2 = (over = {}) => Object.assign(B.blankPlan(Date.UTC(2026, 2, 10, 9, 30)), {
  name: 'Rotterdam – Singapore', vessel: 'Kestrel & <Point>', author: 'Ch/Off \u0001',
  wps: [{lat: 51.98, lon: 4.05, name: 'Rotterdam'}, {lat: 51.9, lon: 3.5, name: 'Maas "A", buoy', note: '=SUM(A1)'},
    {lat: 1.25, lon: 103.85, name: 'Singapore', speed: 14, xtdP: 0.3}],
}, over);

test('plan files: the name, the blank plan and opening', () => {
  const cases = [['Richards Bay – Singapore', 'Richards_Bay__Singapore'], ['  ', 'passage-plan'], ['a/b:c*d', 'abcd'],
    ['x'.repeat(70), 'x'.repeat(60)], ['Новороссийск-1', 'Новороссийск-1']];
  for (const [name, want] of cases) assert.equal(B.planFileName(name), want, name);
  const blank = B.blankPlan(Date.UTC(2026, 2, 10, 9, 30));
  assert.equal(blank.etd, Date.UTC(2026, 2, 11, 10, 0));
  assert.deepEqual(blank.avoid, ['northwest', 'bering', 'chili', 'corinth']);
  assert.deepEqual([blank.defaults.speed, blank.defaults.xtd, blank.defaults.radius], [12, 0.5, 0.5]);
  const saved = B.savePlan(plan2());
  assert.equal(saved.name, 'Rotterdam__Singapore.bxnav.json');
  assert.ok(saved.text.startsWith('{\n "v": 1,'));
  const back = B.openPlan(JSON.stringify({wps: [{lat: 1, lon: 2}], name: 'x'}), Date.UTC(2026, 2, 10, 9, 30));
  assert.equal(back.name, 'x');
  assert.equal(back.defaults.speed, 12);
  for (const bad of ['[]', '{"wps": 3}', 'not json', '{}']) assert.throws(() => B.openPlan(bad), /Not a Brinmar Navigator plan/);
});

test('positions are shown and read as the officer writes them', () => {
  assert.equal(B.fmtLat(51.99999), '52°00.0′N');
  assert.equal(B.fmtLat(-3.408333), '03°24.5′S');
  assert.equal(B.fmtLon(-4.05), '004°03.0′W');
  assert.equal(B.fmtLon(184.05), '175°57.0′W');
  const cases = [['51 57.2 N', true, 51.953333], ["51°57.2'N", true, 51.953333], ['-4.05', false, -4.05],
    ['4 03.0W', false, -4.05], ['3 24 30 S', true, -3.408333], ['51 57.2 E', true, null], ['12 N', false, null],
    ['91 00 N', true, null], ['181 E', false, null], ['45 60 E', false, null], ['', true, null], ['abc', true, null]];
  for (const [text, lat, want] of cases) {
    const got = B.parseCoord(text, lat);
    if (want === null) assert.equal(got, null, text);
    else assert.ok(Math.abs(got - want) < 1e-6, `${text}: ${got}`);
  }
});

const tmp = (name, text) => {
  const f = path.join(require('node:os').tmpdir(), `bxnav-${process.pid}-${name}`);
  require('node:fs').writeFileSync(f, text);
  return f;
};

test('RTZ export: one leg per waypoint after the first, the schedule, escaped names, outside readers', () => {
  const rtz = B.toRTZ(plan2());
  assert.equal(rtz.name, 'Rotterdam__Singapore.rtz');
  const x = rtz.text;
  assert.match(x, /routeStatus="Draft - verify on ECDIS"/);
  assert.match(x, /vesselName="Kestrel &amp; &lt;Point&gt;"/);
  assert.match(x, /routeAuthor="Ch\/Off "/);  // U+0001 is not allowed in XML 1.0: dropped
  assert.equal((x.match(/<leg /g) || []).length, 3);  // the default and two legs
  assert.match(x, /<defaultWaypoint radius="0.50">\n\s*<leg starboardXTD="0.50" portsideXTD="0.50" geometryType="Loxodrome"\/>/);
  assert.match(x, /name="Maas &quot;A&quot;, buoy"/);
  assert.match(x, /<leg starboardXTD="0.50" portsideXTD="0.30" geometryType="Loxodrome" speedMax="14.0"\/>/);
  assert.match(x, /<scheduleElement waypointId="1" etd="2026-03-11T10:00:00Z"\/>/);
  assert.equal((x.match(/ eta="/g) || []).length, 2);
  const f = tmp('a.rtz', x);
  try {
    execFileSync('xmllint', ['--noout', f]);
    const py = execFileSync('python3', ['-c', `
import sys, xml.etree.ElementTree as E
ns = {'r': 'http://www.cirm.org/RTZ/1/0'}
t = E.parse(sys.argv[1])
for w in t.getroot().iterfind('r:waypoints/r:waypoint', ns):
    p = w.find('r:position', ns)
    print(w.get('name'), p.get('lat'), p.get('lon'))
`, f], {encoding: 'utf8'});
    assert.deepEqual(py.trim().split('\n'), ['Rotterdam 51.980000 4.050000', 'Maas "A", buoy 51.900000 3.500000',
      'Singapore 1.250000 103.850000']);
  } finally {
    require('node:fs').unlinkSync(f);
  }
});

test('CSV export: byte order mark, CRLF, 16 columns, quoted and formula-safe texts, courses as RhumbSolve', () => {
  const csv = B.toCSV(plan2(), (k) => (k === 2 ? ['ETA notice 24 h'] : []));
  assert.equal(csv.name, 'Rotterdam__Singapore.csv');
  assert.ok(csv.text.startsWith('\ufeffWP,Name,Lat,Lon,'));
  assert.ok(csv.text.includes('\r\n'));
  const f = tmp('a.csv', csv.text);
  try {
    const rows = JSON.parse(execFileSync('python3', ['-c', `
import csv, json, sys
print(json.dumps(list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))))
`, f], {encoding: 'utf8'}));
    assert.equal(rows.length, 4);
    for (const r of rows) assert.equal(r.length, 16);
    assert.deepEqual(rows[0].slice(-3), ['XTD stbd NM', 'Turn radius NM', 'Remarks']);
    assert.equal(rows[2][1], 'Maas "A", buoy');
    assert.equal(rows[2][15], "'=SUM(A1)");
    assert.equal(rows[3][15], 'ETA notice 24 h');
    assert.equal(rows[1][6], '');
    assert.equal(rows[3][12], '0.3');
    const rh = execFileSync('RhumbSolve', ['-e', String(10800 / Math.PI), '0', '-i', '-p', '9'],
      {input: '51.98 4.05 51.9 3.5\n51.9 3.5 1.25 103.85\n', encoding: 'utf8'}).trim().split('\n').map((l) => l.trim().split(/\s+/).map(Number));
    for (const k of [0, 1]) {
      assert.ok(Math.abs(((Number(rows[k + 2][6]) - rh[k][0] + 540) % 360) - 180) <= 0.05, 'course');
      assert.ok(Math.abs(Number(rows[k + 2][7]) - rh[k][1]) <= 0.05, 'distance');
    }
  } finally {
    require('node:fs').unlinkSync(f);
  }
});

test('under-keel clearance and air draught of a leg', () => {
  const ship = {dF: 10, dA: 10.4, cb: 0.8, beam: 32, lbp: 180, keel: 45, apDist: 20};
  const std = B.blankPlan().std;
  const open = B.ukcLeg(ship, std, {area: 'open'}, 10);
  const conf = B.ukcLeg(ship, std, {area: 'confined'}, 10);
  assert.ok(Math.abs(open.squat - 0.8) < 1e-9 && Math.abs(conf.squat - 1.6) < 1e-9);
  assert.ok(Math.abs(open.req - 0.5 * 11.2) < 1e-9);  // 50 % of 10.4 + 0.8
  assert.equal(B.ukcLeg({dF: 0, dA: 0}, std, {}, 10), null);
  // CATZOC allowance: A1 1 % + 0.5 m ... U 50 %
  const depthOf = (catzoc) => {
    const r = B.ukcLeg(ship, std, {area: 'port', depth: 20, catzoc}, 5);
    return r.ukc + r.eff;  // the allowable depth
  };
  for (const [z, want] of [['A1', 19.3], ['A2', 18.6], ['B', 18.6], ['C', 17], ['D', 15], ['U', 10]]) {
    assert.ok(Math.abs(depthOf(z) - want) < 1e-9, z);
  }
  assert.equal(B.ukcLeg(ship, std, {area: 'port', depth: 30}, 5).ok, true);
  assert.equal(B.ukcLeg(ship, std, {area: 'port', depth: 12}, 5).ok, false);
  const air = B.ukcLeg(ship, std, {area: 'port', overhead: 40, tide: 1}, 5);
  // air draught 45 - (10.4 + 0.4 + (10 - 10.4) * 20 / 180) = 34.244…, clearance 40 - 1 - that
  assert.ok(Math.abs(air.air - (40 - 1 - (45 - (10.4 + 0.4 + (-0.4 * 20) / 180)))) < 1e-9);
  assert.equal(air.airOk, true);
  assert.equal(B.blockCoef({disp: 41000, dF: 10, dA: 10, lbp: 180, beam: 32}).toFixed(3), (41000 / 1.025 / (10 * 180 * 32)).toFixed(3));
});

test('inside a scheme the route keeps to the lane running its way (rule 10)', () => {
  const tiny = new B.Graph({pas: [], n: [[9, 0.1], [12, 0.1]], e: [[0, 1, 0]], p: []});
  const schemes = new B.TSS({
    l: [[10, 0.05, 10.5, 0.05, 11, 0.05], [11, 0.15, 10.5, 0.15, 10, 0.15]],  // eastbound south, westbound north
    a: [[10, 0, 11, 0, 11, 0.2, 10, 0.2, 10, 0]], al: [[0, 1]]});
  const east = B.planRoute(tiny, null, {lat: 0.1, lon: 9}, {lat: 0.1, lon: 12}, {schemes});
  const west = B.planRoute(tiny, null, {lat: 0.1, lon: 12}, {lat: 0.1, lon: 9}, {schemes});
  const lanePts = (r) => r.wps.filter((w) => w.tss);
  assert.ok(lanePts(east).length >= 2, JSON.stringify(east.wps));
  for (const w of lanePts(east)) assert.ok(Math.abs(w.lat - 0.05) < 0.005, JSON.stringify(w));
  for (const w of lanePts(west)) assert.ok(Math.abs(w.lat - 0.15) < 0.005, JSON.stringify(w));
  assert.deepEqual(east.tss, [0]);
  // the route stays where it was without schemes
  assert.ok(B.planRoute(tiny, null, {lat: 0.1, lon: 9}, {lat: 0.1, lon: 12}, {}).wps.every((w) => Math.abs(w.lat - 0.1) < 1e-9));
});
