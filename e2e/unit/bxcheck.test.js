'use strict';
// The detailed land checks and the tidy: on the tiles the program ships (cut from the packed
// planner page), on the coarse overview coastline as the coarse land, and on small synthetic cases.
const test = require('node:test');
const assert = require('node:assert/strict');
const B = require('../../brinmar-mail/navigator/bxnav.js');
const E = require('../../brinmar-mail/navigator/bxevents.js');
const C = require('../../brinmar-mail/navigator/bxcheck.js');
const L = require('../../brinmar-mail/web/navland.js');
const D = require('./planner_data.js');

const land = D.land10();
const PORTS = D.net.p;
const coarse = D.coarseLand();

const P = (lat, lon, o) => ({lat, lon, ...o});
const loaded = async (wps, nm) => {
  for (const k of C.needTiles(wps, land, nm)) await land.load(k);
};
const kinds = (flags) => flags.slice(1).map((f) => f.kind);

// Down the Mississippi from New Orleans, whose river the detailed coastline does not show, into
// the Gulf of Mexico.
const NOLA = [P(29.97, -90.09), P(29.9222, -89.9359), P(29.6743, -89.9619), P(29.3426, -89.4848),
  P(29.3443, -89.4054), P(29.1364, -89.2575), P(28.9988, -89.3573), P(28.2842, -89.8999)];

test('a departure at a river port far up river: port and river states, and no leg over land', async () => {
  await loaded(NOLA, 20);
  assert.ok(PORTS.some((p) => p[1] === 'USMSY'));
  const st = C.states(NOLA, land, PORTS);
  assert.deepEqual(st.map((s) => s.st), ['port', 'river', 'river', 'river', 'river', 'ok', 'ok', 'ok']);
  const flags = C.legFlags(NOLA, land, coarse, {ports: PORTS});
  assert.equal(flags[0], null);
  assert.deepEqual(kinds(flags).slice(0, 4), ['appr', 'appr', 'appr', 'appr']);
  assert.ok(!kinds(flags).includes('land'), JSON.stringify(flags));
  assert.deepEqual(kinds(flags).slice(5), [null, null]);
  // the same waypoints without the port: the start is inland and the legs go over land
  assert.deepEqual(C.states(NOLA, land, []).slice(0, 2).map((s) => s.st), ['land', 'shore']);
  assert.equal(C.legFlags(NOLA, land, coarse, {ports: []})[1].kind, 'land');
  // the tidy leaves the legs from a river port as they are
  assert.equal(C.tidy(NOLA, {land, coarse, ports: PORTS}).changed, false);
});

test('states at a berth, at sea, on land and at the shore; tiles not loaded count as not known', async () => {
  // Piraeus, open water off Crete, Athens, and the same at an arrival
  const wps = [P(37.94, 23.62), P(35.6, 24.5), P(37.97, 23.72), P(37.5, 23.8), P(37.972, 23.722)];
  await loaded(wps);
  const st = C.states(wps, land, PORTS);
  assert.equal(st[0].st, 'berth');
  assert.ok(st[0].d < 0.5);
  assert.deepEqual(st.slice(1, 3).map((s) => s.st), ['ok', 'land']);
  assert.equal(st[4].st, 'land');  // not within 1 NM of a port, farther than the berth's 2 NM
  const fresh = D.land10();
  assert.deepEqual(C.states(wps, fresh, PORTS)[2], {st: 'ok', d: null});
  assert.deepEqual(C.states(wps, null, PORTS)[2], {st: 'ok', d: null});
});

test('leg flags: over land, at sea, in a narrow strait, detailed and coarse; course, distance and length flags', async () => {
  const across = [P(37.5, 21), P(37.5, 23.5)];  // across the Peloponnese
  const bosporus = [P(41.0, 29.0), P(41.1, 29.06), P(41.25, 29.12)];
  await loaded(across);
  await loaded(bosporus);
  const det = C.legFlags(across, land, coarse, {})[1];
  assert.equal(det.kind, 'land');
  assert.ok(det.over > 40 && det.inland >= 1.5, JSON.stringify(det));
  const crs = C.legFlags(across, null, coarse, {})[1];
  assert.equal(crs.kind, 'land');
  assert.equal(crs.inland, null);
  assert.deepEqual(C.legFlags(across, null, null, {})[1].kind, null);
  const sea = C.legFlags([P(34.3, 23), P(34.3, 26)], land, coarse, {})[1];
  assert.equal(sea.kind, null);
  const nar = C.legFlags(bosporus, land, coarse, {});
  assert.ok(nar.slice(1).every((f) => f.nar === 'Bosporus'));
  assert.ok(nar.slice(1).some((f) => f.kind === 'nar'), JSON.stringify(nar));
  // a long leg saving on the great circle, a short one, and an alteration of 90° or more
  const f = C.legFlags([P(50, -40), P(50, -10), P(50, -9.997), P(49.9, -9.998)], null, null, {});
  assert.ok(f[1].gc > 5, JSON.stringify(f[1]));  // 0.7 % of 1,157 NM
  assert.equal(f[1].short, false);
  assert.deepEqual([f[2].short, f[2].gc, f[2].alter, f[1].alter], [true, 0, 90, 0]);
});

