'use strict';
// The notes under the plan's summary: their order, their conditions and the figures they give.
const test = require('node:test');
const assert = require('node:assert/strict');
const B = require('../../brinmar-mail/navigator/bxnav.js');
const N = require('../../brinmar-mail/navigator/bxnotes.js');

const wp = (lat, lon, o = {}) => ({lat, lon, name: '', ...o});
const flag = (o = {}) => ({over: 0, inland: 0, kind: null, nar: '', gc: 0, short: false, alter: 0, ...o});

// Seven waypoints where every note has its cause.
function everything() {
  const plan = B.blankPlan(Date.UTC(2026, 0, 1));
  plan.wps = [wp(40, 20), wp(40.1, 20.5, {moved: true}), wp(40.2, 21), wp(40.3, 21.5, {area: 'confined'}),
    wp(40.4, 22, {area: 'port', depth: 9}), wp(40.5, 22.5, {area: 'confined', overhead: 50}), wp(40.6, 23)];
  plan.ship = {dF: 13, dA: 13, cb: 0.8, beam: 40, loa: 300, keel: 70};
  plan.passages = ['panama', 'corinth', 'suez', 'bosporus'];
  const table = B.legs(plan.wps, plan.etd, 12);
  const ukc = table.rows.map((r, k) => (k ? B.ukcLeg(plan.ship, plan.std, plan.wps[k], r.speed) : null));
  return {
    plan, table, ukc,
    states: [{st: 'berth', d: 1}, {st: 'land', d: 2}, {st: 'shore', d: 0.5}, {st: 'ok'}, {st: 'land', d: 3}, {st: 'ok'}, {st: 'port'}],
    flags: [null, flag({kind: 'land', over: 1.24}), flag({kind: 'coast', gc: 3}), flag({kind: 'apprLand', alter: 120.4}),
      flag({gc: 2.5}), flag({kind: 'nar', nar: 'Corinth'}), flag({kind: 'appr'})],
    events: [{type: 'notice', title: 'TUBRAP SP-1 report', before: true}, {type: 'eta', title: 'ETA notice 72 h', before: false}],
    stats: {ecaNm: 0, ecaH: 0, zones: ['bosporus']},
  };
}

