'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

// The help script over the core, with its timers queued instead of run and the API answered
// by `answer` (path, options) -> value; calls are recorded.
function help(opts, answer) {
  const o = opts || {};
  const c = load(['core.js', 'help.js'], {boot: {token: 't', lang: 'en', version: '1.6.3'}, ...o});
  c.STATE = {profile: {setupDone: o.setupDone !== false}};
  const timers = [];
  let id = 0;
  c.HT.after = (ms, fn) => {
    timers.push({id: ++id, ms, fn});
    return id;
  };
  c.HT.cancel = (h) => {
    const i = timers.findIndex((x) => x.id === h);
    if (i >= 0) timers.splice(i, 1);
  };
  const calls = [];
  c.api = async (path, ao) => {
    calls.push([path, ao && ao.body !== undefined ? 'POST' : 'GET']);
    const v = answer ? answer(path, ao) : {};
    if (v instanceof Error) throw v;
    return v;
  };
  // Runs the earliest queued timer, then lets its promises settle.
  c.fire = async () => {
    timers.sort((a, b) => a.ms - b.ms);
    const x = timers.shift();
    assert.ok(x, 'a timer is queued');
    x.fn();
    for (let i = 0; i < 5; i++) await new Promise(setImmediate);
    return x.ms;
  };
  c.timers = timers;
  c.calls = calls;
  return c;
}

const route = (c, name) => c.run(`ROUTE = parseHash('#/${name}')`);

test('tips count as seen when skipped, finished in this version or marked in the browser', () => {
  const c = help();
  const cases = [
    [{}, null, false],
    [{reports: 'skip'}, null, true],
    [{reports: '1.6.3'}, null, true],
    [{reports: '1.5.0'}, null, false],  // finished before an update: offered again
    [{today: 'skip'}, null, false],     // another screen's mark
    [{}, '1', true],
    [{}, 'skip', true],
    [{}, '', false],
    [null, null, false],
  ];
  for (const [seen, stored, want] of cases) {
    assert.equal(c.tourIsSeen('reports', seen, '1.6.3', stored), want, JSON.stringify([seen, stored]));
  }
});

test('automatic tips: only after setup, never with tour=0, not once seen, only screens with tips', () => {
  assert.equal(help().tourWanted('reports'), true);
  assert.equal(help().tourWanted('crew'), false);
  assert.equal(help({setupDone: false}).tourWanted('reports'), false);
  assert.equal(help({search: '?tour=0'}).tourWanted('reports'), false);
  assert.equal(help({storage: {'bqx-tour-reports': '1.6.3'}}).tourWanted('reports'), false);
  assert.equal(help({storage: {'bqx-tour-today': '1.6.3'}}).tourWanted('reports'), true);
  const c = help();
  c.run('var PREFS = {toursSeen: {reports: "skip", today: "1.0.0"}}');
  assert.equal(c.tourWanted('reports'), false);
  assert.equal(c.tourWanted('today'), true);
});

test('a route named like an inherited member has no tips', () => {
  const c = help();
  for (const name of ['constructor', '__proto__', 'toString']) {
    assert.equal(c.tourWanted(name), false, name);
    assert.deepEqual(Array.from(c.tipStates(name)), [], name);
  }
});

test('automatic tips start 0.9 s after the draw, once, and not over a dialog or another screen', async () => {
  const c = help();
  const started = [];
  c.tourStart = (screen, step, auto) => started.push([screen, step, auto]);
  route(c, 'reports');
  c.tourAfterDraw(c.ROUTE);
  c.tourAfterDraw(c.ROUTE);  // a redraw replaces the pending start
  assert.deepEqual(c.timers.map((x) => x.ms), [900]);
  assert.equal(await c.fire(), 900);
  assert.deepEqual(started, [['reports', 1, true]]);

  c.tourAfterDraw(c.ROUTE);
  c.MODALS.push({});
  await c.fire();
  c.MODALS.pop();
  c.tourAfterDraw(c.ROUTE);
  route(c, 'today');  // the user moved on before the tips came up
  await c.fire();
  assert.equal(started.length, 1);
});