test('coarse leg flags by the miles over land, the leg\'s place and the narrows', () => {
  // a square island 1° a side east of 10° E on the equator, and one in the Bosporus
  const sq = (x, y, d) => [[[x, y], [x + d, y], [x + d, y + d], [x, y + d], [x, y]]];
  const island = new B.Land({features: [{geometry: {type: 'MultiPolygon', coordinates: [sq(10, 0, 1), sq(29.04, 41.05, 0.02)]}}]});
  const far = P(5, 20);
  const cases = [  // [leg start, leg end, first leg?, kind]
    [P(0.5, 10.9), P(0.5, 11.2), false, 'land'],  // 6 NM over land
    [P(0.5, 10.98), P(0.5, 11.2), false, 'coast'],  // 1.2 NM
    [P(0.5, 10.9995), P(0.5, 11.2), false, null],  // 0.03 NM
    [P(0.5, 10.9), P(0.5, 11.2), true, 'appr'],  // a port leg under 15 NM over land
    [P(0.5, 10.2), P(0.5, 11.2), true, 'land'],  // 48 NM
    [P(41.06, 29.0), P(41.06, 29.1), false, 'nar'],
  ];
  for (const [a, b, first, kind] of cases) {
    const wps = first ? [a, b, far] : [P(0, 0), a, b, far];
    const f = C.legFlags(wps, null, island, {})[first ? 1 : 2];
    assert.equal(f.kind, kind, JSON.stringify([a, b, f]));
    assert.equal(f.inland, null);
  }
});

test('tidy: out-and-back spikes, and the spikes that stay', () => {
  const a = P(10, 10), b = P(10, 10.0025);  // 0.15 NM east
  const turn = P(10.00125, 10.00033);  // back 150°, 0.07 NM from a (a point repeated)
  const end = P(10.5, 10.5);
  const cases = [
    ['a 150° turn back to within 0.1 NM loses both points', [P(9.5, 9.5), a, b, turn, end], [P(9.5, 9.5), a, end]],
    ['the route\'s own end stays', [P(9.5, 9.5), a, b, turn], [P(9.5, 9.5), turn]],
    ['a 90° turn stays', [P(9.5, 9.5), a, b, P(10.1, 10.0025), end], null],
  ];
  for (const [name, wps, want] of cases) {
    const r = C.tidy(wps, {});
    assert.deepEqual(r.wps, want || wps, name);
    assert.equal(r.changed, !!want, name);
  }
  // in a narrow strait, or where the shortcut crosses the coarse land, the spike stays
  const inBosporus = [P(41.0, 29.0), P(41.1, 29.05), P(41.2, 29.1), P(41.1005, 29.0505), P(41.25, 29.12)];
  assert.equal(C.tidy(inBosporus, {}).changed, false);
  const island = new B.Land({features: [{geometry: {type: 'Polygon',
    coordinates: [[[9.9, 10.001], [10.1, 10.001], [10.1, 10.0015], [9.9, 10.0015], [9.9, 10.001]]]}}]});
  const spike = [P(10, 9.5), P(10, 10), P(10, 10.5), P(10.002, 10.02), P(10.5, 10.2)];
  assert.equal(C.tidy(spike, {}).changed, true);
  assert.equal(C.tidy(spike, {coarse: island}).wps.length, 5);
});

test('tidy: a leg across a headland goes round it by water; a leg across the coarse land is confined', async () => {
  const cases = [
    // from the Messenian Gulf across the Mani peninsula to the Laconian Gulf
    ['Mani', [P(36.9, 21.9), P(36.75, 22.05), P(36.55, 22.6), P(36.4, 23.0)], (w) => w.lat < 36.55],
    // down the Gulf of Suez, whose straight leg cuts the Sinai shore: a grid coarser than the offing
    ['Gulf of Suez', [P(31.0, 32.3), P(29.7, 32.6), P(27.9, 33.75), P(27.0, 34.5)], (w) => w.lat < 29.7 && w.lat > 27.9],
  ];
  for (const [name, wps, where] of cases) {
    await loaded(wps, 20);
    assert.equal(C.legFlags(wps, land, coarse, {})[2].kind, 'land', name);
    const r = C.tidy(wps, {land, coarse, ports: PORTS});
    assert.equal(r.changed, true, name);
    assert.deepEqual(r.wps.slice(0, 2), wps.slice(0, 2), name);
    assert.deepEqual(r.wps[r.wps.length - 1], wps[3], name);
    const added = r.wps.slice(2, -1);
    assert.ok(added.length >= 1 && added.every((w) => w.area === 'coastal' && where(w)), name + JSON.stringify(r.wps));
    for (let k = 2; k < r.wps.length; k++) {  // the new legs keep off land
      const a = r.wps[k - 1], b = r.wps[k];
      assert.ok(land.overNm(a.lat, a.lon, b.lat, b.lon, B.rhumb(a.lat, a.lon, b.lat, b.lon).dist) <= 0.1, name + JSON.stringify([a, b]));
    }
    assert.ok(!kinds(C.legFlags(r.wps, land, coarse, {})).slice(1).includes('land'), name);
  }
  // without the tiles the legs stay; only the coarse land marks the leg across it confined
  const wps = cases[0][1];
  const bare = C.tidy(wps, {land: D.land10(), coarse});
  assert.deepEqual(bare.wps.map((w) => [w.lat, w.lon]), wps.map((w) => [w.lat, w.lon]));
  assert.deepEqual(bare.wps.map((w) => w.area), [undefined, undefined, 'confined', undefined]);
});

