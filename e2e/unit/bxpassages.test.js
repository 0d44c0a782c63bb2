'use strict';
// Passages plotted as the planner page plots them (network route, then the tidy on the detailed
// land), on the shipped network and land: no leg over land but in a canal, a river up to a port
// or the narrows of a strait, and lengths near the usual port-to-port distance tables.
const test = require('node:test');
const assert = require('node:assert/strict');
const B = require('../../brinmar-mail/navigator/bxnav.js');
const Z = require('../../brinmar-mail/navigator/bxzones.js');
const E = require('../../brinmar-mail/navigator/bxevents.js');
const C = require('../../brinmar-mail/navigator/bxcheck.js');
const {net, coarseLand, land10} = require('./planner_data.js');

const land = land10();
const coarse = coarseLand();
const graph = new B.Graph(net);
const schemes = new B.TSS(net.tss);
const PORTS = net.p.map(([name, code, cty, lon, lat]) => ({name, code, cty, lat, lon}));
const port = (name) => {
  const p = PORTS.find((x) => x.name === name);
  assert.ok(p, name);
  return p;
};
const CANALS = new Set(Z.AREAS.filter((a) => a.kind === 'canal').map((a) => a.id));
const STRAITS = new Set(Z.AREAS.filter((a) => a.narrows && a.kind !== 'canal').map((a) => a.id));
const round5 = (v) => Math.round(v * 1e5) / 1e5;

// As the page's "Plot route" does it, with the passages a new plan keeps closed.
async function plot(from, to) {
  const r = B.planRoute(graph, coarse, from, to, {avoid: B.blankPlan(0).avoid, schemes});
  assert.ok(r, `${from.name} - ${to.name}: no route`);
  const last = r.wps.length - 1;
  let wps = r.wps.map((p, k) => ({lat: round5(p.lat), lon: round5(p.lon), tss: p.tss,
    area: k === 1 || (k === last && k > 0) ? 'port' : p.tss ? 'coastal' : 'open'}));
  await Promise.all(C.needTiles(wps, land, 20).map((k) => land.load(k)));
  return C.tidy(wps, {land, coarse, tss: schemes, ports: PORTS}).wps;
}

// The legs that run over land: deeper inland than the leg check allows, but for a canal, a
// river up to a port and a strait's narrows (less land than the tidy re-draws).
function overLand(wps) {
  const st = C.states(wps, land, PORTS);
  const out = [];
  for (let k = 1; k < wps.length; k++) {
    const a = wps[k - 1], b = wps[k];
    const ll = land.legLand(a.lat, a.lon, b.lat, b.lon, B.rhumb(a.lat, a.lon, b.lat, b.lon).dist, 0.3, 3);
    if (!ll || ll.nm < 0.3 || ll.inland <= C.LEG_INLAND_NM) continue;
    const zones = E.legZones(a, b);
    if (zones.some((id) => CANALS.has(id))) continue;
    if ([st[k - 1].st, st[k].st].some((s) => s === 'river' || s === 'port')) continue;
    if (zones.some((id) => STRAITS.has(id)) && ll.nm < C.STRAIT_OVER_NM) continue;
    out.push(`leg ${k} to ${b.lat},${b.lon}: ${ll.nm.toFixed(1)} NM over land, ${ll.inland.toFixed(1)} NM inland`);
  }
  return out;
}

test('well-known passages both ways: no leg over land, lengths within 5 % of the port-distance tables', async () => {
  // [from, to, the usual table distance in NM, or null where only the land is checked]
  const cases = [
    ['Rotterdam', 'Singapore', 8288],  // by Suez, past Socotra
    ['Shanghai', 'Singapore', 2200],
    ['Yokohama', 'Los Angeles', 4840],  // out of Tokyo Bay round the Boso peninsula
    ['New York', 'Cristobal', 1974],
    ['Balboa', 'Los Angeles', 2913],
    ['Gibraltar', 'Port Said', 1914],
    ['Cape Town', 'Singapore', 5608],  // round the Cape coast, not across it
    ['Rotterdam', 'Gibraltar', 1390],
    ['Houston', 'Rotterdam', 5020],
    ['Valparaiso', 'Balboa', 2616],
    ['Le Havre', 'New York', 3180],
    ['Singapore', 'Jebel Ali', 3600],
    ['Piraeus', 'Novorossiysk', null],  // through the Dardanelles and the Bosporus
    ['Suez', 'Djibouti', null],
    ['Durban', 'Port Louis', null],
    ['Istanbul', 'Constanta', null],
  ];
  const bad = [];
  for (const [a, b, table] of cases) {
    for (const [from, to] of [[port(a), port(b)], [port(b), port(a)]]) {
      const wps = await plot(from, to);
      const total = B.legs(wps, 0, 12).total;
      for (const l of overLand(wps)) bad.push(`${from.name} - ${to.name}: ${l}`);
      if (table && Math.abs(total - table) > 0.05 * table) {
        bad.push(`${from.name} - ${to.name}: ${total.toFixed(0)} NM against ${table}`);
      }
    }
  }
  assert.deepEqual(bad, []);
});
