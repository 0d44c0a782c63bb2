'use strict';
// The month editor's pure parts: the work-text reader and writer on the server's case table,
// the clock layout and day counts, the draft, undo cap, painting spans, suggestions, the clock
// dialog's times, the rule presets and the import's column pairs.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {load} = require('./load.js');

const CASES = JSON.parse(fs.readFileSync(path.join(__dirname, '..', '..', 'tests', 'rest_work_cases.json'), 'utf8'));
const WEB = path.join(__dirname, '..', '..', 'brinmar-mail', 'web');
// The screen's scripts in the page's order.
const REST = Array.from(fs.readFileSync(path.join(WEB, 'index.html'), 'utf8').matchAll(/<script src="(v-rest[-\w]*\.js)">/g),
  (m) => m[1]);

function page() {
  const c = load(['core.js', 'ui.js', 'ai.js', 'v-today.js', 'safety.js', ...REST]);
  c.setLang('en');
  return c;
}

function cellsOf(runs) {
  const c = '0'.repeat(48).split('');
  for (const [a, b, ch] of runs) for (let i = a; i < b; i++) c[i] = ch;
  return c.join('');
}

test('work texts are read by the server\'s case table and written back readable', () => {
  const c = page();
  assert.ok(CASES.read.length > 30);
  for (const k of CASES.read) {
    const got = c.rsParseWork(k.in);
    if (k.err !== undefined) assert.deepEqual({...got}, {err: k.err}, k.in);
    else assert.deepEqual({...got}, {c: cellsOf(k.runs)}, k.in);
  }
  for (const k of CASES.write) {
    assert.equal(c.rsWorkText(cellsOf(k.runs)), k.text);
    assert.equal(c.rsParseWork(k.text).c, cellsOf(k.runs), k.text);
  }
});

test('clock changes skip and repeat half hours, and days count x like the month tab', () => {
  const c = page();
  const adv = c.rsLayout([{min: 60, at: 4}]);
  assert.deepEqual([...adv.skip], [4, 5]);
  const ret = c.rsLayout([{min: -60, at: 4}]);
  assert.deepEqual([...ret.rep], [2, 3]);
  const day = cellsOf([[0, 8, 'w']]);
  // Half hours. An advanced hour inside the watch: a 23-hour day with one hour less work.
  assert.deepEqual({...c.rsCounts({c: day}, adv)}, {work: 6, len: 46});
  // A retarded hour: the repeated slots' work from x, a short x going on with their own cells.
  const cases = [['00', 8], ['', 10], ['0', 9], ['000', 8], ['11', 10]];
  for (const [x, work] of cases) assert.deepEqual({...c.rsCounts({c: day, x}, ret)}, {work, len: 50}, x);
});

test('the draft holds only days that differ from the stored ones; undo keeps 200 steps', () => {
  const c = page();
  const stored = {c: cellsOf([[16, 24, 's']]), x: '', n: ''};
  const draft = {};
  c.rsDraftSet(draft, stored, '2025-03-10', {c: cellsOf([[16, 26, 's']])});
  assert.deepEqual(Object.keys(draft), ['2025-03-10']);
  c.rsDraftSet(draft, stored, '2025-03-10', {c: stored.c});
  assert.deepEqual(Object.keys(draft), []);
  c.rsDraftSet(draft, stored, '2025-03-10', null);
  assert.equal(draft['2025-03-10'], null);
  c.rsDraftSet(draft, null, '2025-03-11', null);
  assert.ok(!Object.hasOwn(draft, '2025-03-11'));
  const stack = [];
  for (let i = 0; i < 201; i++) c.rsPushUndo(stack, i);
  assert.equal(stack.length, 200);
  assert.equal(stack[0], 1);
});

test('painting: rectangles keep skipped cells, Shift ranges run across midnight', () => {
  const c = page();
  const skip = new Set([4, 5]);
  assert.equal(c.rsFillCells(null, 2, 7, 'n', skip), '00nn00nn' + '0'.repeat(40));
  const plain = (v) => JSON.parse(JSON.stringify(v));
  assert.deepEqual(plain(c.rsSpan(10, 44, 9, 4)), [[9, 4, 47], [10, 0, 44]]);
  assert.deepEqual(plain(c.rsSpan(3, 5, 3, 2)), [[3, 2, 5]]);
});

test('suggestions: a drill overwrites work with DR, port work fills rest only', () => {
  const c = page();
  const day = cellsOf([[20, 24, 'w']]);
  const drill = {src: 'drill', a: 22, b: 26, code: '2'};
  const port = {src: 'sof', a: 22, b: 26, code: 'n'};
  assert.equal(c.rsAcceptCells(drill, day), cellsOf([[20, 22, 'w'], [22, 26, '2']]));
  assert.equal(c.rsAcceptCells(port, day), cellsOf([[20, 24, 'w'], [24, 26, 'n']]));
  assert.equal(c.rsWouldChange(drill, cellsOf([[22, 26, '2']])), false);
  assert.equal(c.rsWouldChange(port, cellsOf([[22, 26, 'w']])), false);
  assert.equal(c.rsWouldChange(port, day), true);
});

