'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

function screens(profile) {
  const c = load(['core.js', 'ui.js', 'v-today.js', 'v-settings.js', 'v-hello.js']);
  c.STATE = {profile: Object.assign({tz: 360}, profile || {})};
  c.setClock('2026-03-10T12:00:00Z', true);
  return c;
}
const plain = (v) => JSON.parse(JSON.stringify(v));

test('IMO check digit: weights 7 to 2, letters and blanks dropped first', () => {
  const c = screens();
  for (const [imo, want] of [['1234567', 'ok'], ['1234568', 'digit'], ['123456', 'len'], ['12345678', 'len'],
    ['IMO 123 4567', 'ok'], ['9472153', 'ok'], ['9472154', 'digit'], ['', ''], ['IMO', '']]) {
    assert.equal(c.imoCheck(imo), want, imo);
  }
});

test('zone choices always hold the stored zone, once', () => {
  const c = screens();
  const zones = (list, cur) => c.zoneOptions(list, cur).map(([v]) => Number(v));
  assert.equal(zones(c.TZ_OPTS, 360).length, 56);
  assert.equal(zones(c.TZ_OPTS, 345).length, 56);
  const odd = zones(c.TZ_OPTS, 375);
  assert.equal(odd.length, 57);
  assert.deepEqual(plain(odd.slice(odd.indexOf(375) - 1, odd.indexOf(375) + 2)), [360, 375, 390]);
  assert.equal(zones(c.tzChoices(), -570).length, c.tzChoices().length);
  assert.equal(zones(c.TZ_OPTS, 900).length, 56);  // out of range: not offered
  assert.equal(c.zoneOptions([330], 330)[0][1], 'UTC+5:30 — 17:30');
});

test('the wizard fills only the empty members of a profile not yet set up', () => {
  const c = screens();
  const det = {vessel: 'Northern Tern', prefix: 'MT', imo: '9472153', callSign: 'V7NT4', master: 'Pavel Grinev',
    self: 'master@tern.example', groups: [{kind: 'company', emails: ['ops@Halvard.example', 'hseq@halvard.example']},
      {kind: 'agent', port: 'Singapore', emails: ['sin@agent.example']},
      {kind: 'charterer', emails: ['chr@corvina.example']}]};
  const p = plain(c.wizardFill({vessel: '', prefix: 'MV', imo: '', master: 'Anna Berg', groups: [], setupDone: false}, det));
  assert.equal(p.vessel, 'Northern Tern');
  assert.equal(p.prefix, 'MT');
  assert.equal(p.imo, '9472153');
  assert.equal(p.master, 'Anna Berg');  // typed before: kept
  assert.equal(p.groups.length, 3);
  assert.deepEqual(p.prioritySenders, ['halvard.example', 'corvina.example']);
  assert.equal(p.account, 'master@tern.example');
  const done = {vessel: '', imo: '', setupDone: true};
  assert.deepEqual(plain(c.wizardFill(done, det)), {vessel: '', imo: '', setupDone: true});
  assert.deepEqual(Array.from(c.groupAddrs('Agent <a@x.example>; b@y.example, no-at-sign')), ['a@x.example', 'b@y.example']);
  assert.equal(c.groupAddrs('nothing here').length, 0);
});

test('the signature preview', () => {
  const c = screens();
  assert.equal(c.sigPreview({master: 'Anna Berg', prefix: 'MV', vessel: 'Sea Lark'}, ''),
    'Kindly acknowledge receipt.\n\nBest regards,\nCapt. Anna Berg\nMaster, MV SEA LARK');
  assert.equal(c.sigPreview({}, ' Chief Mate\nMV X '), 'Kindly acknowledge receipt.\n\nBest regards,\nChief Mate\nMV X');
  assert.match(c.sigPreview({prefix: '', vessel: 'sea'}, ''), /Capt\. …\nMaster, SEA$/);
});

test('connection-check lines: status padded to four, step codes and error codes', () => {
  const c = screens();
  assert.equal(c.diagLine('connect', {status: 'ok', code: 'd.connected', args: ['16.0', 'Outlook 2016'], ms: 640}),
    '[OK  ] Connection: Version 16.0 (Outlook 2016)  (640 ms)');
  assert.equal(c.diagLine('inbox', {status: 'fail', detail: 'Brinmar is not responding. It may have been closed.', ms: 0}),
    '[FAIL] Inbox: Brinmar is not responding. It may have been closed.');
  assert.equal(c.diagText({code: 'e.com_gone', args: ['gone', '0x800706BA']}),
    'Lost connection to Outlook (was it closed?). Try again — it will reconnect. (0x800706BA)');
  assert.equal(c.diagLine('x', {status: 'skip', code: 'd.unknown'}), '[SKIP] dgs.x: Skipped');
});

test('greeting rows: labels in the interface language, the rank by name, the pilot box', () => {
  const c = screens();
  c.addI18n({'role.ce': ['Старший механик', 'Chief Engineer']});
  assert.deepEqual(Array.from(c.helloRows({name: ' Anna ', rank: 'ce', email: 'a@b.example', pilot: true})),
    ['Name: Anna', 'Rank: Chief Engineer', 'Pilot: YES']);
  assert.deepEqual(Array.from(c.helloRows({rank: 'other'})), ['Rank: other']);
  assert.deepEqual(Array.from(c.helloRows({email: 'only@mail.example'})), []);
});
