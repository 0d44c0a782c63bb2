'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

function page() {
  const c = load(['core.js', 'ui.js', 'ai.js', 'v-today.js', 'safety.js', 'v-lsa.js', 'v-drills.js']);
  c.setLang('en');
  return c;
}

test('people by family name, and a crew id that is not on the list', () => {
  const c = page();
  const cases = [
    [{family: 'Petrov', given: 'Ivan', name: 'Ivan Petrov'}, 'Petrov Ivan'],
    [{family: '', given: '', name: 'Anna Maria Kowalska'}, 'Kowalska Anna Maria'],
    ['  Jose Luis  Garcia ', 'Garcia Jose Luis'],
    ['Madonna', 'Madonna'],
    ['', ''],
    [null, ''],
  ];
  for (const [p, want] of cases) assert.equal(c.sfFamily(p), want, JSON.stringify(p));
  assert.deepEqual(Array.from(c.sfSplit('Ivan Petrov')), ['Petrov', 'Ivan']);
  const crew = [{id: 'crew-01', family: 'Petrov', given: 'Ivan'}];
  assert.equal(c.sfPerson(crew, 'crew-01'), 'Petrov Ivan');
  assert.equal(c.sfPerson(crew, 'crew-77'), 'crew-77');
});

test('drill kinds: the interface\'s own name of a built-in key, else the given name, else the key', () => {
  const c = page();
  const cases = [
    ['fire', 'Whatever', 'Fire drill', 'Пожарная тревога'],
    ['security', '', 'Security drill (ISPS)', 'Учение по охране судна (ОСПС)'],
    ['c1234abcd', 'Gas leak drill', 'Gas leak drill', 'Gas leak drill'],
    ['c1234abcd', '  ', 'c1234abcd', 'c1234abcd'],
    ['constructor', undefined, 'constructor', 'constructor'],
  ];
  for (const [key, name, en, ru] of cases) {
    c.setLang('en');
    assert.equal(c.drillTypeName(key, name), en, key);
    c.setLang('ru');
    assert.equal(c.drillTypeName(key, name), ru, key);
  }
  c.setLang('ru');
  assert.equal(c.drillKindName({key: 'fire', name: 'Fire drill'}), 'Пожарная тревога');
  c.setLang('en');
  assert.equal(c.drillKindName({key: 'fire', name: 'Fire drill (monthly)'}), 'Fire drill (monthly)');
});

test('weekdays at noon UTC, relative days and the month back clamped to the shorter month', () => {
  const c = page();
  assert.equal(c.sfWeekday('2025-03-20'), 'Thu');
  assert.equal(c.sfDateLong('2025-03-20'), 'Thu, 20 Mar 2025');
  assert.equal(c.sfWeekday('2025-3-20'), '');
  c.setLang('ru');
  assert.equal(c.sfWeekday('2025-03-23'), 'вс');
  c.setLang('en');
  for (const [d, want] of [[-3, 'overdue 3 d'], [0, 'today'], [1, 'in 24 h'], [2, 'in 2 d']]) {
    assert.equal(c.sfRel(d), want, String(d));
  }
  const back = [
    ['2025-03-31', 1, '2025-02-28'],
    ['2024-03-31', 1, '2024-02-29'],
    ['2025-03-15', 1, '2025-02-15'],
    ['2025-01-31', 1, '2024-12-31'],
    ['2025-05-31', 3, '2025-02-28'],
    ['2025-03-31', 14, '2024-01-31'],
    ['x', 1, ''],
  ];
  for (const [d, n, want] of back) assert.equal(c.sfMonthsBack(d, n), want, d + ' - ' + n);
});