test('the tour page parameter starts the tips at its step once, even when seen', () => {
  const c = help({search: '?tour=3', storage: {'bqx-tour-reports': 'skip'}});
  const started = [];
  c.tourStart = (screen, step, auto) => started.push([screen, step, auto]);
  route(c, 'reports');
  c.tourAfterDraw(c.ROUTE);
  c.tourAfterDraw(c.ROUTE);
  assert.deepEqual(started, [['reports', 3, true]]);
  assert.equal(c.timers.length, 0);
});

// A node of the fake page: hidden, attributes, parent.
function node(parent, o) {
  const attrs = (o && o.attrs) || [];
  return {hidden: !!(o && o.hidden), parentElement: parent || null, dataset: (o && o.dataset) || {},
    tagName: (o && o.tag) || 'DIV', open: !!(o && o.open), hasAttribute: (a) => attrs.includes(a)};
}

test('step elements: absent or hidden are skipped, those on hidden tabs are shown', () => {
  const c = help();
  const root = node();
  const tabOff = node(root, {hidden: true, attrs: ['data-tab-off']});
  const wrap = node(root, {hidden: true, dataset: {tabWrap: '1'}});
  const shut = node(root, {hidden: true});
  const closed = node(root, {tag: 'DETAILS'});
  const cases = [
    [null, 'absent'],
    [node(root), 'ok'],
    [node(node(root)), 'ok'],
    [node(root, {hidden: true}), 'absent'],
    [node(shut), 'absent'],
    [tabOff, 'tab'],
    [node(tabOff), 'tab'],
    [node(node(wrap, {hidden: true, attrs: ['data-tab-off']})), 'tab'],
    [node(node(tabOff, {hidden: true})), 'absent'],  // hidden by the screen inside the tab
    [node(closed), 'tab'],
  ];
  cases.forEach(([n, want], i) => assert.equal(c.tipState(n, root), want, 'case ' + i));

  const s = ['absent', 'ok', 'absent', 'tab', 'absent'];
  for (const [from, dir, want] of [[0, 1, 1], [2, 1, 3], [4, 1, -1], [4, -1, 3], [2, -1, 1], [0, -1, -1], [9, 1, -1]]) {
    assert.equal(c.tipNext(s, from, dir), want, `${from} ${dir}`);
  }
});

test('ending the tips marks the screen and saves seen, or skip when skipped', async () => {
  for (const [skipped, patch, mark] of [[false, {tourSeen: 'attach'}, '1.6.3'], [true, {tourSkip: 'attach'}, 'skip']]) {
    const c = help();
    const bodies = [];
    c.api = async (path, o) => {
      bodies.push([path, o.body]);
      return {};
    };
    c.run('TOUR = {screen: "attach", i: 0}');
    c.tourEnd(skipped);
    assert.equal(c.TOUR, null);
    assert.equal(c.localStorage.getItem('bqx-tour-attach'), mark);
    assert.deepEqual(JSON.parse(JSON.stringify(bodies)), [['/api/ui/prefs', patch]]);
    assert.equal(c.tourWanted('attach'), false);
  }
});

const RELEASE = {version: '1.7.0', date: '2026-05-01', size: 5242880, full: 52428800, patch: true,
  notesEn: 'Faster reports', notesRu: 'Быстрее отчёты', cost: 37.5, currency: 'USD', seconds: 328};