test('the clock dialog reads times to the nearest slot and refuses unreadable ones', () => {
  const c = page();
  const cases = [['02:00', 4], ['02:20', 5], ['2', 4], ['0230', 5], ['23:45', 48], ['', null], ['2:5', null],
    ['24:00', null], ['ab', null], ['12:60', null]];
  for (const [s, want] of cases) assert.equal(c.rsClockSlot(s), want, s);
});

test('rule presets, the rules dialog\'s fields and the import\'s column pairs', () => {
  const c = page();
  const cur = {preset: 'std', min24: 10, min7: 77, min7norm: 77, maxPeriods: 2, minOther: 0, set: 'stcw',
    excuseDrills: false, excuseEmerg: true, shadeWork: true, basis: 'Flag circular'};
  const presets = {std: {min24: 10, min7: 77, maxPeriods: 2}, exc: {preset: 'exc', min24: 10, min7: 70, maxPeriods: 3}};
  assert.equal(c.rsRuleChoice(cur), 'stcw');
  assert.equal(c.rsRuleChoice({preset: 'std', set: 'mlc'}), 'mlc');
  assert.equal(c.rsRuleChoice({preset: 'exc', set: 'mlc'}), 'exc');
  const exc = c.rsRulesFor('exc', cur, presets);
  assert.deepEqual([exc.preset, exc.min7, exc.maxPeriods, exc.set, exc.excuseDrills, exc.shadeWork, exc.basis],
    ['exc', 70, 3, 'stcw', false, true, 'Flag circular']);
  assert.equal(c.rsRulesFor('mlc', cur, presets).set, 'mlc');
  const typed = c.rsRulesRead(cur, 'custom', {maxPeriods: '2,6', min24: '9,5', minOther: ' ', basis: '  B  '});
  assert.deepEqual([typed.maxPeriods, typed.min24, typed.minOther, typed.basis, typed.preset], [3, 9.5, 0, 'B', 'custom']);
  assert.equal(c.rsExcShown('exc', cur), true);
  assert.equal(c.rsExcShown('std', cur), false);
  assert.equal(c.rsExcShown('std', {...cur, maxPeriods: 3}), true);
  assert.equal(c.rsExcShown('std', {...cur, min7: 70}), true);
  assert.deepEqual(JSON.parse(JSON.stringify(c.rsPairs('3-4; 5-6'))), [[2, 3], [4, 5]]);
  assert.equal(c.rsPairs('3-x'), null);
});

test('issue and fix texts fill their numbers', () => {
  const c = page();
  assert.equal(c.rsIssueText({rule: 'r24', val: 6, lim: 10}, {maxPeriods: 2}), 'Rest 6 h in 24 h — less than 10 h');
  assert.equal(c.rsIssueText({rule: 'split', val: 8.5, lim: 10, exc: 'drill'}, {maxPeriods: 2}),
    'Rest split into more than 2 periods: the 2 longest give 8.5 of 10 h — exception: drill/muster (STCW A-VIII/1.4, ' +
    'MLC A2.3.7) — give compensatory rest');
  assert.equal(c.rsFixText({kind: 'shift', a: 0, b: 8, to: 2, n: 8}), 'shift work 00:00–04:00 to 01:00–05:00');
  assert.equal(c.rsFixText({kind: 'trim', a: 0, b: 36, to: 12, n: 24}), 'end work 00:00–18:00 at 06:00 (−12 h)');
});

test('checks: only the reply to the latest one is taken, and one without fixes keeps the fixes', async () => {
  const c = page();
  const calls = [];
  c.run(`var TABCNT = {};
    $ = (id) => (id === 'v-rest' ? {} : null);
    api = (path, opts) => new Promise((resolve) => globalThis.rsCalls.push({body: opts.body, resolve}));`);
  c.rsCalls = calls;
  c.run(`RS = rsFresh(); RS.m = {dates: ['2025-03-01'], check: {}, rules: {}};
    RS.chk = {status: {}, fixes: {'2025-03-01': {kind: 'trim'}}};`);
  const first = c.run('rsCheck()'), second = c.run('rsCheck()');
  assert.equal(calls.length, 2);
  assert.equal(calls[0].body.fix, false);
  calls[1].resolve({status: {'2025-03-01': 'ok'}});
  await second;
  calls[0].resolve({status: {'2025-03-01': 'nc'}});
  await first;
  assert.equal(c.run('RS.chk.status["2025-03-01"]'), 'ok');
  assert.equal(c.run('RS.chk.fixes["2025-03-01"].kind'), 'trim');
  // A check with fixes follows one without.
  assert.equal(c.run('RS.chkFix'), true);
  c.run('clearTimeout(RS.chkT)');
});

test('the screen\'s texts take no key another page script, or another of its own, defines', () => {
  const keys = (file) => Array.from(fs.readFileSync(path.join(WEB, file), 'utf8').matchAll(/^ {2}'([^']+)': \[/gm),
    (m) => m[1]);
  assert.ok(REST.includes('v-rest.js'));
  const own = new Map();
  for (const f of REST) {
    for (const k of keys(f)) {
      assert.ok(!own.has(k), `${k}: ${own.get(k)} and ${f}`);
      own.set(k, f);
    }
  }
  assert.ok(own.size > 200);
  for (const f of fs.readdirSync(WEB).filter((x) => x.endsWith('.js') && !REST.includes(x))) {
    const both = keys(f).filter((k) => own.has(k));
    assert.deepEqual(both, [], f);
  }
});
