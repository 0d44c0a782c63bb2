'use strict';
// Depth-aware re-planning on synthetic depth tiles, and the route tidy.
const test = require('node:test');
const assert = require('node:assert/strict');
const B = require('../../brinmar-mail/navigator/bxnav.js');
const D = require('../../brinmar-mail/navigator/bxdepth.js');

const bounds = [0, 5, 10, 15, 20, 30, 50, 100];

// Tile 19_8 (10°-20° E, 0°-10° N): deep water with a round shoal of class 2 (5-10 m), 12′ across,
// centred at 5° N, 15° E.
function shoalTile() {
  const t = new Uint8Array(600 * 600).fill(8);
  for (let y = 0; y < 600; y++) {
    for (let x = 0; x < 600; x++) if (Math.hypot(x - 300, y - 300) <= 12) t[y * 600 + x] = 2;
  }
  return t;
}

test('the safe class of a safety depth, and the safety depth of a ship', () => {
  const d = new D.Depth({bounds, tiles: {}});
  assert.equal(d.minClass(12), 4);
  assert.equal(d.minClass(120), 8);
  assert.equal(d.minClass(0), 1);
  assert.equal(D.safetyDepth({dF: 9.8, dA: 10.4}), 12.5);
  assert.equal(D.safetyDepth({dF: 5, dA: 5}), 7);
  assert.equal(D.safetyDepth({}), 12);
});

test('tiles: deep, land and images; a failed image is tried again; rows outside the grid are land', () => {
  let calls = 0;
  let fail = true;
  const d = new D.Depth({bounds, tiles: {'0_0': 'land', '1_0': 'deep', '19_8': 't'}}, () => {
    calls++;
    return fail ? null : shoalTile();
  });
  assert.equal(d.load('0_0'), 0);
  assert.equal(d.load('1_0'), 8);
  assert.equal(d.load('19_8'), null);
  fail = false;
  assert.ok(d.load('19_8'));
  assert.equal(calls, 2);
  assert.equal(d.cls(D.cellX(15), D.cellY(5)), 2);
  assert.equal(d.cls(D.cellX(15), D.cellY(6)), 8);
  assert.equal(d.cls(0, -1), 0);
  assert.equal(d.cls(0, 10800), 0);
  assert.equal(d.cls(5, 5), 0);  // 0_0 is land
  assert.equal(d.cls(5 + 21600, 5), 0);  // columns wrap
});

test('a stretch over a shoal is planned round it; one whose window is too large stays and is blocked', () => {
  const d = new D.Depth({bounds, tiles: {'19_8': 't'}}, () => shoalTile());
  const route = [{lat: 5, lon: 14}, {lat: 5, lon: 16}];
  const min = d.minClass(12);
  d.load('19_8');
  assert.ok(d.unsafeCount(route[0], route[1], min) > 0);
  const r = d.refine(route, {safety: 12, offing: 2});
  assert.equal(r.refined, 1);
  assert.equal(r.blocked, 0);
  assert.ok(r.points.length > 2);
  for (let k = 1; k < r.points.length; k++) assert.equal(d.unsafeCount(r.points[k - 1], r.points[k], min), 0, `leg ${k}`);
  assert.deepEqual(r.points[0], {lat: 5, lon: 14, tss: false});
  assert.deepEqual(r.points[r.points.length - 1], {lat: 5, lon: 16, tss: false});
  // clear water: nothing re-planned
  const clear = d.refine([{lat: 2, lon: 11}, {lat: 2, lon: 12}], {});
  assert.equal(clear.refined + clear.blocked, 0);
  assert.equal(clear.points.length, 2);
  // a corridor so wide that the window passes 4 million cells
  const wide = d.refine(route, {safety: 12, corridor: 1200});
  assert.equal(wide.refined, 0);
  assert.equal(wide.blocked, 1);
  for (let k = 1; k < wide.points.length; k++) assert.ok(B.gcDist(wide.points[k - 1].lat, wide.points[k - 1].lon, wide.points[k].lat, wide.points[k].lon) >= 0.2);
});

test('tidy: an out-and-back spike of 150° goes with its repeated point; a real turn stays', () => {
  const a = {lat: 0, lon: 0};
  const b = {lat: 0, lon: 0.5};  // 30 NM east
  const back = {lat: 0.0005, lon: 0.001};  // 150°+ turn, 0.07 NM from a
  const end = {lat: -1, lon: 0};
  assert.deepEqual(D.tidySpikes([a, b, back, end]), [a, end]);
  // the same spike whose shortcut is refused stays
  assert.equal(D.tidySpikes([a, b, back, end], () => false).length, 4);
  // a 90° turn stays
  assert.equal(D.tidySpikes([a, b, {lat: 0.5, lon: 0.5}, {lat: 1, lon: 1}]).length, 4);
  // a spike whose return is farther off takes only the turning point
  assert.deepEqual(D.tidySpikes([a, b, {lat: 0.05, lon: 0.1}, end]), [a, {lat: 0.05, lon: 0.1}, end]);
});

test('a route planned with depth data keeps out of the shoal', () => {
  const net = {pas: [], n: [[14, 5], [16, 5]], e: [[0, 1, 0]], p: []};
  const g = new B.Graph(net);
  const d = new D.Depth({bounds, tiles: {'19_8': 't'}}, () => shoalTile());
  const r = B.planRoute(g, null, {lat: 5, lon: 14}, {lat: 5, lon: 16}, {depth: d, safety: 12});
  assert.deepEqual(r.depth, {refined: 1, blocked: 0});
  assert.ok(r.wps.length >= 3);
  for (let k = 1; k < r.wps.length; k++) assert.equal(d.unsafeCount(r.wps[k - 1], r.wps[k], 4), 0);
  assert.equal(B.planRoute(g, null, {lat: 5, lon: 14}, {lat: 5, lon: 16}, {}).wps.length, 2);
});
