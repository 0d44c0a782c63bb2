'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

const page = () => load(['core.js', 'navland.js', 'v-navwx.js']);

test('barbs: a circle below 2.5 kn, then pennants, barbs and a half barb of the rounded speed', () => {
  const c = page();
  const cases = [
    [2, {circle: true, pennants: 0, barbs: 0, half: 0}],
    [7, {circle: false, pennants: 0, barbs: 0, half: 1}],
    [12, {circle: false, pennants: 0, barbs: 1, half: 0}],
    [53, {circle: false, pennants: 1, barbs: 0, half: 1}],
    [67.4, {circle: false, pennants: 1, barbs: 1, half: 1}],
  ];
  for (const [kn, want] of cases) assert.deepEqual({...c.barbParts(kn)}, want, String(kn));
});

test('relative wind: the row’s own where given, else the server’s bounds', () => {
  const c = page();
  assert.equal(c.relOf(null, {windFrom: 30}, 0), 'on the starboard bow');
  assert.equal(c.relOf(null, {windFrom: 200}, 0), 'following');
  assert.equal(c.relOf(null, {windFrom: 337.5}, 0), 'on the port bow');  // not head wind at the bound
  assert.equal(c.relOf(null, {windFrom: 157.5}, 0), 'following');  // following from 157.5
  assert.equal(c.relOf(null, {windFrom: 22.4}, 0), 'head wind');
  assert.equal(c.relOf({rel: 'beam', side: 'port'}, {windFrom: 0}, 0), 'on the port beam');
  assert.equal(c.relOf(null, {windFrom: 30}, -1), '');  // unknown course
});

test('formatting: three-digit degrees, 16 points, run labels, the weather line', () => {
  const c = page();
  assert.equal(c.deg3(-5), '355°');
  assert.equal(c.deg3(359.6), '000°');
  assert.equal(c.dir16js(348.8), 'N');
  assert.equal(c.dir16js(11.3), 'NNE');
  assert.equal(c.wxRunLabel('2026-03-05T12:00:00Z'), '05 Mar 12Z');
  assert.equal(c.wxRunLabel('gfs latest'), 'gfs latest');
  const w = {windFrom: 250, windKn: 17.4, windDir: 'WSW', bf: 5, gustKn: 24, douglas: 4, windSeaH: 1.6, swellH: 2.04,
    swellDir: 300, swellP: 9.4, curKn: 0.45, curSet: 80, mslp: 1012.4, visNm: 35};
  assert.equal(c.wxText(w, false), 'WSW 250° 17 kn BF 5 · sea 4 (1.6 m) · swell WNW 2.0 m');
  assert.equal(c.wxText(w, true), 'WSW 250° 17 kn BF 5 (gusts 24) · sea 4 (1.6 m) · swell WNW 2.0 m 9 s · ' +
    'current 080° 0.5 kn · 1012 hPa · vis 20 NM');
});

test('view: the default box, the ship box, and a route across 180° fitted as one', () => {
  const c = page();
  const v = c.nmFit([], null, 600, 420, 'route');
  assert.deepEqual([v.cx, Math.abs(v.cy) < 1e-9, v.k], [50, true, 4]);  // lon -20..120, lat -40..40
  const s = c.nmFit([], {lat: 10, lon: 20}, 600, 420, 'ship');
  assert.equal(s.cx, 20);
  const r = c.nmFit([{lat: 50, lon: 170}, {lat: 52, lon: -170}], null, 600, 420, 'route');
  assert.equal(r.cx, 180);
  assert.equal(r.k, (600 - 40) / 20);
});

test('the ship at a step: planned more than 30 minutes ahead on a row of that time, else now', () => {
  const c = page();
  const now = c.nowMs();
  const d = {ship: {lat: 1, lon: 2, cog: 90, src: 'gps'}, shipWx: {windFrom: 10},
    wx: {steps: [now + 20 * 60000, now + 2 * 3600000]},
    rows: [{t: now + 20 * 60000, lat: 1.1, lon: 2.1, course: 90}, {t: now + 2 * 3600000, lat: 1.5, lon: 2.5, course: 95, wx: {windFrom: 40}}]};
  const later = c.nmShipAt(d, 1);
  assert.equal(later.planned, true);
  assert.equal(later.lat, 1.5);
  const soon = c.nmShipAt(d, 0);
  assert.equal(soon.planned, false);
  assert.equal(soon.lat, 1);
  assert.equal(c.nmShipAt({ship: {lat: 0, lon: 0}}, 0), null);  // no source: unknown
});

test('planner messages: the frame’s plans only, handed over once, 400 ms after the last', (t) => {
  t.mock.timers.enable({apis: ['setTimeout']});
  const c = page();
  const frame = {}, other = {};
  const sent = [];
  const post = (p) => sent.push(p);
  for (let i = 0; i < 10; i++) c.nmPlanMessage({source: frame, data: {bxnav: 'plan', plan: 'p' + i}}, frame, post);
  assert.equal(c.nmPlanMessage({source: other, data: {bxnav: 'plan', plan: 'x'}}, frame, post), false);
  assert.equal(c.nmPlanMessage({source: frame, data: {bxnav: 'ready'}}, frame, post), false);
  t.mock.timers.tick(399);
  assert.deepEqual(sent, []);
  t.mock.timers.tick(1);
  assert.deepEqual(sent, ['p9']);
  assert.equal(c.nmPlanMessage({source: frame, data: {bxnav: 'plan', plan: 'p9'}}, frame, post), false);
  t.mock.timers.tick(1000);
  assert.deepEqual(sent, ['p9']);
});