test('every note, in its order, with its figures', () => {
  const got = N.notes(everything());
  assert.deepEqual(got.map((n) => n.level + ' ' + n.text.split(/[:(]/)[0]), [
    'bad Waypoints on land',
    'warn Waypoints at the shore',
    'bad Legs over land',
    'warn Legs near the coast',
    'warn Port approaches far inland',
    'bad Corinth Canal is too small for this ship ',
    'warn The ship exceeds the Panamax lock limits ',
    'warn Air draught 57.0 m on a route through the Bosporus',
    'warn Reports due before departure',
    'warn Alterations of 90° or more at waypoint 4 ',
    'info Great-circle sailing would save 5.5 NM in all ',
    'info Suez Canal',
    'info Panama Canal',
    'info Bosporus',
    'info Corinth Canal',
    'bad UKC below the requirement on leg 4–5 ',
    'bad Air clearance below the minimum of 2 m on leg 5–6 ',
    'warn No charted depth on the confined or port legs 3–4, 5–6',
    'info Waypoints moved by hand',
  ]);
  const text = got.map((n) => n.text).join('\n');
  for (const part of ['Waypoints on land: 2, 5.', 'Waypoints at the shore: 3.', 'Legs over land: 1–2 (1.2 NM).',
    '(beam 40 m, limit 17.6 m; draught 13 m, limit 7.3 m)', '(LOA 300 m, limit 294.13 m; beam 40 m, limit 32.31 m; draught 13 m, limit 12.04 m)',
    'TUBRAP SP-1 report.', 'waypoint 4 (120°)', '(legs 2–3, 4–5)', 'Waypoints moved by hand: 2.']) {
    assert.ok(text.includes(part), part);
  }
  assert.ok(!text.includes('ETA notice 72 h'));
  assert.match(text, /UKC below the requirement on leg 4–5 \(-\d+\.\d m, required \d+\.\d m\)/);
});

test('coarse flags give the small-scale lines; a clean plan gives none', () => {
  const x = everything();
  // legs without their tiles carry the coarse flags (inland null), each in its own line, even
  // when the caller holds the tiles for loaded
  const mixed = x.flags.map((f, k) => (f && k >= 2 ? {...f, inland: null} : f));
  mixed.push(flag({kind: 'land', inland: null}));
  x.plan.wps.push(wp(40.7, 23.5));
  assert.deepEqual(N.notes({...x, flags: mixed, detailed: true}).slice(2, 6), [
    {level: 'bad', text: 'Legs over land: 1–2 (1.2 NM). Re-draw these legs in open water.'},
    {level: 'warn', text: 'Port approaches far inland: 3–4. Check the port position and its approach.'},
    {level: 'warn', text: 'Check legs 7–8: they cross the coastline at small scale.'},
    {level: 'info', text: 'Legs near the coastline at small scale: 2–3. Check them on the chart.'},
  ]);
  const coarse = N.notes({...x, flags: mixed, states: null, detailed: false});
  assert.deepEqual(coarse.slice(0, 3), [
    {level: 'warn', text: 'Port approaches far inland: 3–4. Check the port position and its approach.'},
    {level: 'warn', text: 'Check legs 1–2, 7–8: they cross the coastline at small scale.'},
    {level: 'info', text: 'Legs near the coastline at small scale: 2–3. Check them on the chart.'},
  ]);
  assert.ok(!coarse.some((n) => /Waypoints on land/.test(n.text)));
  const plan = B.blankPlan(0);
  plan.wps = [wp(40, 20), wp(40, 21)];
  assert.deepEqual(N.notes({plan, table: B.legs(plan.wps, 0, 12), states: null, flags: null, events: [], ukc: []}), []);
  assert.deepEqual(N.notes({}), []);
});

test('canal limits and the bridges decide on the ship as given', () => {
  const cases = [
    // passages, ship, zones, the canal or bridge note expected (or none)
    [['panama'], {loa: 366.5, beam: 30, dA: 10}, [], 'bad The ship exceeds the Neopanamax lock limits (LOA 366.5 m, limit 366 m)'],
    [['panama'], {loa: 294, beam: 32.31, sDraft: 12.1}, [], 'warn The ship exceeds the Panamax lock limits (draught 12.1 m, limit 12.04 m)'],
    [['panama'], {loa: 294.13, beam: 32.31, dF: 12.04}, [], null],
    [['corinth'], {beam: 17.6, dA: 7.3}, [], null],
    [[], {loa: 300}, ['panama'], 'warn The ship exceeds the Panamax lock limits (LOA 300 m'],  // an imported route
    [['corinth'], {beam: 12, dF: 7.4}, [], 'bad Corinth Canal is too small for this ship (draught 7.4 m, limit 7.3 m)'],
    [[], {keel: 70, dA: 14}, ['beltrep'], 'warn Air draught 56.0 m on a route through the Great Belt'],
    [[], {airBallast: 56}, ['bosporus'], 'warn Air draught 56.0 m on a route through the Bosporus'],
    [[], {keel: 70, dA: 15}, ['beltrep'], null],  // 55 m exactly
    [[], {airBallast: 60}, ['gofrep'], null],
  ];
  for (const [passages, ship, zones, want] of cases) {
    const plan = {...B.blankPlan(0), passages, ship, wps: [wp(0, 0), wp(0, 1)]};
    const got = N.notes({plan, stats: {zones}}).filter((n) => !Object.values(N.ADVICE).includes(n.text));
    assert.equal(got.length, want ? 1 : 0, JSON.stringify(ship));
    if (want) assert.ok((got[0].level + ' ' + got[0].text).startsWith(want), got[0].text);
  }
});

test('the land checks\' own coarse flags give the small-scale line and the turn', () => {
  const C = require('../../brinmar-mail/navigator/bxcheck.js');
  const island = {type: 'FeatureCollection', features: [{type: 'Feature', geometry: {type: 'Polygon',
    coordinates: [[[4, 51.5], [5, 51.5], [5, 52.5], [4, 52.5], [4, 51.5]]]}}]};
  const plan = {...B.blankPlan(0), wps: [wp(52, 2), wp(52, 3.5), wp(52, 6), wp(53, 6)]};
  const flags = C.legFlags(plan.wps, null, new B.Land(island), {});
  assert.deepEqual(N.notes({plan, flags, states: null}).map((n) => n.text), [
    'Check legs 2–3: they cross the coastline at small scale.',
    'Alterations of 90° or more at waypoint 3 (90°). Check the turns and the wheel-over points.',
  ]);
});
