'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

function page() {
  const c = load(['core.js', 'ui.js', 'mt.js', 'ai.js', 'v-reports.js']);
  c.STATE = {profile: {tz: 360}};
  return c;
}

test('field labels: the kind\'s own text, else the plain one', () => {
  const c = page();
  for (const [key, kind, en, ru] of [
    ['date', 'anchor', 'Report date', 'Дата отчёта'],
    ['time', 'anchor', 'Time (ship)', 'Время (судовое)'],
    ['anchDate', 'anchor', 'Anchored / drifting since — date', 'На якоре / в дрейфе с — дата'],
    ['anchDate', 'arrival', 'Anchored — date', 'На якоре — дата'],
    ['etaDate', 'eta', 'ETA date (port time)', 'ETA — дата (время порта)'],
    ['etaTime', 'eta', 'ETA time', 'ETA — время'],
    ['tz', 'eta', 'Port time', 'Время порта'],
    ['tz', 'noon', 'Time zone', 'Часовой пояс'],
    ['place', 'eta', 'Where (pilot station, anchorage)', 'Куда (лоцманская станция, рейд)'],
    ['place', 'nor', 'Place (anchorage, berth)', 'Место (рейд, причал)'],
    ['date', 'bunker', 'Completed — date', 'Окончание — дата'],
    ['pobTime', 'arrival', 'time', 'время'],
  ]) {
    c.run("L = 'en'");
    assert.equal(c.rfLabel(key, kind), en, key + '/' + kind);
    c.run("L = 'ru'");
    assert.equal(c.rfLabel(key, kind), ru, key + '/' + kind);
  }
});

test('option texts: notice hours in the language, grades in capitals, no FW among bunkers', () => {
  const c = page();
  c.run("L = 'en'");
  assert.equal(c.rfSegLabel('hours', '72'), '72 h');
  c.run("L = 'ru'");
  assert.equal(c.rfSegLabel('hours', '72'), '72 ч');
  assert.equal(c.rfSegLabel('op', 'load'), 'Погрузка');
  const grade = c.run("RF_SCHEMA.bunker[0][1].find((f) => f.k === 'grade').opts");
  assert.deepEqual(Array.from(grade, (g) => c.rfSegLabel('grade', g)), ['HFO', 'VLSFO', 'MGO', 'LO']);
  assert.deepEqual(Array.from(c.rfGrades({})), ['hfo', 'vlsfo', 'mgo', 'lo', 'fw']);
  assert.deepEqual(Array.from(c.rfGrades({cons_lng: '1'})), ['hfo', 'vlsfo', 'mgo', 'lng', 'lo', 'fw']);
  assert.deepEqual(Array.from(c.rfGrades({}, {lng: true})), ['hfo', 'vlsfo', 'mgo', 'lng', 'lo', 'fw']);
});
