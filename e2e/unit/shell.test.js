'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

// The shell over a page whose screens are the given ones.
function shell(screens, opts) {
  const c = load(['core.js', 'shell.js', 'tabs.js'], opts);
  for (const s of screens || []) c.VIEWS[s] = {render() {}};
  c.STATE = {};
  return c;
}
const plain = (v) => JSON.parse(JSON.stringify(v));

test('transliteration and the other keyboard layout', () => {
  const c = shell();
  for (const [from, want] of [['щука', 'schuka'], ['ёжик', 'ezhik'], ['хоця', 'khotsya'],
    ['объём', 'obem'], ['йод ы', 'yod y'], ['crew 5', 'crew 5']]) {
    assert.equal(c.translit(from), want, from);
  }
  for (const [from, want] of [['ghbdtn', 'привет'], ['руддщ', 'hello'], ["ctrnjh'", 'секторэ'],
    ['[]', 'хъ'], [',.', 'бю'], ['123', '123']]) {
    assert.equal(c.swapLayout(from), want, from);
  }
  assert.deepEqual(plain(c.queryVariants('  Ыуеештпы  ')), [['ыуеештпы'], ['yueeshtpy'], ['settings']]);
  assert.deepEqual(plain(c.queryVariants('ntkm ')), [['ntkm'], ['тель'], ['tel']]);
  assert.deepEqual(plain(c.queryVariants('   ')), []);
});

test('scores: every word must match; start of text and word starts count more', () => {
  const c = shell();
  const v = (q) => c.queryVariants(q);
  const cases = [
    ['Crew list', 'crew', 18],
    ['Crew list', 'list', 15],
    ['Crew list', 'rew', 10],
    ['Crew list', 'crew list', 33],
    ['Crew list', 'crew fuel', 0],
    ['Fuel (daily)', 'daily', 15],
    ['Настройки', 'настр', 18],
    ['Настройки', 'nastr', 18],  // Latin transliteration finds the Russian label
    ['Настройки', 'yfcnh', 18],  // Russian word typed in the English layout
    ['Settings', 'ыуе', 18],      // English word typed in the Russian layout
    ['Экипаж', 'ekipazh', 18],
    ['', 'x', 0],
  ];
  for (const [text, q, want] of cases) assert.equal(c.scoreEntry(text, v(q)), want, `${text} / ${q}`);
});

test('palette: wrong layout and transliteration find entries, grouped by kind, six per kind', () => {
  const c = shell(['crew', 'certs', 'settings', 'reports']);
  const entries = c.palStatic();
  const labels = (q) => Array.from(c.palMatch(entries, q), (e) => e.label);
  assert.equal(labels('crew')[0], 'Crew');
  assert.equal(labels('crew').length, 4);  // the screen and its three tabs
  assert.ok(labels('ыуеештпы').includes('Settings'));
  assert.ok(labels('ekipazh').includes('Crew'));
  assert.ok(labels('сертиф').includes('Certificates'));
  assert.ok(labels('cthnbabrfns').includes('Certificates'));
  const kinds = Array.from(c.palMatch(entries, 'report'), (e) => e.kind);
  assert.deepEqual([...new Set(kinds)], ['action', 'screen', 'report']);
  assert.equal(kinds.filter((k) => k === 'report').length, 6);
  // Russian labels are found while the page is in English and the other way round.
  c.run('L = "ru"');
  const ru = c.palStatic();
  assert.ok(Array.from(c.palMatch(ru, 'settings'), (e) => e.label).includes('Настройки'));
});

test('palette with an empty query: five actions, then the first screens of the menu', () => {
  const c = shell(['today', 'ask', 'deadlines', 'reports', 'replies', 'crew', 'certs', 'attach', 'rest']);
  c.PREFS.role = 'master';
  const list = c.palDefault(c.palStatic());
  assert.deepEqual(Array.from(list, (e) => e.id), ['pal.fillNoon', 'pal.checkMail', 'pal.update',
    'pal.keys', 'theme.night', 'today', 'ask', 'deadlines', 'reports', 'replies', 'crew', 'certs', 'attach']);
});

test('palette keys move with wrap-around and by pages of six', () => {
  const c = shell();
  for (const [sel, n, key, want] of [[0, 5, 'ArrowUp', 4], [4, 5, 'ArrowDown', 0], [1, 5, 'ArrowDown', 2],
    [2, 20, 'PageDown', 8], [17, 20, 'PageDown', 19], [3, 20, 'PageUp', 0], [9, 20, 'PageUp', 3],
    [0, 0, 'ArrowDown', 0], [2, 5, 'Tab', 2]]) {
    assert.equal(c.palStep(sel, n, key), want, `${sel}/${n} ${key}`);
  }
});

