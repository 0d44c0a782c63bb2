'use strict';
// Areas and voyage events along routes planned on the shipped network.
const test = require('node:test');
const assert = require('node:assert/strict');
const B = require('../../brinmar-mail/navigator/bxnav.js');
const E = require('../../brinmar-mail/navigator/bxevents.js');
const Z = require('../../brinmar-mail/navigator/bxzones.js');
const net = require('../../brinmar-mail/navigator/data/bx_net.json');

const graph = new B.Graph(net);
const port = (n) => {
  const p = net.p.find((x) => x[0] === n);
  return {lon: p[3], lat: p[4], name: n, cty: p[2]};
};
function voyage(a, b, etd, opt = {}) {
  const r = B.planRoute(graph, null, port(a), port(b), {});
  const wps = r.wps.map((w) => ({...w}));
  wps[0].name = a;
  wps[wps.length - 1].name = b;
  return {wps, ...E.compute(wps, B.legs(wps, etd, 12), {to: port(b), etaHours: [72, 48, 24], ...opt})};
}
const titles = (r, type) => r.events.filter((e) => !type || e.type === type).map((e) => e.title);

test('the area list holds its 29 areas in order, each with an entry advice', () => {
  assert.equal(Z.AREAS.length, 29);
  assert.deepEqual([Z.AREAS[0].id, Z.AREAS[13].id, Z.AREAS[28].id], ['eca-nsbs', 'dardanelles', 'antarctic']);
  for (const a of Z.AREAS) {
    assert.ok(a.enter && a.ring.length >= 4, a.id);
    if (a.kind === 'eca' || a.kind === 'sec') assert.ok(a.exit, a.id);
  }
  assert.ok(E.posInside('eca-nsbs', 54.5, 10));
  assert.ok(!E.posInside('eca-nsbs', 40, -30));
  assert.deepEqual(E.legZones({lat: 50.8, lon: 0.5}, {lat: 51.3, lon: 2.3}).sort(), ['caldovrep', 'eca-nsbs']);
});

test('from Rotterdam: inside the ECA at departure, no entry; the events in order', () => {
  const r = voyage('Rotterdam', 'Singapore', Date.UTC(2026, 2, 10, 12), {noon: true});
  assert.equal(r.events[0].type, 'dep');
  assert.equal(r.events[r.events.length - 1].type, 'arr');
  assert.ok(titles(r, 'inside').includes('Departure inside North Sea and Baltic ECA'));
  assert.ok(!titles(r, 'enter').includes('Enter North Sea and Baltic ECA'));
  assert.ok(titles(r, 'exit').includes('Leave North Sea and Baltic ECA'));
  assert.ok(titles(r, 'enter').includes('Enter Mediterranean Sea ECA (SOx)'));
  const mid = r.events.slice(1, -1);
  for (let k = 1; k < mid.length; k++) assert.ok(mid[k - 1].d <= mid[k].d, 'sorted by distance');
  assert.deepEqual(titles(r, 'eta'), ['ETA notice 72 h', 'ETA notice 48 h', 'ETA notice 24 h']);
  assert.ok(r.stats.ecaNm > 0 && r.stats.ecaH > 0);
  assert.ok(r.stats.zones.includes('suez'));
  const noon = r.events.find((e) => e.type === 'noon');
  assert.match(noon.text, /^Distance run \d+ NM, to go \d+ NM\.$/);
  // Singapore has no pre-arrival report; Rotterdam (EU) has two
  const back = voyage('Singapore', 'Rotterdam', Date.UTC(2026, 2, 10, 12));
  assert.deepEqual(back.events.filter((e) => e.kind === 'report' && e.type === 'notice').map((e) => e.short),
    ['✉ 72 h pre-arrival', '✉ 24 h pre-arrival']);
});

