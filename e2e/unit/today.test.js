'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

const NOW = '2026-03-10T12:00:00Z';  // 18:00 on board at UTC+6

function today() {
  const c = load(['core.js', 'ui.js', 'v-today.js']);
  c.STATE = {profile: {tz: 360, vessel: 'Northern Tern', prefix: 'MV', master: 'Pavel Grinev'}};
  c.setClock(NOW, true);
  return c;
}

const rem = (id, kind, level, extra) => Object.assign({id, kind, code: 'r.' + kind, args: [], due: NOW,
  action: '#/x', level}, extra || {});

// A reply with something for every position.
function reply(extra) {
  return Object.assign({now: NOW, setupDone: true, digest: {soon: 0}, tasks: [],
    reminders: [rem('noon:2026-03-10', 'noon', 'warn'), rem('eta:pc:72', 'eta', 'warn')],
    certs: {expired: 1, d30: 1, d90: 2}, crewWarn: 2,
    safety: {restOn: true, restNC: 1, restNCDate: '2026-03-09', restMissing: [], lsaOverdue: 1, drillOver: ['fire']},
    eng: {overdue: 1, due: 2, jobs: [], orbWeek: 9}, srcDue: [], portCall: null}, extra || {});
}

const keys = (cards) => Array.from(cards, (c) => c.key);

test('scores: level weight and boost, +100 for the user\'s position, else -150', () => {
  const c = today();
  const cards = c.todayCards(reply(), {role: 'master'});
  const by = (k) => cards.find((x) => x.key === k);
  assert.equal(by('noon:2026-03-10').score, 200 + 170 + 100);
  assert.equal(by('eta:pc:72').score, 200 + 50 + 100);
  assert.equal(by('certs:1:1:2').score, 300 + 20 + 100);
  assert.equal(by('hello:v1').score, 100 + 105 + 100);
  assert.equal(by('orb:9').score, 200 + 0 - 150);  // the chief engineer's card
  const sorted = Array.from(cards, (x) => x.score);
  assert.deepEqual(sorted, sorted.slice().sort((a, b) => b - a));
  // No position chosen: everything concerns the user, and the position card comes first.
  const all = c.todayCards(reply(), {role: ''});
  assert.ok(all.every((x) => x.mine));
  assert.equal(all[0].key, 'role');
  assert.equal(all[0].score, 100 + 400 + 100);
});

test('a chief engineer sees his cards first and the noon card only behind "Show more"', () => {
  const c = today();
  const cards = c.todayCards(reply(), {role: 'ce'});
  const {shown, more} = c.cardSplit(cards);
  assert.ok(shown.length <= 6);
  assert.ok(keys(shown).includes('orb:9'));
  assert.ok(keys(shown).some((k) => k.startsWith('pms:1:2:')));
  assert.ok(!keys(shown).includes('noon:2026-03-10'));
  assert.ok(keys(more).includes('noon:2026-03-10'));
  assert.equal(shown.length + more.length, cards.length);
});

test('the certificates card: its key holds the counts, dismissing it dismisses every certificate reminder', async () => {
  const c = today();
  const posted = [];
  c.fetch = async (url, o) => {
    posted.push([url, JSON.parse(o.body)]);
    return {status: 200, text: async () => '[]'};
  };
  const d = reply({reminders: [rem('cert:a:30', 'cert', 'bad'), rem('cert:b:exp', 'cert', 'bad'),
    rem('noon:x', 'noon', 'warn')]});
  const card = c.todayCards(d, {role: 'master'}).find((x) => x.kind === 'certs');
  assert.equal(card.key, 'certs:1:1:2');
  assert.equal(card.level, 'bad');
  await card.dismiss();
  assert.deepEqual(posted, [['/api/reminders', {ids: ['cert:a:30', 'cert:b:exp'], action: 'dismiss'}]]);
  // Dismissed: gone while the counts stay; back when they change.
  const dismissed = {'certs:1:1:2': '2026-03-10T12:00:00Z'};
  assert.ok(!keys(c.todayCards(d, {role: 'master', dismissed})).includes('certs:1:1:2'));
  const later = reply({certs: {expired: 0, d30: 0, d90: 3}});
  const back = c.todayCards(later, {role: 'master', dismissed}).find((x) => x.kind === 'certs');
  assert.equal(back.key, 'certs:0:0:3');
  assert.equal(back.level, 'warn');
});