test('menu by role: groups, unpins go to More, pins, today stays', () => {
  const c = shell(['today', 'ask', 'fuel', 'hours', 'orb', 'rest', 'crew', 'settings']);
  const prefs = {role: 'ce', pins: {ce: ['settings', 'fuel']}, unpins: {ce: ['fuelcons', 'today']}};
  const m = c.menuModel('ce', prefs, c.shownKey);
  assert.deepEqual(plain(m.groups.map((g) => [g.head, g.items])), [
    ['Now', ['today', 'ask']], ['Engine room', ['fuel', 'hours', 'orb']], ['Crew', ['rest']],
    ['Pinned', ['settings']]]);
  const more = m.more.groups.flatMap((g) => g.items);
  assert.deepEqual(plain(more), ['crew', 'fuelcons']);
  assert.equal(m.more.count, 2);
  assert.equal(m.more.groups.find((g) => g.items.includes('fuelcons')).head, 'Engine room');
  // A role that is not known counts as all sections: the default menu, no More.
  const all = c.menuModel(c.roleOf({role: 'bosun'}), {}, c.shownKey);
  assert.equal(all.more, null);
  assert.deepEqual(plain(all.groups.map((g) => g.items)), [['today', 'ask'], ['crew'],
    ['fuel', 'orb', 'hours'], ['settings']]);
});

test('pin button', () => {
  const c = shell();
  const P = {pins: {co: ['fuel']}, unpins: {co: ['drills']}};
  const cases = [
    ['crew', {pins: ['fuel'], unpins: ['drills', 'crew']}],  // role item: unpinned
    ['drills', {pins: ['fuel'], unpins: []}],               // unpinned role item: back
    ['fuel', {pins: [], unpins: ['drills']}],               // pin: removed
    ['orb', {pins: ['fuel', 'orb'], unpins: ['drills']}],   // other item: pinned
    ['today', {pins: ['fuel'], unpins: ['drills']}],        // today cannot be unpinned
  ];
  for (const [key, want] of cases) {
    const got = plain(c.pinToggle('co', key, P));
    assert.deepEqual(got, {pinsRole: 'co', ...want}, key);
  }
  assert.deepEqual(plain(P), {pins: {co: ['fuel']}, unpins: {co: ['drills']}});
});

test('local preference changes before the reply', () => {
  const c = shell();
  const p = {role: 'master', pins: {}, unpins: {}, tabs: {crew: 'docs'}, theme: 'light'};
  const cases = [
    [{role: 'bosun'}, (n) => n.role, 'master'],
    [{role: ''}, (n) => n.role, ''],
    [{pinsRole: 'co', pins: ['a']}, (n) => n.pins.co, ['a']],
    [{pinsRole: 'zz', pins: ['a']}, (n) => n.pins.zz, undefined],
    [{tabScreen: 'crew', tab: ''}, (n) => n.tabs.crew, undefined],
    [{tabScreen: 'rest', tab: 'month'}, (n) => n.tabs.rest, 'month'],
    [{theme: 'night', moreOpen: true}, (n) => [n.theme, n.moreOpen], ['night', true]],
  ];
  for (const [patch, get, want] of cases) {
    assert.deepEqual(plain(get(c.uiLocal(p, patch)) ?? null), want ?? null, JSON.stringify(patch));
  }
  assert.equal(p.tabs.crew, 'docs');
});

test('themes: wanted theme, automatic night by the clock and by the sun', () => {
  const c = shell();
  const cases = [
    [{theme: 'dark'}, 'night', false, 'dark'],
    [{theme: 'bad'}, 'night', false, 'night'],
    [{}, null, false, 'light'],
    [{theme: 'dark', autoTheme: true}, null, true, 'night'],
    [{theme: 'dark', autoTheme: true, nightAs: 'dark'}, null, true, 'dark'],
    [{theme: 'night', autoTheme: true}, null, false, 'light'],
    [{theme: 'dark', autoTheme: true}, null, false, 'dark'],
  ];
  for (const [prefs, pick, night, want] of cases) {
    assert.equal(c.wantedTheme(prefs, pick, night), want, JSON.stringify([prefs, pick, night]));
  }
  // Without a position: 19:00 to 07:00 ship's time (UTC+6 here).
  const at = (iso) => Date.parse(iso);
  for (const [iso, want] of [['2026-06-01T12:59:00Z', false], ['2026-06-01T13:00:00Z', true],
    ['2026-06-01T00:59:00Z', true], ['2026-06-01T01:00:00Z', false]]) {
    assert.equal(c.isNight(null, at(iso), 360), want, iso);
  }
  // With a position: the sun there. Equator at Greenwich on the equinox; Tromsø at midsummer
  // midnight (midnight sun) and midwinter noon (polar night).
  const eq = {lat: 0, lon: 0};
  assert.ok(Math.abs(c.sunElevation(0, 0, at('2026-03-20T12:07:00Z')) - 90) < 2);
  for (const [pos, iso, want] of [[eq, '2026-03-20T12:00:00Z', false], [eq, '2026-03-20T18:30:00Z', true],
    [eq, '2026-03-20T05:30:00Z', true], [eq, '2026-03-20T06:30:00Z', false],
    [{lat: 69.65, lon: 18.96}, '2026-06-21T23:00:00Z', false],
    [{lat: 69.65, lon: 18.96}, '2026-12-21T11:00:00Z', true]]) {
    assert.equal(c.isNight(pos, at(iso), 0), want, `${JSON.stringify(pos)} ${iso}`);
  }
});