test('moving a waypoint into water, and the tiles a route needs', async () => {
  await land.ensureAround(37.97, 23.72, 60);
  const w = C.toWater(P(37.97, 23.72), land);  // Athens, a few miles inland
  assert.ok(w.moved > 0 && w.moved < 20, JSON.stringify(w));
  assert.equal(land.onLand(w.lat, w.lon), false);
  assert.equal(w.lat, Math.round(w.lat * 1e5) / 1e5);
  assert.deepEqual(C.toWater(P(38, 25), land), {lat: 38, lon: 25, moved: 0});
  assert.equal(C.toWater(P(37.97, 23.72), D.land10()), null);
  assert.equal(C.toWater(P(37.97, 23.72), null), null);
  // a leg from the Aegean to the Ionian Sea across tiles 20_30 and 10_30, near the 40° border
  const keys = C.needTiles([P(39.99, 21), P(39.99, 19)]);
  assert.deepEqual(keys.sort(), ['10_30', '10_40', '20_30', '20_40']);
  const fresh = D.land10();
  await fresh.load('20_30');
  assert.deepEqual(C.needTiles([P(39.99, 21), P(39.99, 19)], fresh).sort(), ['10_30', '10_40', '20_40']);
  assert.deepEqual(C.needTiles([P(45, -35)], fresh), []);  // open Atlantic: no land to load
});

// Little LEB128 writer of one tile: polygons of rings of [x, y] steps.
function tileBytes(polys) {
  const out = [];
  const uv = (v) => {
    do {
      let b = v % 128;
      v = Math.floor(v / 128);
      if (v) b |= 128;
      out.push(b);
    } while (v);
  };
  const zz = (v) => uv(v >= 0 ? 2 * v : -2 * v - 1);
  uv(polys.length);
  for (const rings of polys) {
    uv(rings.length);
    for (const r of rings) {
      uv(r.length);
      r.forEach(([x, y], i) => {
        if (i === 0) {
          uv(x);
          uv(y);
        } else {
          zz(x - r[i - 1][0]);
          zz(y - r[i - 1][1]);
        }
      });
    }
  }
  return new Uint8Array(out);
}

test('a line through a ring\'s vertex crosses it once, a line that touches a vertex not at all', async () => {
  // On 35° N from 20.5° E to 25° E: a diamond 21°-23° E with its east and west vertices on the
  // line, then a triangle whose apex touches it at 24° E. Land over the line: 2° of 4.5°.
  const coarseLand = new B.Land({features: [{geometry: {type: 'MultiPolygon', coordinates: [
    [[[21, 35], [22, 36], [23, 35], [22, 34], [21, 35]]], [[[23.5, 34], [24.5, 34], [24, 35], [23.5, 34]]]]}}]});
  const a = P(35, 20.5), b = P(35, 25);
  const dist = B.rhumb(a.lat, a.lon, b.lat, b.lon).dist;
  assert.ok(Math.abs(coarseLand.overNm(a, b) - (dist * 2) / 4.5) < 1e-6, String(coarseLand.overNm(a, b)));
  // the same in a detailed tile (20° E, 30° N; 0.0002° steps)
  const s = (deg) => Math.round(deg / 0.0002);
  const bytes = tileBytes([[[[s(1), s(5)], [s(2), s(4)], [s(3), s(5)], [s(2), s(6)]]], [[[s(3.5), s(4)], [s(4.5), s(4)], [s(4), s(5)]]]]);
  const tl = new L.Land10({v: 1, tile: 10, q: 50000, tiles: {'20_30': bytes.length}}, () => bytes);
  await tl.load('20_30');
  const lat = 30 + s(5) * (10 / 50000);
  assert.ok(Math.abs(tl.overNm(lat, 20.5, lat, 25, 45) - 20) < 1e-6, String(tl.overNm(lat, 20.5, lat, 25, 45)));
  // an area whose northern vertex touches the line: no entry. The Dardanelles ring's top vertex
  // is 40°33′ N, 26°45′ E.
  const wps = [P(40.55, 26.3), P(40.55, 27.2)];
  const {events} = E.compute(wps, B.legs(wps, Date.UTC(2026, 0, 1), 12), {tz: false});
  assert.deepEqual(events.filter((e) => e.zone === 'dardanelles'), []);
  assert.deepEqual(E.legZones(wps[0], wps[1]).filter((id) => id === 'dardanelles'), []);
});
