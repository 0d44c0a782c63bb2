'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

// The mail views' script on a ship at UTC+0 whose clock stands at `now`.
function views(now, tz) {
  const c = load(['core.js', 'ui.js', 'mt.js', 'ai.js', 'v-mail.js']);
  c.STATE = {profile: {tz: tz || 0}, tokens: {VESSEL: 'MV TERN', SIGNATURE: 'Master\nMV TERN', PORT: ''}};
  c.setClock(now || '2026-05-08T12:00:00Z', true);
  return c;
}

test('deadline filters count by due time and state', () => {
  const c = views();
  const now = c.nowMs();
  const at = (ms) => new Date(now + ms).toISOString();
  const H = 3600000;
  const tasks = [
    {key: 'soon', state: 'open', due: at(23 * H)},
    {key: 'day', state: 'open', due: at(24 * H)},
    {key: 'late', state: 'open', due: at(-60000)},
    {key: 'done', state: 'done', due: at(-5 * H)},
    {key: 'nodue', state: 'open'},
    {key: 'sn', state: 'snoozed', due: at(H)},
  ];
  assert.deepEqual({...c.dlCounts(tasks, now)}, {open: 4, overdue: 1, soon: 1, done: 1, snoozed: 1, all: 6});
  const keys = (f) => [...c.dlShown(tasks, f, now)].map((x) => x.key);
  assert.deepEqual(keys('soon'), ['soon']);
  assert.deepEqual(keys('overdue'), ['late']);
  assert.deepEqual(keys('done'), ['done']);
  assert.deepEqual(keys('all').length, 6);
  assert.deepEqual({...c.dlBadge({overdue: 2, open: 5})}, {n: 2, bad: true});
  assert.deepEqual({...c.dlBadge({overdue: 0, open: 5})}, {n: 5, bad: false});
  assert.equal(c.dlBadge({overdue: 0, open: 0}), null);
  c.run("L = 'en'");
  assert.equal(c.t('dl.overdueBy', c.fmtDur(1)), 'overdue by 1 min');
});

test('snooze until tomorrow 08:00 ship time', () => {
  for (const [utc, tz, hours] of [
    ['2026-05-08T23:30:00Z', 0, 8.5],
    ['2026-05-09T00:30:00Z', 0, 31.5],
    ['2026-05-08T19:30:00Z', 240, 8.5],  // 23:30 at UTC+4
    ['2026-05-08T20:30:00Z', 240, 31.5],  // 00:30 at UTC+4, the next calendar day
  ]) {
    const c = views(utc, tz);
    assert.equal(c.snoozeTomorrow(c.nowMs(), tz), hours, utc + ' ' + tz);
  }
});

test('greeting names and reply subjects', () => {
  const c = views();
  for (const [task, name] of [
    [{greet: 'Captain Smith', senderName: 'X Y'}, 'Captain Smith'],
    [{senderName: '"John Brown"'}, 'John'],
    [{senderName: '«Анна Петрова-Сидорова»'}, 'Sirs'],
    [{senderName: 'Анна Петрова'}, 'Анна'],
    [{senderName: 'OCEAN AGENCY LTD'}, 'Sirs'],
    [{senderName: 'Ops'}, 'Sirs'],
    [{senderName: 'Mary Ann Lee Jones'}, 'Sirs'],
    [{senderName: ''}, 'Sirs'],
  ]) assert.equal(c.greetName(task), name, task.senderName);
  for (const [subj, re] of [
    ['ETA', 'RE: ETA'], ['Re: ETA', 'RE: ETA'], [' FWD :  ETA', 'RE: ETA'], ['Fw: RE: ETA', 'RE: RE: ETA'],
  ]) assert.equal(c.reSubject(subj), re, subj);
});

test('placeholders: filled from the ship, left ones listed once, one signature', () => {
  const c = views();
  const ctx = c.tplCtx('Anna');
  const text = c.fillTpl('Dear {NAME},\nETA {PORT} {PORT} for {VESSEL}.\n{SIGNATURE}', ctx);
  assert.equal(text, 'Dear Anna,\nETA {PORT} {PORT} for MV TERN.\nMaster\nMV TERN');
  assert.deepEqual([...c.tplLeft(text)], ['{PORT}']);
  assert.equal(c.withSig('Thanks  \n\n'), 'Thanks\n{SIGNATURE}');
  assert.equal(c.withSig('Thanks\n{SIGNATURE}\n'), 'Thanks\n{SIGNATURE}\n');
});

test('template titles, list lines and data file marks', () => {
  const c = views();
  assert.equal(c.tplAutoTitle('  Dear {NAME},\n\nWell received.'), 'Dear {NAME},');
  assert.equal(c.tplAutoTitle('x'.repeat(80)), 'x'.repeat(60));
  assert.equal(c.tplFirstLine('Dear {NAME},\n\n  Well received.  \nBest'), 'Well received.');
  assert.equal(c.tplFirstLine('good day,\nNoted.'), 'Noted.');
  c.run("L = 'ru'");
  assert.equal(c.tplTitle({titleRu: '', titleEn: 'Noted'}), 'Noted');
  assert.equal(c.tplTitle({}), '—');
  const GB = 1073741824;
  assert.equal(c.storeMark(9 * GB), '');
  assert.equal(c.storeMark(12 * GB), 'warn');
  assert.equal(c.storeMark(45 * GB), 'bad');
});
