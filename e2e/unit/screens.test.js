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

test('AI card: what "Save settings" posts for each provider', () => {
  const c = screens();
  const ai = {proxy: '', budgetUSD: 10};
  const e = (o) => Object.assign({enabled: true, provider: 'anthropic', key: '', proxy: '', model: 'claude-haiku-5-5',
    gModel: 'gemini-3.8-flash', budget: '10', images: false}, o);
  for (const [name, edit, state, want] of [
    ['built-in: no key, model, budget or images', e({provider: 'brinmar', key: 'sk-x', budget: '5'}), ai,
      {enabled: true, provider: 'brinmar'}],
    ['own key: budget with a comma, the typed key trimmed', e({key: ' sk-123 ', budget: '12,5', images: true}), ai,
      {enabled: true, provider: 'anthropic', budgetUSD: 12.5, model: 'claude-haiku-5-5', key: 'sk-123', images: true}],
    ['gemini: its own model and key members', e({provider: 'gemini', key: 'g-1'}), ai,
      {enabled: true, provider: 'gemini', budgetUSD: 10, gModel: 'gemini-3.8-flash', gKey: 'g-1', images: false}],
    ['no key typed: the stored key stays', e({key: '   '}), ai,
      {enabled: true, provider: 'anthropic', budgetUSD: 10, model: 'claude-haiku-5-5', images: false}],
    ['an emptied budget keeps the stored one', e({budget: ''}), {budgetUSD: 7},
      {enabled: true, provider: 'anthropic', budgetUSD: 7, model: 'claude-haiku-5-5', images: false}],
    ['a cleared proxy is sent as empty', e({provider: 'brinmar', enabled: false}), {proxy: 'http://p:3128'},
      {enabled: false, provider: 'brinmar', proxy: ''}],
    ['a new proxy is sent', e({provider: 'brinmar', proxy: 'http://p:8080'}), {},
      {enabled: true, provider: 'brinmar', proxy: 'http://p:8080'}],
  ]) {
    assert.deepEqual(plain(c.aiBody(edit, state)), want, name);
  }
  for (const [v, ok] of [['', true], ['10', true], ['2,5', true], ['0', true], ['-1', false], ['1.2.3', false], ['ten', false]]) {
    assert.equal(c.aiBudgetOk(v), ok, v);
  }
});

test('AI card: usage, relay state and test time as the user reads them', () => {
  const c = screens();
  const u = {calls: 1234, usd: 3.456, bytes: 2.5 * 1048576, inTok: 9};
  assert.equal(c.aiUsageText(u, true), 'This month: 1,234 requests, $3.46, traffic 2.5 MB');
  assert.equal(c.aiUsageText(u, false), 'This month: 1,234 requests, traffic 2.5 MB');
  assert.equal(c.aiUsageText(undefined, true), 'This month: 0 requests, $0.00, traffic 0 B');
  for (const [srv, want] of [
    [{ok: true, left: 37, perShip: 50}, 'The Brinmar AI server is reachable · requests left today: 37 of 50'],
    [{ok: false, err: 'ai_net'}, 'No network — the Brinmar AI server cannot be reached'],
    [{ok: false, err: 'ai_server'}, 'The Brinmar AI server is not reachable'],
    [null, ''],
  ]) {
    assert.equal(c.aiServerText(srv), want);
  }
  assert.deepEqual([0, 850, 1234, 'x'].map((ms) => c.msText(ms)), ['0 ms', '850 ms', '1.2 s', '0 ms']);
  assert.equal(c.aiModelName({id: 'g', name: 'Gemini 3.8 Flash', free: true}), 'Gemini 3.8 Flash · free');
  assert.equal(c.aiModelName({id: 'h', name: 'Claude Haiku 5.5', in: 0.1, out: 0.5}),
    'Claude Haiku 5.5 · $0.10 / $0.50 per million tokens');
});

test('translation packs: download size of the chosen directions, pairs to export, language names', () => {
  const c = screens();
  const zh = {code: 'zh-Hans', toEn: 30 << 20, fromEn: 20 << 20};
  for (const [dirs, want] of [[{toEn: true, fromEn: true}, 50 << 20], [{toEn: true}, 30 << 20], [{}, 0]]) {
    assert.equal(c.mtDirsSize(zh, dirs), want);
  }
  assert.equal(c.mtDirsSize({code: 'tl', toEn: 10}, {toEn: true, fromEn: true}), 10);  // a direction it lacks
  const packs = [{pair: 'ru_en', builtin: true}, {pair: 'zh-Hans_en'}, {pair: 'en_zh-Hans'}];
  assert.deepEqual(plain(c.mtExportPairs(packs, [])), ['zh-Hans_en', 'en_zh-Hans']);
  assert.deepEqual(plain(c.mtExportPairs(packs, ['en_zh-Hans'])), ['en_zh-Hans']);
  assert.deepEqual(plain(c.mtExportPairs(packs, ['ru_en'])), ['zh-Hans_en', 'en_zh-Hans']);  // built-in: not exported
  assert.equal(c.mtLangName('zh-Hans'), 'Simplified Chinese');
  assert.equal(c.mtLangName('de'), 'German');
  assert.equal(c.mtLangName('not a tag!'), 'not a tag!');
});
