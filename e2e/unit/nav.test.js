'use strict';
// The navigation and voyage scripts' pure parts: typed coordinates, the manual time, the local
// date and time of a zone, the cross-track side, the Beaufort force, the sharing card's typed
// peers and staleness limit, and the tags of log records.
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

function page() {
  const c = load(['core.js', 'ui.js', 'v-voyage.js', 'v-nav.js']);
  c.STATE = {profile: {tz: 360}};
  return c;
}

test('typed coordinates: degrees, minutes and seconds with a hemisphere or a sign', () => {
  const c = page();
  for (const [text, isLat, want] of [
    ['03 24.5 N', true, 3.408333],
    ['3°24.5′N', true, 3.408333],
    ['-3.408', true, -3.408],
    ['3 24.5 S', true, -3.408333],
    ['089 20.1 E', false, 89.335],
    ['089º20\'06" w', false, -89.335],
    ['-00 30.0', true, -0.5],  // the sign is the text's, not the degrees'
    ['12,5', true, 12 + 5 / 60],  // a comma parts the numbers
    ['90 00 S', true, -90],
    ['91 00 N', true, null],
    ['45 60 E', false, null],  // minutes stay below 60
    ['45 10 N', false, null],  // a latitude's letter on a longitude
    ['10 E', true, null],
    ['180 00.1 W', false, null],
    ['1 2 3 4', true, null],
    ['abc', true, null],
    ['', true, null],
  ]) {
    const got = c.parseCoordIn(text, isLat);
    if (want === null) assert.equal(got, null, text);
    else assert.ok(Math.abs(got - want) < 1e-6, `${text}: ${got}`);
  }
});

test('the manual form\'s time: a four-character time gets its leading zero', () => {
  const c = page();
  assert.equal(c.manualWhen('2026-12-27', '9:05'), '2026-12-27T09:05:00Z');
  assert.equal(c.manualWhen('2026-12-27', '14:30'), '2026-12-27T14:30:00Z');
  c.setClock('2026-12-27T10:11:12Z', true);
  assert.equal(c.manualWhen('', '9:05'), '2026-12-27T10:11:12.000Z');
});

test('local date and time of a zone and back; an empty date gives no time', () => {
  const c = page();
  assert.deepEqual({...c.dtLocalParts('2026-12-30T20:30:00Z', 480)}, {date: '2026-12-31', time: '04:30'});
  assert.deepEqual({...c.dtLocalParts('2026-01-01T01:00:00Z', -300)}, {date: '2025-12-31', time: '20:00'});
  assert.deepEqual({...c.dtLocalParts('', 480)}, {date: '', time: ''});
  assert.equal(c.dtFromParts('2026-12-31', '04:30', 480), '2026-12-30T20:30:00Z');
  assert.equal(c.dtFromParts('2026-12-31', '', 480), '2026-12-31T04:00:00Z');  // 12:00 port time
  assert.equal(c.dtFromParts('2026-03-01', '00:15', 345), '2026-02-28T18:30:00Z');
  assert.equal(c.dtFromParts('', '10:00', 0), undefined);
  assert.equal(c.dtFromParts('2026-02-30', '10:00', 0), undefined);
  assert.equal(c.dtFromParts('2026-02-03', '24:00', 0), undefined);
});

test('cross-track: one decimal of its size, the side from 0.1 NM', () => {
  const c = page();
  assert.equal(c.xtdText(-0.05), '0.1 NM');
  assert.equal(c.xtdText(-0.3), '0.3 NM port');
  assert.equal(c.xtdText(1.26), '1.3 NM stbd');
  assert.equal(c.xtdText(0.04), '0.0 NM');
});

test('Beaufort force of a wind in knots', () => {
  const c = page();
  for (const [kn, bf] of [[0, 0], [0.4, 0], [3.4, 1], [10.4, 3], [10.6, 4], [33.6, 8], [63.4, 11], [64, 12], [120, 12]]) {
    assert.equal(c.bftOf(kn), bf, String(kn));
  }
});

test('the sharing card reads peers apart and the staleness limit with a comma', () => {
  const c = page();
  assert.deepEqual([...c.peersIn('192.168.1.21, 192.168.1.22;10.0.0.5:48681\n 10.0.0.6 ;;')],
    ['192.168.1.21', '192.168.1.22', '10.0.0.5:48681', '10.0.0.6']);
  assert.deepEqual([...c.peersIn('  ')], []);
  assert.equal(c.staleIn('2,5'), 2.5);
  assert.equal(c.staleIn(''), 3);
  assert.equal(c.staleIn('two'), 3);
});

test('log record tags, source labels and source texts', () => {
  const c = page();
  c.run("L = 'en'");
  assert.equal(c.recTagJS({src: 'peer', via: 'Bridge'}), 'peer:Bridge');
  assert.equal(c.recTagJS({src: 'peer'}), 'peer:?');
  assert.equal(c.recTagJS({src: 'sim'}), 'gps');
  assert.equal(c.recTagJS({}), 'gps');
  assert.equal(c.recTagJS({src: 'mail'}), 'mail');
  assert.equal(c.srcLabel('peer:Bridge'), 'PC Bridge');
  assert.equal(c.srcLabel('gpslog'), 'GPS log');
  assert.equal(c.srcLabel('dr'), 'dr');  // a tag without a text shows as itself
  assert.equal(c.posSrcText('peer:Bridge', 'sim'), 'PC Bridge — GPS (demo)');
  assert.equal(c.posSrcText('manual', '', 'from chart'), 'manual — from chart');
  assert.equal(c.posSrcText('mail', '', 'noon report 27 Dec'), 'noon report 27 Dec');
  assert.match(c.stagHTML('peer:<b>'), /^<span class="stag s-peer">PC &lt;b&gt;<\/span>$/);
  c.run("L = 'ru'");
  assert.equal(c.srcLabel('peer:Мостик'), 'ПК Мостик');
});

test('auto-fill notes: the position notes, sides and dates in their texts', () => {
  const c = page();
  c.run("L = 'en'");
  for (const [note, want] of [
    [{code: 'gps.none'}, 'No GPS position — enter it or use the previous one'],
    [{code: 'nav.xtd', args: ['1.2', 'port']}, 'Off track 1.2 NM (port)'],
    [{code: 'eng.day', args: ['2026-12-27', '12:00']}, 'ROB and consumption — chief engineer’s entry 27 Dec 2026 12:00'],
    [{code: 'pos.rec', args: ['06:00', 'src:peer:Bridge', 'sim']}, 'Position at 06:00 UTC — PC Bridge — GPS (demo)'],
    [{code: 'pos.notat', args: ['05:10', 'manual', '', '', '', 'from chart']},
      'Position is for 05:10 UTC (manual — from chart), not the report time — check it'],
    [{code: 'pos.old', args: ['04:00', 'mail', '7.25', '2026-12-26', '', 'noon 26 Dec']},
      'Latest position (noon 26 Dec, 26 Dec 2026 04:00 UTC) is 7.3 h old — stale, not filled in'],
    [{code: 'zz.unknown'}, 'zz.unknown'],
  ]) assert.equal(c.navNoteLine(note), want, note.code);
});
