'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

// The form parts on a ship at UTC+6 whose clock stands at `now`.
function ui(now, profile) {
  const c = load(['core.js', 'ui.js']);
  c.STATE = {profile: Object.assign({tz: 360}, profile || {})};
  c.setClock(now || '2026-06-10T08:00:00Z', true);
  return c;
}

test('typed dates: the accepted forms, the calendar and the shown form', () => {
  const c = ui();
  for (const typed of ['5 ноя', '05.11', '5/11/26', '051126', '2026-11-05', '5 Nov. 2026', '05-11-2026',
    '5 ноября', '  5 NOV  ', '05112026']) {
    assert.equal(c.parseDateIn(typed), '2026-11-05', typed);
  }
  for (const typed of ['31.02', '29.02.2026', '5 xyz', '2026-13-01', '1.2.3.4', '12345', 'tomorrow']) {
    assert.equal(c.parseDateIn(typed), undefined, typed);
  }
  assert.equal(c.parseDateIn(''), '');
  assert.equal(c.parseDateIn('  '), '');
  assert.equal(c.parseDateIn('29.02.2028'), '2028-02-29');
  assert.equal(c.parseDateIn('1 мая'), '2026-05-01');
  assert.equal(c.parseDateIn('1 май 27'), '2027-05-01');
  assert.equal(c.fmtDateIn('2026-11-05'), '05 Nov 2026');
  assert.equal(c.fmtDateIn('next week'), 'next week');
  c.run("L = 'ru'");
  assert.equal(c.fmtDateIn('2026-11-05'), '05 ноя 2026');
});

test('"today" and arrows on an empty date use the ship\'s date, not the UTC one', () => {
  const c = ui('2026-11-05T20:00:00Z');  // 02:00 on 6 November on board
  assert.equal(c.parseDateIn('today'), '2026-11-06');
  assert.equal(c.parseDateIn('Сегодня'), '2026-11-06');
  assert.equal(c.dateStep('', 1), '2026-11-07');
  assert.equal(c.dateStep('garbage', -1), '2026-11-05');
  assert.equal(c.dateStep('31.12.2026', 1), '2027-01-01');
  assert.equal(c.parseDateIn('5.11'), '2026-11-05');  // no year: the ship's year
});

test('typed times and the arrow steps round midnight', () => {
  const c = ui();
  for (const [typed, want] of [['9.30', '09:30'], ['930', '09:30'], ['9h30', '09:30'], ['09:30', '09:30'],
    ['9,30', '09:30'], ['7', '07:00'], ['1230', '12:30'], ['0:05', '00:05'], ['', ''],
    ['24:00', undefined], ['12:61', undefined], ['9:3', undefined], ['12345', undefined], ['ab', undefined]]) {
    assert.equal(c.parseTimeIn(typed), want, typed);
  }
  assert.equal(c.timeStep('23:55', 10), '00:05');
  assert.equal(c.timeStep('23:55', 1), '23:56');
  assert.equal(c.timeStep('00:03', -10), '23:53');
  assert.equal(c.timeStep('', 10), '12:10');
  assert.equal(c.numStep('1,5', '0.1', 1), '1.6');
  assert.equal(c.numStep('abc', '', -1), '-1');
  assert.equal(c.numStep('2000 kbit', '50', 1), '2050');
});

test('field markup escapes what it shows', () => {
  const c = ui();
  const h = c.fieldHTML({id: 'f1', kind: 'text', label: '<b>x</b>', value: '"><img src=x>', hint: '&'});
  assert.ok(!h.includes('<img') && !h.includes('<b>x'), h);
  assert.match(h, /value="&quot;&gt;&lt;img src=x&gt;"/);
  assert.match(c.fieldHTML({id: 'd', kind: 'date', value: '2026-11-05'}), /value="05 Nov 2026" data-ymd="2026-11-05"/);
  assert.match(c.fieldHTML({id: 'd', kind: 'date'}), /placeholder="05 Nov 2026"/);
  assert.match(c.fieldHTML({id: 's', kind: 'select', value: 'b', opts: [['a', 'A'], ['b', 'B']]}),
    /<option value="b" selected>B<\/option>/);
});

test('link estimate with and without a tariff', () => {
  const c = ui('2026-06-10T08:00:00Z', {link: 'fbb', linkKbps: 400});
  assert.equal(c.estLine(90, 0), '≈ 1 min 30 s over FleetBroadband / Iridium Certus 0.4 Mbps');
  c.STATE.profile = {link: 'odd', linkKbps: 0, tariffPerMB: 5, currency: 'EUR'};
  assert.equal(c.estLine(5, 1.25), '≈ 5 s over Custom speed 2.0 Mbps · ≈ €1.25');
});

test('agents of another port: a contained port is no other port', () => {
  const c = ui('2026-06-10T08:00:00Z', {groups: [
    {id: 'g1', kind: 'agent', port: 'Santos', emails: ['ops@santos-agency.example']},
    {id: 'g2', kind: 'agent', port: 'Rotterdam', emails: ['rtm@agent.example']},
    {id: 'g3', kind: 'company', emails: ['office@owner.example']}]});
  assert.equal(c.otherAgent('g1', 'Rotterdam').port, 'Santos');
  assert.equal(c.otherAgent('OPS@santos-agency.example', 'Rotterdam').id, 'g1');
  assert.equal(c.otherAgent('g2', 'Rotterdam Europoort'), null);
  assert.equal(c.otherAgent('g2', 'rotterdam'), null);
  assert.equal(c.otherAgent('g3', 'Rotterdam'), null);
  assert.equal(c.otherAgent('g1', ''), null);
  assert.deepEqual(Array.from(c.addrsIn('a@x.com; B <b@y.org>, nothing here')), ['a@x.com', 'b@y.org']);
  assert.equal(c.addrsIn('no address').length, 0);
});