test('forms cards: the due time from the task, else the ETA of a call not arrived', () => {
  const c = today();
  const card = (call, tasks, form) => c.todayCards(reply({portCall: call, tasks: tasks || []}),
    {role: 'master', ad: {auto: {cards: [Object.assign({mailId: 'm1', status: 'ready', agent: 'g1', port: 'Singapore'}, form)]}}})
    .find((x) => x.kind === 'forms');
  const arrived = {port: 'Singapore', status: 'arrived', eta: '2026-03-11T00:00:00Z'};
  let f = card(arrived);
  assert.equal(f.boost, 60);
  assert.equal(f.level, 'info');
  f = card({port: 'Singapore', status: 'planned', eta: '2026-03-11T00:00:00Z'});  // 12 h ahead
  assert.equal(f.boost, 200);
  assert.equal(f.level, 'warn');
  f = card({port: 'Santos', status: 'planned', eta: '2026-03-11T00:00:00Z'});  // another port
  assert.equal(f.boost, 60);
  f = card(arrived, [{key: 'k', mail: 'm1', due: '2026-03-09T12:00:00Z'}]);  // past due
  assert.equal(f.boost, 210);
  for (const [h, b] of [[null, 60], [0, 210], [-3, 210], [23, 200], [47, 170], [95, 140], [96, 80]]) {
    assert.equal(c.formBoost(h), b, String(h));
  }
});

test('the ETA-jump card: old and new ETA in port time and the re-planned notices', () => {
  const c = today();
  const j = rem('etajump:pc:1', 'etajump', 'warn', {args: ['Singapore', '2026-03-13T10:00:00Z',
    '2026-03-13T16:00:00Z', '+6.0', '480', '72|2026-03-10T16:00:00Z|due,48|2026-03-11T16:00:00Z|planned,24|2026-03-12T16:00:00Z|sent'],
  action: '#/reports/eta?port=Singapore&revised=1'});
  const card = c.todayCards(reply({reminders: [j]}), {role: 'master'}).find((x) => x.kind === 'etajump');
  assert.equal(card.title, 'ETA for Singapore moved by +6.0 h');
  assert.equal(card.reason, 'Was 13 Mar 18:00 LT, now 14 Mar 00:00 LT');
  assert.deepEqual(Array.from(card.notices), ['72 h: due now', '48 h: 12 Mar 00:00 LT', '24 h: sent']);
  assert.equal(card.btn, 'Revised ETA to agent');
  assert.equal(card.href, '#/reports/eta?port=Singapore&revised=1');
  assert.equal(card.boost, 120);
});

test('deadline cards name the due time and the sender; boost falls with the hours', () => {
  const c = today();
  const d = reply({reminders: [rem('dl:k1', 'deadline', 'warn', {due: '2026-03-10T13:30:00Z', action: '#/deadlines?task=k1'}),
    rem('od:k2', 'overdue', 'bad', {due: '2026-03-08T12:00:00Z', action: '#/deadlines?task=k2'})],
  tasks: [{key: 'k1', fromName: 'Straits Meridian', subject: 'Crew list'}]});
  const cards = c.todayCards(d, {role: 'master'});
  const dl = cards.find((x) => x.key === 'dl:k1'), od = cards.find((x) => x.key === 'od:k2');
  assert.equal(dl.boost, 58.5);
  assert.equal(dl.reason, 'due 10 Mar 19:30 · Straits Meridian');
  assert.equal(od.boost, 12);
  assert.equal(od.level, 'bad');
  assert.equal(od.reason, 'due 08 Mar 18:00');
});

test('greeting by the ship\'s hour and the master\'s last name', () => {
  const c = today();
  for (const [h, want] of [[4, 'td.night'], [5, 'td.morning'], [11, 'td.morning'], [12, 'td.afternoon'],
    [17, 'td.afternoon'], [18, 'td.evening'], [22, 'td.evening'], [23, 'td.night']]) {
    assert.equal(c.greetKey(h), want, String(h));
  }
  assert.equal(c.greeting({now: NOW}), 'Good evening, Captain Grinev');
  c.STATE.profile.master = '';
  assert.equal(c.greeting({now: '2026-03-10T00:00:00Z'}), 'Good morning');
});

test('"How is this counted?" names every counted action in both languages', () => {
  const c = today();
  c.addI18n({'rep.noon': ['Полуденный отчёт', 'Noon report']});
  const cases = [
    ['crewList', 'Crew list', 'Судовая роль'], ['certPack', 'Certificates package', 'Пакет сертификатов'],
    ['reply', 'Reply to an e-mail', 'Ответ на письмо'], ['handover', 'Handover', 'Передача дел'],
    ['attachMail', 'E-mail with prepared attachments', 'Письмо с подготовленными вложениями'],
    ['report.noon', 'Noon report', 'Полуденный отчёт'], ['report.odd', 'Report', 'Отчёт'],
  ];
  for (const [k, en, ru] of cases) {
    c.run('L = "en"');
    assert.equal(c.actName(k), en, k);
    c.run('L = "ru"');
    assert.equal(c.actName(k), ru, k);
  }
});