test('menu section before the tools, and counters from the Today reply', () => {
  const c = page();
  const nav = Array.from(c.NAV);
  assert.deepEqual(nav.slice(nav.indexOf('s:safety'), nav.indexOf('s:safety') + 5),
    ['s:safety', 'rest', 'lsa', 'drills', 's:tools']);
  assert.equal(c.t('nav.s:safety'), 'Crew and safety');
  assert.equal(c.t('nav.lsa'), 'LSA / FFE');
  const cnt = (sf) => {
    c.safetyTodayHTML({safety: sf});
    return ['cntRest', 'cntLsa', 'cntDrills'].map((k) => (c.NAVCNT[k] ? c.NAVCNT[k].n + (c.NAVCNT[k].bad ? '!' : '') : '-'));
  };
  const cases = [
    [{restNC: 2, restMissing: ['A', 'B', 'C'], lsaOverdue: 3, lsaDue: 4, drillOver: ['fire', 'mob'], rule25: true},
      ['2!', '3!', '2!']],
    [{restNC: 0, restMissing: ['A', 'B'], lsaOverdue: 0, lsaDue: 4, drillOver: [], rule25: true}, ['2', '4', '1!']],
    [{restNC: 0, restMissing: [], lsaOverdue: 0, lsaDue: 0, drillOver: [], rule25: false}, ['-', '-', '-']],
    [{}, ['-', '-', '-']],
  ];
  for (const [sf, want] of cases) assert.deepEqual(cnt(sf), want, JSON.stringify(sf));
});

test('the rest-range and name error texts', () => {
  const c = page();
  assert.equal(c.errText({code: 'rest_range', detail: '25:00-26:00'}),
    'Could not read “25:00-26:00” — write e.g. 04:00-08:00, 16:00-20:00');
  assert.equal(c.errText({code: 'lsa_name', detail: ''}), 'Enter the name');
});

test('LSA strip counts tasks and items not in service; "need attention" keeps items by their level', () => {
  const c = page();
  const items = [
    {id: 'a', cat: 'lsa', status: 'ok', level: 'overdue', tasks: [{level: 'overdue'}, {level: 'overdue'}, {level: 'due'}]},
    {id: 'b', cat: 'ffe', status: 'ashore', level: 'ashore', tasks: [{level: 'ok'}]},
    {id: 'c', cat: 'lsa', status: 'defect', level: 'defect', tasks: [{level: 'ok'}]},
    {id: 'd', cat: 'med', status: 'ok', level: 'nodate', tasks: [{level: 'nodate'}]},
    {id: 'e', cat: 'med', status: 'ok', level: 'due', tasks: [{level: 'due'}]},
  ];
  assert.deepEqual({...c.lsCounts(items)}, {over: 2, due: 2, bad: 2});
  const ids = (cat, att) => c.lsShown(items, cat, att).map((x) => x.id).join('');
  assert.equal(ids('all', false), 'abcde');
  assert.equal(ids('all', true), 'abce');
  assert.equal(ids('med', true), 'e');
  assert.equal(ids('lsa', false), 'ac');
  const rel = [[-1, 'overdue 24 h'], [0, 'today'], [1, 'in 24 h'], [2, 'in 2 d']];
  for (const [d, want] of rel) assert.equal(c.lsRel(d), want);
  assert.equal(c.lsDays({level: 'nodate', days: 0}), 'no date');
});

test('Today\'s drill card names the kinds in the interface language', () => {
  const c = page();
  c.STATE = {profile: {tz: 360, vessel: 'Northern Tern'}};
  c.setClock('2026-03-10T12:00:00Z', true);
  const d = {now: '2026-03-10T12:00:00Z', setupDone: true, digest: {soon: 0}, tasks: [], reminders: [],
    safety: {drillOver: ['fire', 'c0000abcd']}, srcDue: []};
  const card = (lang) => {
    c.setLang(lang);
    return c.todayCards(d, {role: 'master'}).find((x) => x.kind === 'drill').reason;
  };
  assert.equal(card('en'), 'Fire drill, c0000abcd');
  assert.equal(card('ru'), 'Пожарная тревога, c0000abcd');
});