test('the Dardanelles then the Bosporus give the TUBRAP notices once', () => {
  const r = voyage('Piraeus', 'Novorossiysk', Date.UTC(2026, 2, 10, 12));
  const enter = titles(r, 'enter');
  assert.ok(enter.indexOf('Enter Turkish Straits: Dardanelles (TUBRAP)') < enter.indexOf('Enter Turkish Straits: Bosporus (TUBRAP)'));
  const notices = r.events.filter((e) => e.type === 'notice' && e.zone);
  assert.deepEqual(notices.map((e) => e.short), ['✉ Dardanelles 24 h', '✉ Dardanelles 2 h']);
  // Piraeus is less than 24 h from the straits
  assert.match(notices[0].text, /^Due before departure \(2026-03-10 \d\d:\d\d UTC\)\.$/);
  assert.equal(notices[1].text, 'Due 2 h before entering Turkish Straits: Dardanelles (TUBRAP).');
});

test('an area not yet in force gives the info event alone', () => {
  const r = voyage('Rotterdam', 'Singapore', Date.UTC(2025, 2, 1, 12));
  assert.ok(titles(r, 'info').includes('Mediterranean Sea ECA (SOx): not yet in force on this date (from 2025-05-01)'));
  assert.ok(!titles(r).some((t) => /^(Enter|Leave) Mediterranean/.test(t)));
  const later = voyage('Rotterdam', 'Singapore', Date.UTC(2026, 2, 1, 12));
  assert.ok(later.stats.ecaNm > r.stats.ecaNm + 1000);  // the Mediterranean counts once in force
});

test('a notice due before departure is marked and goes on the first row', () => {
  // 96 h before the Panama Canal, on a passage from Kingston shorter than that
  const wps = [{lat: 17.9, lon: -76.8, name: 'Kingston'}, {lat: 9.6, lon: -79.9}, {lat: 9.35, lon: -79.9},
    {lat: 8.9, lon: -79.55, name: 'Balboa'}];
  const etd = Date.UTC(2026, 5, 1, 0);
  const r = E.compute(wps, B.legs(wps, etd, 14), {});
  const n = r.events.find((e) => e.zone === 'panama' && e.type === 'notice');
  assert.ok(n.before);
  assert.match(n.text, /^Due before departure \(2026-\d\d-\d\d \d\d:\d\d UTC\)\.$/);
  const first = E.remarks(r.events, 0);
  assert.equal(first.length, 1);
  assert.match(first[0], /^Panama Canal 96 h \d\d May \d\d:\d\d$/);
  assert.deepEqual(E.remarks(r.events, 1), []);
  assert.match(E.remarks(r.events, 2)[0], /^Panama Canal 02 Jun \d\d:\d\d$/);  // the entry, on its leg
});

test('time-zone meridians: 170° E to 170° W eastbound, and back westbound', () => {
  const east = [{lat: 0, lon: 170}, {lat: 0, lon: -170}];
  const r = E.compute(east, B.legs(east, 0, 12), {});
  const tz = r.events.filter((e) => e.type === 'tz');
  assert.deepEqual(tz.map((e) => e.title), ['Time zone UTC+11 → UTC+12', 'Time zone UTC+12 → UTC−11']);
  assert.match(tz[0].text, /^Crossing the meridian 172°30'E\. Advance ship's clocks by 1 h if ordered by the Master\.$/);
  assert.match(tz[1].text, /meridian 172°30'W\. Advance/);
  const west = E.compute([...east].reverse(), B.legs([...east].reverse(), 0, 12), {});
  assert.deepEqual(west.events.filter((e) => e.type === 'tz').map((e) => e.short), ['🕐 UTC+12', '🕐 UTC+11']);
  assert.equal(E.compute(east, B.legs(east, 0, 12), {tz: false}).events.filter((e) => e.type === 'tz').length, 0);
  assert.deepEqual(E.compute([east[0]], B.legs([east[0]], 0, 12), {}).events, []);
});

test('pilot points by waypoint index', () => {
  const wps = [{lat: 51.98, lon: 4.05}, {lat: 52, lon: 3.8}, {lat: 51.5, lon: 2.5}, {lat: 51.3, lon: 1.8}];
  const r = E.compute(wps, B.legs(wps, 0, 12), {pilots: {dep: 1, arr: 3}, tz: false});
  assert.deepEqual(r.events.filter((e) => e.type === 'pilot').map((e) => e.short), ['⚓ COSP', '⚓ EOSP']);
  const none = E.compute(wps, B.legs(wps, 0, 12), {pilots: {dep: 0, arr: 9}, tz: false});
  assert.equal(none.events.filter((e) => e.type === 'pilot').length, 0);
});