test('status bar position and source', () => {
  const c = shell();
  for (const [lat, lon, want] of [
    [59.9385, 30.3086, '59°56.3′N 030°18.5′E'],
    [-33.8568, -151.2153, '33°51.4′S 151°12.9′W'],
    [1.99999, -0.5, '02°00.0′N 000°30.0′W'],
    [0, 0, '00°00.0′N 000°00.0′E'],
  ]) {
    assert.equal(c.fmtPos(lat, lon), want);
  }
  for (const [src, fix, want] of [['peer:bridge', '', 'PC'], ['usb', '', 'GPS'], ['gpslog', '', 'GPS'],
    ['sim', '', 'GPS'], ['pms', '', 'PAL'], ['ais', '', 'AIS'], ['mail', '', 'e-mail'],
    ['dr', 'usb', 'DR ← GPS'], ['dr', '', 'DR'], ['something', '', 'GPS']]) {
    assert.equal(c.posSrcLabel(src, fix), want, src);
  }
});

test('tabs: current tab and its address', () => {
  const c = shell();
  for (const [present, url, chosen, pref, want] of [
    [['a', 'b'], 'b', 'a', 'a', 'b'],
    [['a', 'b'], 'x', 'b', 'a', 'b'],
    [['a', 'b'], null, undefined, 'b', 'b'],
    [['a', 'b'], null, 'gone', 'gone', 'a'],
    [[], null, null, null, ''],
  ]) {
    assert.equal(c.tabPick(present, url, chosen, pref), want);
  }
  assert.equal(c.tabHash('#/crew?id=4&nw=x9', 'docs'), '#/crew?id=4&tab=docs');
  assert.equal(c.tabHash('#/rest/2026-05?tab=month', 'tpl'), '#/rest/2026-05?tab=tpl');
});

test('tabs of a route named like an inherited member: none, and no exception', () => {
  const c = shell();
  const root = {querySelectorAll: () => [], querySelector: () => null};
  c.document.getElementById = (id) => (id.startsWith('v-') ? root : null);
  for (const name of ['constructor', '__proto__', 'toString']) {
    assert.doesNotThrow(() => c.tabsApply(c.parseHash('#/' + name)), name);
  }
});

test('news: counts and groups', () => {
  const c = shell(['certs', 'crew']);
  c.NEWS = {count: {certs: 2, 'crew/docs': 1}, items: [
    {id: '1', kind: 'cert', screen: 'certs', title: 'old', at: '2026-01-01T00:00:00Z'},
    {id: '2', kind: 'crewdoc', screen: 'crew', tab: 'docs', title: 'p'},
    {id: '3', kind: 'cert', screen: 'certs', title: 'new', at: '2026-02-01T00:00:00Z'}]};
  assert.equal(c.newsCount('certs'), 2);
  assert.equal(c.newsCount('nothing'), 0);
  const g = plain(c.newsGroups());
  assert.deepEqual(g.map((x) => [x.label, x.count, x.items[0].title]), [['Certificates', 2, 'new'], ['Crew', 1, 'p']]);
  assert.deepEqual(plain(c.newsFor('crew/docs').map((x) => x.id)), ['2']);
  assert.deepEqual(plain(c.newsFor('crew').map((x) => x.id)), ['2']);
  assert.equal(c.newsSummary(c.NEWS.items), 'certificates: 2 · crew documents: 1');
});

test('a preference the program could not store is taken back and the failure shown', async () => {
  const c = shell();
  const shown = [];
  c.toastErr = (e) => shown.push(c.errText(e));
  c.api = async () => {
    throw Object.assign(new Error('write_fail'), {code: 'write_fail', detail: 'No space left on device', api: true});
  };
  c.run("PREFS.theme = 'light'");
  const p = await c.uiSave({theme: 'dark'});
  assert.equal(p.theme, 'light');
  assert.equal(c.run('PREFS.theme'), 'light');
  assert.equal(shown.length, 1);  // its text is the kit's, shown on the real pages
});