test('Fill everything keeps edited fields, a whole position part with them', () => {
  const c = page();
  assert.deepEqual([...c.faKeep({latM: 'edited', lonD: 'dr', course: 'edited'})], ['latM', 'course', 'latD', 'latH']);
  assert.deepEqual([...c.faKeep({lonH: 'edited'})], ['lonH', 'lonD', 'lonM']);
  assert.deepEqual([...c.faKeep({latD: 'gps'})], []);
  // Two missing position fields give one label; tanks are named by grade.
  assert.deepEqual([...c.faMissingLabels(['latD', 'lonM', 'rob_vlsfo', 'latD'], 'noon')], ['Position', 'ROB VLSFO']);
});

test('the forecast remarks line, added to the remarks once', () => {
  const c = page();
  const w = {windFrom: 250, windKn: 17.4, windDir: 'WSW', gustKn: 24.6, mslp: 1012.4, visNm: 35, airT: 21.6, sst: 19.2,
    swellH: 2.04, swellDir: 300, swellP: 9.4, curKn: 0.45, curSet: 80};
  assert.equal(c.faRemarksLine(w), 'WX (FCST): WIND WSW 17 KN GUSTS 25 KN, PRESSURE 1012 HPA, VIS 20 NM, AIR 22C, SEA 19C, ' +
    'SWELL WNW 2.0 M 9 S, CURRENT 080 0.5 KN');
  assert.equal(c.faRemarksLine({windFrom: 0, windKn: 0.4, windDir: 'CALM', swellH: 0.2}), 'WX (FCST): WIND CALM');
  const events = [];
  const field = {value: 'Pilot at 0600  ', dispatchEvent: (e) => events.push(e.type)};
  c.Event = function (type) { this.type = type; };
  assert.equal(c.faAddRemarks(field, w), true);
  assert.equal(c.faAddRemarks(field, w), false);
  assert.equal(field.value.split('\n').length, 2);
  assert.match(field.value, /^Pilot at 0600\nWX \(FCST\): WIND WSW/);
  assert.deepEqual(events, ['input']);
});

test('the receiver card sends 10110 for an empty port and 4800 without a rate', () => {
  const c = page();
  assert.deepEqual({...c.gsConfig({enabled: true, mode: 'serial', udpPort: '', comPort: ' com3 ', baud: '', logMin: 'x'}, {freshMin: 7})},
    {enabled: true, mode: 'serial', udpPort: 10110, bind: '', tcpAddr: '', comPort: 'COM3', baud: 4800, logMin: 10, freshMin: 7, sim: false});
  assert.equal(c.gsConfig({udpPort: '0'}, null).udpPort, 10110);
  assert.equal(c.gsConfig({udpPort: '2000', baud: '38400'}, null).baud, 38400);
  assert.equal(c.gsConfig({}, null).freshMin, 5);
});

test('the passage page with these texts: the DR row’s fix line, the rule, the weather notes', () => {
  // In the page's order: the passage script first, so these texts are the ones in use.
  const c = load(['core.js', 'ui.js', 'v-voyage.js', 'v-nav.js', 'navland.js', 'v-navwx.js']);
  c.run("L = 'en'; function fmtPos(lat, lon) { return lat + ' ' + lon; }");
  const v = {staleH: 2, sources: [{kind: 'dr', tag: 'dr', t: '2026-12-27T09:30:00Z', lat: 1, lon: 2, sog: 11.2, cog: 90, ageSec: 60,
    chosen: true, dr: {fixTag: 'usb', fixT: '2026-12-27T06:00:00Z', ageH: 3.46, speed: 11.24, speedSrc: 'fixes'}}]};
  const body = c.nvSrcBody(v);
  assert.match(body, /<td colspan="3" class="muted small">from “USB GPS” fix at 06:00 UTC \(3\.5 h ago\), 11\.2 kn — average of two fixes<\/td>/);
  assert.match(body, /<p class="muted small nv-rule">Order: USB GPS on this PC → NMEA over LAN → phone → AIS → .*; a fix older than 2 h is “stale” /);
  assert.match(c.t('rt2.weather'), /anemometer over NMEA.*the wind map is in “Navigator & weather”/);
  // The server's notes of these codes show as text, not as their codes.
  assert.match(c.navNoteLine({code: 'wx.noswell'}), /^Swell: no source — the anemometer gives wind only .* leave it blank$/);
  assert.match(c.navNoteLine({code: 'wx.none'}), /^No weather: no anemometer .* “Fill everything” downloads it when online$/);
  c.run("L = 'ru'");
  assert.match(c.nvSrcBody(v), /от обсервации «USB GPS» в 06:00 UTC \(3,5 ч назад\), 11,2 уз — среднее по двум обсервациям/);
  for (const k of ['pq.rule', 'rt2.weather', 'an.wx.noswell', 'an.wx.none']) assert.notEqual(c.t(k), c.I18N.en[k], k);
});
