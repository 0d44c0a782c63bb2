'use strict';
// The land library against the tiles the program ships (cut from the packed planner page).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const L = require('../../brinmar-mail/web/navland.js');

const page = zlib.gunzipSync(fs.readFileSync(path.join(__dirname,
  '../../brinmar-mail/web/navigator/brinmar-navigator.html.gz'))).toString('utf8');
function assigned(name) {
  const at = page.indexOf('window.' + name + '=');
  const end = page.indexOf(';</script>', at);
  return JSON.parse(page.slice(at + name.length + 8, end));
}
const INDEX = assigned('BX_LAND10_INDEX');
const DATA = assigned('BX_LAND10_DATA');
const land = () => new L.Land10(INDEX, (k) => DATA[k]);

test('keyOf wraps the longitude and keeps the poles in the outer rows', () => {
  const l = land();
  assert.equal(l.keyOf(90, 180), '-180_80');
  assert.equal(l.keyOf(-90, -180), '-180_-90');
  assert.equal(l.keyOf(40.5, 30.2), '30_40');
  assert.equal(l.keyOf(-0.1, -0.1), '-10_-10');
  assert.equal(l.keyOf(10, 190), '-170_10');
});

test('onLand: land, sea, a lake inside land, and a tile not loaded yet', async () => {
  const l = land();
  assert.equal(l.onLand(47.7, -87.5), null);  // Lake Superior's tile is not loaded
  await l.ensureAround(47.7, -87.5, 1);
  await l.ensureAround(39.5, 36, 1);
  assert.equal(l.onLand(47.7, -87.5), false);  // a hole of the land polygon
  assert.equal(l.onLand(39.5, 36), true);  // central Anatolia
  assert.equal(l.onLand(0, -30), false);  // open Atlantic: a tile without land
  assert.equal(l.ready('-30_0'), true);
  assert.equal(l.load('-30_0'), null);
});

test('coastRuns of a tile cut by its border stop at the border; a ring without cuts closes', async () => {
  const l = land();
  const t = await l.load('30_40');
  const runs = L.coastRuns(t);
  assert.ok(runs.length > 0);
  const onBorder = ([lat, lon]) => lat === 40 || lat === 50 || lon === 30 || lon === 40;
  let cut = 0, closed = 0;
  for (const run of runs) {
    const a = run[0], b = run[run.length - 1];
    if (a[0] === b[0] && a[1] === b[1]) closed++;
    else {
      assert.ok(onBorder(a) && onBorder(b), JSON.stringify([a, b]));
      cut++;
    }
    // No drawn edge runs along the border.
    for (let i = 1; i < run.length; i++) {
      const p = run[i - 1], q = run[i];
      assert.ok(!((p[0] === q[0] && (p[0] === 40 || p[0] === 50)) || (p[1] === q[1] && (p[1] === 30 || p[1] === 40))));
    }
  }
  assert.ok(cut > 0 && closed > 0);
});

test('decode reads counts, plain first points and zigzag deltas; border edges are cuts', () => {
  // One polygon, one ring of 4 points: (0,0) (+5,0) (0,+3) (-5,0) on a 5-step tile.
  const t = L.decode(new Uint8Array([1, 1, 4, 0, 0, 10, 0, 0, 6, 9, 0]), 10, 20, 10, 5);
  const r = t.polys[0].rings[0];
  assert.deepEqual([...r.x], [10, 20, 20, 10]);
  assert.deepEqual([...r.y], [20, 20, 26, 26]);
  assert.deepEqual([...r.e], [1, 1, 0, 1]);
  assert.deepEqual(t.polys[0].bb, [10, 20, 20, 26]);
  assert.deepEqual(L.coastRuns(t), [[[26, 20], [26, 10]]]);
  assert.deepEqual([...L.b64bytes('AQID')], [1, 2, 3]);
  assert.throws(() => L.b64bytes('A*=='));
});

test('toWater leaves a point at sea and moves one on land to open water near the coast', async () => {
  const l = land();
  await l.ensureAround(38, 25, 60);
  assert.deepEqual(l.toWater(38, 25), {lat: 38, lon: 25, moved: 0, clear: null});
  await l.ensureAround(37.97, 23.72, 60);  // Athens, a few miles inland
  const w = l.toWater(37.97, 23.72);
  assert.ok(w && w.moved > 0 && w.moved < 20, JSON.stringify(w));
  assert.equal(l.onLand(w.lat, w.lon), false);
});

test('a leg across a peninsula goes over land, one at sea does not', async () => {
  const l = land();
  // Across the Peloponnese from the Ionian to the Aegean, and along open sea south of Crete.
  for (const k of l.legKeys(37.5, 21, 37.5, 23.5).concat(l.legKeys(34.3, 23, 34.3, 26))) await l.load(k);
  const over = l.overNm(37.5, 21, 37.5, 23.5, 119);
  assert.ok(over > 40 && over < 119, String(over));
  assert.equal(l.overNm(34.3, 23, 34.3, 26, 149), 0);
  const ll = l.legLand(37.5, 21, 37.5, 23.5, 119);
  assert.ok(ll.inland > 2, JSON.stringify(ll));
  assert.equal(new L.Land10(INDEX, () => '').overNm(37.5, 21, 37.5, 23.5, 119), null);
});
