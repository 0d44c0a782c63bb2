'use strict';
// The print view's HTML: head, chart, waypoint table with remarks and the over-land mark,
// events and the UKC table, every text of the plan escaped.
const test = require('node:test');
const assert = require('node:assert/strict');
const B = require('../../brinmar-mail/navigator/bxnav.js');
const E = require('../../brinmar-mail/navigator/bxevents.js');
const P = require('../../brinmar-mail/navigator/bxprint.js');

// An island from 4° to 5° E, 51.5° to 52.5° N, that the first leg crosses.
const island = {type: 'FeatureCollection', features: [{type: 'Feature', geometry: {type: 'Polygon',
  coordinates: [[[4, 51.5], [5, 51.5], [5, 52.5], [4, 52.5], [4, 51.5]]]}}]};

function plan(wps, o = {}) {
  const p = {...B.blankPlan(Date.UTC(2026, 2, 1)), name: 'Trial <b>run</b> & co\u0001', vessel: 'MV "Brin" Star',
    author: '2/O <Smith>', ...o};
  p.wps = wps;
  const table = B.legs(p.wps, p.etd, p.defaults.speed);
  const {events} = E.compute(p.wps, table, {to: p.to, etaHours: [24], tz: true});
  const ukc = table.rows.map((r, k) => (k ? B.ukcLeg(p.ship, p.std, p.wps[k], r.speed) : null));
  return {p, table, events, ukc};
}
const rowsOf = (html, section) => {
  const part = html.split('<h2>' + section + '</h2>')[1];
  return part ? part.split('</table>')[0].split('<tr>').slice(2) : null;
};

test('the print view holds the head, the chart, the waypoints with their remarks and the events', () => {
  const x = plan([{lat: 52, lon: 3, name: 'Start <i>'}, {lat: 52, lon: 6, name: 'Mid', note: 'Call VTS, ch 16'},
    {lat: 53, lon: 6, name: 'End'}], {to: {name: 'Delfzijl', code: 'NLDZL', cty: 'NL', lat: 53, lon: 6}});
  const h = P.html(x.p, x.table, x.events, x.ukc, island);
  assert.ok(h.startsWith('<!doctype html>'));
  for (const part of ['<h1>Trial &lt;b&gt;run&lt;/b&gt; &amp; co</h1>', 'MV &quot;Brin&quot; Star', '2/O &lt;Smith&gt;',
    'Delfzijl (NLDZL)', '02 Mar 01:00', 'A planning aid, not an ECDIS.']) {
    assert.ok(h.includes(part), part);
  }
  assert.ok(!/<b>run|<i>|<Smith>|\u0001/.test(h));

  const svg = h.slice(h.indexOf('<svg'), h.indexOf('</svg>'));
  assert.equal((svg.match(/<circle/g) || []).length, 3);
  assert.match(svg, /<path d="M[^"]+Z"/);  // the island
  assert.equal(svg.match(/<polyline points="([^"]+)"/)[1].split(' ').length, 3);

  const wp = rowsOf(h, 'Waypoints');
  assert.equal(wp.length, 3);
  assert.ok(!wp[0].includes('⚠') && wp[1].includes('⚠') && !wp[2].includes('⚠'));  // only the leg over the island
  assert.ok(h.includes('crosses the coastline of the small-scale overview chart'));
  assert.ok(wp[0].includes('Start &lt;i&gt;') && wp[1].includes('52°00.0′N') && wp[1].includes('006°00.0′E'));
  assert.ok(wp[1].includes('Call VTS, ch 16'));
  // the 14 h voyage's notices are all due before departure: their remarks are on the first row
  assert.ok(x.events.find((e) => e.type === 'eta').before);
  assert.ok(wp[0].includes('<td>72 h pre-arrival 27 Feb 15:14; ETA 24 h 01 Mar 15:14; 24 h pre-arrival 01 Mar 15:14</td>'), wp[0]);

  const ev = rowsOf(h, 'Reports and events');
  assert.ok(ev.some((r) => r.includes('ETA notice 24 h') && r.includes('(UTC)')));
  assert.ok(ev.some((r) => r.includes('EU/EEA port: 72 h') && r.includes('before departure')));  // due before ETD
  assert.equal(rowsOf(h, 'UKC and air draught'), null);  // no leg has a depth or clearance
});

test('the UKC table shows each leg with a depth or clearance, and its status', () => {
  const x = plan([{lat: 10, lon: 100}, {lat: 10, lon: 100.5, depth: 20, area: 'confined'}, {lat: 10, lon: 101, depth: 11},
    {lat: 10, lon: 101.5, overhead: 40}], {ship: {dF: 9, dA: 9.5, cb: 0.8, keel: 45, lbp: 180, apDist: 30}});
  x.p.pilots = {dep: 1, arr: 3};
  const h = P.html(x.p, x.table, x.events, x.ukc, null, {stats: {ecaNm: 12.34, ecaH: 1.5, zones: []}});
  assert.ok(h.includes('<td><b>Pilot to pilot</b></td><td>59.1 NM</td>'));
  assert.ok(h.includes('<td><b>In ECAs</b></td><td>12.3 NM, 1 h 30 min on 0.10% S fuel</td>'));
  const rows = rowsOf(h, 'UKC and air draught');
  assert.equal(rows.length, 3);
  assert.ok(rows[0].startsWith('<td class="n">1–2</td><td>confined</td>'));
  assert.match(rows[0], />OK</);
  // 20 m charted at CATZOC B (2 % + 1 m): 18.60 m allowable
  assert.ok(rows[0].includes('<td class="n">18.60</td>'), rows[0]);
  assert.match(rows[1], /class="warn">CHECK</);  // 11 m charted under a 9.5 m draught
  assert.ok(rows[2].includes('>—<') && rows[2].includes('>40.0<'));
  assert.ok(!h.includes('<path d='));  // no land given
});

test('a route across the 180th meridian is drawn without a jump; the coast may come packed', () => {
  const x = plan([{lat: 50, lon: 170}, {lat: 51, lon: 178}, {lat: 52, lon: -175}, {lat: 52, lon: -170}]);
  const packed = {v: 1, scale: 100, rings: [[400, 5150, 100, 0, 0, 100, -100, 0, 0, -100]]};  // the island
  const h = P.html(x.p, x.table, x.events, x.ukc, packed);
  const xs = h.match(/<polyline points="([^"]+)"/)[1].split(' ').map((p) => Number(p.split(',')[0]));
  assert.ok(xs.every((v, i) => v >= 0 && v <= 720 && (i === 0 || v > xs[i - 1])), xs.join(' '));
  assert.ok(!h.includes('⚠') && !h.includes('<path d='));  // the island is far off this window
  // the same island packed gives the mark on the leg it lies across
  const y = plan([{lat: 52, lon: 3}, {lat: 52, lon: 6}]);
  assert.ok(P.html(y.p, y.table, y.events, y.ukc, packed).includes('⚠'));
});