test('the update watch looks 2.5 s and 25 s after start, then every 10 minutes', async () => {
  const c = help({}, () => ({current: '1.6.3', phase: 'idle', auto: true}));
  c.updWatch();
  assert.deepEqual(c.timers.map((x) => x.ms), [2500, 25000]);
  assert.equal(await c.fire(), 2500);
  assert.equal(await c.fire(), 25000);
  assert.deepEqual(c.timers.map((x) => x.ms), [600000]);
  assert.equal(await c.fire(), 600000);
  assert.deepEqual(c.timers.map((x) => x.ms), [600000]);
  assert.deepEqual(c.calls, [['/api/update', 'GET'], ['/api/update', 'GET'], ['/api/update', 'GET']]);
  assert.equal(c.UPD.current, '1.6.3');
  assert.equal(c.UPD.available, '');
});

test('the offer waits while a dialog, the tips or the guide are open, and comes once per version', async () => {
  let state = {current: '1.6.3', phase: 'idle', auto: true, update: RELEASE};
  const c = help({}, () => state);
  const shown = [];
  c.updDialog = (up) => shown.push(up.version);
  c.MODALS.push({});
  await c.updPoll();
  assert.deepEqual(shown, []);
  assert.deepEqual(c.timers.map((x) => x.ms), [5000]);
  assert.equal(await c.fire(), 5000);  // still open: asks again later
  assert.deepEqual(c.timers.map((x) => x.ms), [5000]);
  c.MODALS.pop();
  await c.fire();
  assert.deepEqual(shown, ['1.7.0']);
  await c.updPoll();  // the next look does not offer the same version again
  assert.deepEqual(shown, ['1.7.0']);
  await c.updCheck();  // asked for: offered again
  assert.deepEqual(shown, ['1.7.0', '1.7.0']);

  for (const [s, storage] of [[{...state, auto: false}, {}], [{...state, phase: 'installing'}, {}],
    [{...state, store: true}, {}], [state, {'bx.updHide': '1.7.0'}]]) {
    const d = help({storage}, () => s);
    let n = 0;
    d.updDialog = () => n++;
    await d.updPoll();
    assert.equal(n, 0, JSON.stringify(s) + JSON.stringify(storage));
    assert.equal(d.timers.length, 0);
  }
  state = {...state, update: {...RELEASE, version: '1.7.1'}};
  await c.updPoll();
  assert.deepEqual(shown, ['1.7.0', '1.7.0', '1.7.1']);
});

test('a download is followed every second until it is ready', async () => {
  const seq = [{phase: 'downloading', done: 0, total: 100}, {phase: 'downloading', done: 40, total: 100},
    {phase: 'ready', done: 100, total: 100}];
  const c = help({}, (path) => ({current: '1.6.3', auto: true, update: RELEASE,
    ...(path === '/api/update/download' ? seq[0] : seq.shift() && seq[0])}));
  await c.updDownload();
  assert.equal(c.UPD.phase, 'downloading');
  assert.equal(await c.fire(), 1000);
  assert.equal(c.updPct(c.UPD), 40);
  assert.equal(await c.fire(), 1000);
  assert.equal(c.UPD.phase, 'ready');
  assert.equal(c.timers.length, 0);
  assert.deepEqual(c.calls, [['/api/update/download', 'POST'], ['/api/update', 'GET'], ['/api/update', 'GET']]);
});

test('guide scenarios have their steps and every text in both languages', () => {
  const c = help();
  const want = {noon: 5, attach: 5, deadlines: 4, reply: 3, portcall: 4, sources: 4, outlook: 3};
  assert.deepEqual(Object.fromEntries(c.run('GUIDES').map((g) => [g.id, g.steps.length])), want);
  const keys = [];
  for (const g of c.run('GUIDES')) {
    keys.push('g.' + g.id);
    g.steps.forEach((s, i) => {
      keys.push('g.' + g.id + '.' + (i + 1));
      for (const [, a, b] of s.parts) for (const k of [a, b]) if (/^gm\./.test(k || '')) keys.push(k);
    });
  }
  for (const steps of Object.values(c.run('TOURS'))) for (const [, k] of steps) keys.push(k);
  for (const k of keys) {
    assert.ok(c.I18N.en[k] !== undefined && c.I18N.ru[k] !== undefined, k);
  }
});
