'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

const NBSP = '\u00a0';
const MINUS = '\u2212';

function core(opts) {
  return load('core.js', opts);
}
function inLang(c, lang) {
  c.run(`L = ${JSON.stringify(lang)}`);
  return c;
}

test('zone labels', () => {
  const c = core();
  for (const [min, want] of [
    [0, 'UTC'], [360, 'UTC+6'], [-570, `UTC${MINUS}9:30`], [345, 'UTC+5:45'],
    [-720, `UTC${MINUS}12`], [840, 'UTC+14'], [-30, `UTC${MINUS}0:30`], [525, 'UTC+8:45'],
  ]) {
    assert.equal(c.zoneLabel(min), want, `zone ${min}`);
  }
});

test('formats in both languages', () => {
  const c = core();
  c.setClock('2026-03-10T08:00:00Z', true);
  // [function, arguments, English, Russian]
  const cases = [
    ['fmtDate', ['2026-03-05T22:30:00Z', 360], '06 Mar 2026', '06 мар 2026'],
    ['fmtDate', ['2025-05-01'], '01 May 2025', '01 мая 2025'],
    ['fmtDate', ['0001-01-01T00:00:00Z'], '—', '—'],
    ['fmtDate', [''], '—', '—'],
    ['fmtDateTime', ['2026-03-05T22:30:00Z', 0], '05 Mar 22:30', '05 мар 22:30'],
    ['fmtDateTime', ['2025-12-31T23:30:00Z', 60], '01 Jan 00:30', '01 янв 00:30'],
    ['fmtDateTime', ['2025-12-31T22:30:00Z', 60], '31 Dec 2025 23:30', '31 дек 2025 23:30'],
    ['fmtDateTime', [null], '—', '—'],
    ['fmtTime', ['2026-03-10T08:00:00Z', -570], '22:30', '22:30'],
    ['fmtDur', [0], '0 min', '0 мин'],
    ['fmtDur', [59.4], '59 min', '59 мин'],
    ['fmtDur', [-135], '2 h 15 min', '2 ч 15 мин'],
    ['fmtDur', [600], '10 h', '10 ч'],
    ['fmtDur', [615], '10 h', '10 ч'],
    ['fmtDur', [2879], '47 h', '47 ч'],
    ['fmtDur', [2880], '2 d', '2 дня'],
    ['fmtDur', [5 * 1440 + 180], '5 d 3 h', '5 дней 3 ч'],
    ['fmtDur', [21 * 1440], '21 d', '21 день'],
    ['fmtSecs', [0], '0 s', '0 сек'],
    ['fmtSecs', [-3], '0 s', '0 сек'],
    ['fmtSecs', [0.2], '1 s', '1 сек'],
    ['fmtSecs', [45.6], '46 s', '46 сек'],
    ['fmtSecs', [125], '2 min 5 s', '2 мин 5 сек'],
    ['fmtSecs', [725], '12 min', '12 мин'],
    ['fmtSecs', [7200], '2 h', '2 ч'],
    ['fmtSize', [0], '0 B', '0 Б'],
    ['fmtSize', ['x'], '0 B', '0 Б'],
    ['fmtSize', [1000], '1,000 B', `1${NBSP}000 Б`],
    ['fmtSize', [1536], '1.5 KB', '1,5 КБ'],
    ['fmtSize', [15 * 1024 * 1024], '15 MB', '15 МБ'],
    ['fmtSize', [3 * 1024 ** 4], '3,072 GB', `3${NBSP}072 ГБ`],
    ['fmtMoney', [5.5, 'USD'], '$5.50', '$5,50'],
    ['fmtMoney', [1234.4, ''], '$1,234', `$1${NBSP}234`],
    ['fmtMoney', [12, 'EUR'], '€12', '€12'],
    ['fmtMoney', [3.25, 'sgd'], '3.25 SGD', '3,25 SGD'],
    ['fmtRel', ['2026-03-10T08:00:30Z'], 'now', 'сейчас'],
    ['fmtRel', ['2026-03-10T10:00:00Z'], 'in 2 h', 'через 2 ч'],
    ['fmtRel', ['2026-03-10T07:15:00Z'], '45 min ago', '45 мин назад'],
  ];
  for (const [fn, args, en, ru] of cases) {
    assert.equal(inLang(c, 'en')[fn](...args), en, `${fn}(${args}) en`);
    assert.equal(inLang(c, 'ru')[fn](...args), ru, `${fn}(${args}) ru`);
  }
});

test('ship zone comes from the profile and stays in range', () => {
  const c = core();
  c.setClock('2026-03-10T08:00:00Z', true);
  for (const [tz, want] of [[360, '14:00'], [-570, '22:30'], [900, '08:00'], ['x', '08:00']]) {
    c.STATE = {profile: {tz}};
    assert.equal(c.fmtTime(c.nowMs()), want, `tz ${tz}`);
  }
});

test('a frozen clock does not advance, a running one does', () => {
  const c = core();
  c.setClock('2026-03-10T08:00:00Z', true);
  c.run('CLOCK.at -= 60000');
  assert.equal(c.nowMs(), Date.parse('2026-03-10T08:00:00Z'));
  c.setClock('2026-03-10T08:00:00Z', false);
  c.run('CLOCK.at -= 60000');
  assert.ok(c.nowMs() >= Date.parse('2026-03-10T08:01:00Z'));
});

test('texts: fallback, placeholders, functions, plural', () => {
  const c = core();
  c.addI18n({
    'x.both': ['Привет, {0} и {1}', 'Hello, {0} and {1}'],
    'x.en': [null, 'Only English'],
    'x.fn': [(n) => `${n} шт.`, (n) => `${n} pcs`],
    'x.count': ['{0} {0|файл|файла|файлов} в {1}', '{0} {0|file|files} in {1}'],
  });
  inLang(c, 'ru');
  assert.equal(c.t('x.both', 'A', 'B'), 'Привет, A и B');
  assert.equal(c.t('x.both', 'A'), 'Привет, A и {1}');
  assert.equal(c.t('x.both'), 'Привет, {0} и {1}');
  assert.equal(c.t('x.en'), 'Only English');
  assert.equal(c.t('x.fn', 3), '3 шт.');
  for (const [n, want] of [[1, '1 файл в A'], [3, '3 файла в A'], [11, '11 файлов в A'], ['1 204', '1 204 файла в A']]) {
    assert.equal(c.t('x.count', n, 'A'), want);
  }
  assert.equal(c.t('x.count'), '{0} {0|файл|файла|файлов} в {1}');
  inLang(c, 'en');
  for (const [n, want] of [[1, '1 file in A'], [0, '0 files in A'], [2, '2 files in A'], ['1,001', '1,001 files in A'], ['n/a', 'n/a files in A']]) {
    assert.equal(c.t('x.count', n, 'A'), want);
  }
  inLang(c, 'ru');
  assert.equal(c.t('x.none'), 'x.none');
  assert.equal(c.has('x.en'), true);
  assert.equal(c.has('x.none'), false);
  for (const [n, want] of [[1, 'a'], [21, 'a'], [11, 'c'], [2, 'b'], [24, 'b'], [12, 'c'],
    [14, 'c'], [5, 'c'], [0, 'c'], [101, 'a'], [111, 'c'], [112, 'c'], [122, 'b']]) {
    assert.equal(c.ruPl(n, 'a', 'b', 'c'), want, `ruPl ${n}`);
  }
});

test('language choice at start', () => {
  // [URL query, stored, boot language, browser language, chosen]
  const cases = [
    ['?lang=ru', 'en', 'en', 'en-US', 'ru'],
    ['?lang=de', 'en', 'ru', 'ru-RU', 'en'],
    ['', 'ru', 'en', 'en-US', 'ru'],
    ['', 'xx', 'ru', 'en-US', 'ru'],
    ['', null, '', 'uk-UA', 'ru'],
    ['', null, '', 'KK', 'ru'],
    ['', null, '', 'be', 'ru'],
    ['', null, '', 'ruby', 'en'],
    ['', null, '', 'de-DE', 'en'],
  ];
  for (const [search, stored, lang, language, want] of cases) {
    const c = core({search, storage: stored ? {'bqx-lang': stored} : {}, language,
      boot: {token: 'k', lang}});
    assert.equal(c.L, want, `${search} ${stored} ${lang} ${language}`);
  }
  // A language given in the URL is kept for the next start.
  const c = core({search: '?lang=ru'});
  assert.equal(c.localStorage.getItem('bqx-lang'), 'ru');
  assert.equal(core({storage: {'bqx-lang': 'ru'}}).L, 'ru');
});

test('error texts by code', () => {
  const c = core();
  const E = (o) => Object.assign(new Error(o.detail || o.code || 'x'), {api: true}, o);
  const cases = [
    [E({code: 'com_error', detail: 'Call failed', hr: '0x80004005'}),
      'Outlook error: Call failed (0x80004005)', 'Ошибка Outlook: Call failed (0x80004005)'],
    [E({code: 'com_error', detail: 'Unknown error 0x80004005', hr: '0x80004005'}),
      'Outlook error: Unknown error 0x80004005', 'Ошибка Outlook: Unknown error 0x80004005'],
    [E({code: 'com_denied', detail: 'status 0x80070005', hr: '0x80070005'}),
      "Outlook denied access ('Deny' in the security window). See 'Connection check'. (0x80070005)",
      'Outlook не дал доступ (нажали «Запретить» в окне безопасности). Подробнее — в «Проверке связи». (0x80070005)'],
    [E({code: 'com_error'}), 'Outlook error', 'Ошибка Outlook'],
    // A text with a placeholder and no detail reads without it.
    [E({code: 'src_error'}), 'Could not read the page', 'Не удалось прочитать страницу'],
    [E({code: 'pal_net'}),
      'No connection to PAL. Brinmar must run on a PC in the ship’s network where PAL opens.',
      'Нет связи с PAL. Brinmar должен быть на компьютере в судовой сети, где открывается PAL.'],
    [E({code: 'attach_failed', detail: 'size'}), 'Outlook refused an attachment: size',
      'Outlook не принял вложение: size'],
    [E({code: 'item_gone', detail: 'entry 12'}),
      'E-mail not found — it may have been moved or deleted.',
      'Письмо не найдено — возможно, его переместили или удалили.'],
    [E({code: 'attach_missing', detail: 'C:\\a.pdf'}), 'Attachment file not found: C:\\a.pdf',
      'Файл вложения не найден: C:\\a.pdf'],
    [E({code: 'no_such_code', detail: 'plain words'}), 'plain words', 'plain words'],
    [E({code: 'no_such_code'}), 'Something went wrong', 'Что-то пошло не так'],
    [E({code: 'no_such_code', hr: '0x1'}), 'Something went wrong (0x1)', 'Что-то пошло не так (0x1)'],
    [E({code: 'net'}), 'Brinmar is not responding. It may have been closed.',
      'Программа Brinmar не отвечает. Возможно, она закрыта.'],
    [new Error('script broke'), 'script broke', 'script broke'],
    [null, 'Something went wrong', 'Что-то пошло не так'],
  ];
  for (const [e, en, ru] of cases) {
    assert.equal(inLang(c, 'en').errText(e), en, `${e && e.code} en`);
    assert.equal(inLang(c, 'ru').errText(e), ru, `${e && e.code} ru`);
  }
});

test('download links carry a ticket asked for with the header, never the token', async () => {
  const calls = [];
  const c = core({boot: {token: 'a+b/c', lang: 'en'}, fetch: fakeFetch(200, '{"dl":"k+1"}', calls)});
  assert.equal(await c.withTicket('/api/x.pdf'), '/api/x.pdf?dl=k%2B1');
  assert.equal(await c.withTicket('/api/x?id=3'), '/api/x?id=3&dl=k%2B1');
  assert.deepEqual(calls.map((x) => [x.url, x.method, x.headers['X-BQX']]),
    [['/api/dl', 'POST', 'a+b/c'], ['/api/dl', 'POST', 'a+b/c']]);
});

test('hash routes', () => {
  const c = core();
  const cases = [
    ['', 'today', '', ''],
    ['#/', 'today', '', ''],
    ['#/reports', 'reports', '', ''],
    ['#/reports/', 'reports', '', ''],
    ['#/reports/noon?do=btnFillAll', 'reports', 'noon', 'do=btnFillAll'],
    ['#/docs/ship/part/2?x=1&y=%20z', 'docs', 'ship/part/2', 'x=1&y=+z'],
    ['#/?tab=mail', 'today', '', 'tab=mail'],
    ['#/settings?sec=ai', 'settings', '', 'sec=ai'],
  ];
  for (const [hash, name, sub, q] of cases) {
    const r = c.parseHash(hash);
    assert.deepEqual([r.name, r.sub, r.q.toString()], [name, sub, q], hash);
  }
});

// Route names come from the address: names of Object's own members are no screens either.
test('an unknown route, an inherited member name among them, shows the first screen', () => {
  const c = core();
  c.VIEWS.today = {render() {}};
  c.VIEWS.reports = {render() {}};
  assert.equal(c.viewFor('reports'), c.VIEWS.reports);
  for (const name of ['nothing', 'constructor', '__proto__', 'toString', 'hasOwnProperty']) {
    assert.equal(c.viewFor(c.parseHash('#/' + name).name), c.VIEWS.today, name);
  }
});

test('reminder texts', () => {
  const c = core();
  const cases = [
    [{code: 'r.deadline', args: ['Crew list', '95']}, 'Due in 1.5 h: Crew list',
      'Срок через 1,5 ч: Crew list'],
    [{code: 'r.deadline', args: ['Crew list', '90']}, 'Due in 1.5 h: Crew list',
      'Срок через 1,5 ч: Crew list'],
    [{code: 'r.deadline', args: ['Crew list', '130']}, 'Due in 2 h: Crew list',
      'Срок через 2 ч: Crew list'],
    [{code: 'r.deadline', args: ['Crew list', '89']}, 'Due in 89 min: Crew list',
      'Срок через 89 мин: Crew list'],
    [{code: 'r.deadline', args: ['Crew list', '0']}, 'Due now: Crew list', 'Срок наступил: Crew list'],
    [{kind: 'crew', code: 'r.crew', args: ['Ivanov I.', 'seamanBook', '2026-04-02']},
      "Ivanov I.: seaman's book expires 02 Apr 2026", 'Ivanov I.: паспорт моряка истекает 02 апр 2026'],
    [{code: 'r.unknownCode', args: ['a']}, 'r.unknownCode', 'r.unknownCode'],
    // A name that says "certificate" is not preceded by the word again.
    [{kind: 'cert', code: 'r.cert', args: ['Safety Equipment Certificate', '25']},
      'Safety Equipment Certificate: 25 days left', 'Safety Equipment Certificate: осталось 25 дн.'],
    [{kind: 'cert', code: 'r.certExpired', args: ['Ship Sanitation Control Exemption Certificate']},
      'Expired: Ship Sanitation Control Exemption Certificate', 'Просрочен: Ship Sanitation Control Exemption Certificate'],
    [{kind: 'cert', code: 'r.cert', args: ['IOPP', '85']}, 'Certificate IOPP: 85 days left', 'Сертификат IOPP: осталось 85 дн.'],
    // Safety reminders: "…" only past three names, one or many non-conformities.
    [{kind: 'rest', code: 'r.restMiss', args: ['4', 'A B, C D, E F']},
      'Hours of rest: no record for yesterday — 4 (A B, C D, E F…)',
      'Часы отдыха: нет записи за вчера — 4 (A B, C D, E F…)'],
    [{kind: 'rest', code: 'r.restMiss', args: ['2', 'A B, C D']},
      'Hours of rest: no record for yesterday — 2 (A B, C D)', 'Часы отдыха: нет записи за вчера — 2 (A B, C D)'],
    [{kind: 'rest', code: 'r.restNC', args: ['1', 'A B']}, 'Hours of rest: 1 non-conformity in 7 days — A B',
      'Часы отдыха: 1 нарушение за 7 дней — A B'],
    [{kind: 'rest', code: 'r.restNC', args: ['3', 'A B']}, 'Hours of rest: 3 non-conformities in 7 days — A B',
      'Часы отдыха: 3 нарушения за 7 дней — A B'],
    [{kind: 'lsa', code: 'r.lsaOver', args: ['2', 'Liferaft 1']}, 'LSA / FFE: 2 overdue — Liferaft 1',
      'LSA / FFE: просрочено 2 — Liferaft 1'],
    [{kind: 'lsa', code: 'r.lsaOver', args: ['2', '']}, 'LSA / FFE: 2 overdue', 'LSA / FFE: просрочено 2'],
    [{kind: 'lsa', code: 'r.lsaInsp', args: ['monthly', '2025-03-08']}, 'Monthly LSA inspection due 08 Mar 2025',
      'Ежемесячный осмотр LSA — срок 08 мар 2025'],
    [{kind: 'drill', code: 'r.drillOver', args: ['4', 'fire,cown,cgone', 'Fire drill|Own drill|']},
      'Drills overdue: 4 — Fire drill, Own drill, cgone', 'Просрочены учения: 4 — Пожарная тревога, Own drill, cgone'],
    [{kind: 'drill', code: 'r.drill25', args: ['3', '10']},
      'More than 25% of the crew (3 of 10) missed abandon ship and fire drills last month — hold them within 24 h of leaving port',
      'Более 25% экипажа (3 из 10) пропустили шлюпочную и пожарную тревоги в прошлом месяце — проведите их в течение 24 ч после выхода из порта'],
  ];
  for (const [r, en, ru] of cases) {
    assert.equal(inLang(c, 'en').remText(r), en);
    assert.equal(inLang(c, 'ru').remText(r), ru);
  }
});

// A fetch stand-in that records the request and answers with the given status and text.
function fakeFetch(status, text, calls) {
  return async (url, init) => {
    calls.push({url, ...init});
    if (status === 'down') throw new TypeError('Failed to fetch');
    return {status, text: async () => text};
  };
}

test('api client: method, headers, body and errors', async () => {
  const calls = [];
  const mk = (status, text) =>
    core({boot: {token: 'tok', lang: 'en'}, fetch: fakeFetch(status, text, calls)});

  assert.equal(JSON.stringify(await mk(200, '{"a":1}').api('/api/x')), '{"a":1}');
  assert.equal(calls[0].method, 'GET');
  assert.equal(calls[0].headers['X-BQX'], 'tok');

  await mk(200, '').api('/api/x', {body: {q: 'é'}});
  assert.equal(calls[1].method, 'POST');
  assert.equal(calls[1].body, '{"q":"é"}');
  assert.equal(calls[1].headers['Content-Type'], 'application/json');

  await mk(200, 'x').api('/api/x', {body: 'raw text', method: 'PUT'});
  assert.equal(calls[2].method, 'PUT');
  assert.equal(calls[2].body, 'raw text');
  assert.equal(calls[2].headers['Content-Type'], undefined);

  assert.equal(await mk(200, 'not json').api('/api/x'), null);

  const fail = async (status, text) => {
    try {
      await mk(status, text).api('/api/x');
    } catch (e) {
      return e;
    }
    assert.fail('no error');
  };
  let e = await fail(400, '{"error":{"code":"com_error","detail":"d","hr":"0x8"}}');
  assert.deepEqual([e.code, e.detail, e.hr, e.status], ['com_error', 'd', '0x8', 400]);
  e = await fail(403, 'forbidden\n' + 'x'.repeat(300));
  assert.deepEqual([e.code, e.detail.length, e.status], ['http', 200, 403]);
  assert.ok(e.detail.startsWith('forbidden'));
  e = await fail('down', '');
  assert.deepEqual([e.code, e.status], ['net', 0]);
});

test('documents bridge takes messages only from its own frame and origin', () => {
  const c = core();
  const frameWin = {postMessage: () => {}};
  const frame = {contentWindow: frameWin, getAttribute: () => null};
  c.document.getElementById = (id) => (id === 'docsFrame' ? frame : null);
  const origin = c.location.origin;
  const count = {type: 'bkx-count', docs: 4};
  assert.equal(c.docsMessage({origin: 'http://evil.example', source: frameWin, data: count}), false);
  assert.equal(c.docsMessage({origin, source: {}, data: count}), false);
  assert.equal(c.docsMessage({origin, source: frameWin, data: 'bkx-count'}), false);
  assert.equal(c.NAVCNT.cntDocs, undefined);
  assert.equal(c.docsMessage({origin, source: frameWin, data: count}), true);
  assert.equal(c.NAVCNT.cntDocs.n, 4);
  assert.equal(c.docsMessage({origin, source: frameWin,
    data: {type: 'bkx-route', title: 'Ship file', sub: '', hash: '#/ship'}}), true);
  assert.equal(c.DOCS.title, 'Ship file');
  // The message listener is the bridge itself.
  assert.equal(c.listeners.message, c.docsMessage);
});

test('documents frame address and wanted route', () => {
  const c = core({search: '?tour=2'});
  const r = c.parseHash('#/docs/ship?x=1');
  assert.equal(c.docsWanted(r), '#/ship?x=1');
  assert.equal(c.docsWanted(c.parseHash('#/docs')), '#/home');
  assert.equal(c.docsSrc('#/home', 'night'), 'docs/?embed=1&lang=en&theme=night&tour=2#/home');
});

test('mail status chip', () => {
  const c = core();
  const accs = [{name: 'Ship', smtp: 'ship@example.org'}, {name: 'Master', smtp: 'MASTER@example.org'}];
  const cases = [
    [null, {}, 'busy', 'Checking…'],
    [{busy: true, mode: 'file'}, {}, 'warn busy', 'Outlook is waiting for you…'],
    [{mode: 'file', err: {code: 'x'}}, {}, 'warn', 'File mode (.eml)'],
    [{mode: 'outlook', err: {code: 'com_gone'}, running: true}, {}, 'bad', 'No connection to Outlook'],
    [{mode: 'outlook'}, {}, 'warn', 'Outlook closed — opens when needed'],
    [{mode: 'outlook', running: true, accounts: accs}, {account: 'master@EXAMPLE.org'}, 'ok',
      'Outlook · MASTER@example.org'],
    [{mode: 'outlook', connected: true, accounts: accs}, {account: 'other'}, 'ok',
      'Outlook · ship@example.org'],
    [{mode: 'outlook', connected: true, accounts: []}, {}, 'ok', 'Outlook'],
  ];
  for (const [st, p, tone, text] of cases) {
    const [gotTone, gotText] = c.chipLook(st, p);
    assert.deepEqual([gotTone, gotText], [tone, text], JSON.stringify(st));
  }
  const tip = c.chipLook({connected: true, versionName: 'Outlook 2016', version: '16.0.5'}, {})[2];
  assert.equal(tip, 'Outlook 2016 16.0.5');
});

test("ship's time zones offered", () => {
  const c = core();
  const z = Array.from(c.tzChoices());
  assert.equal(z[0], -720);
  assert.equal(z[z.length - 1], 840);
  for (const m of [-570, 345, 525, 765, 0, 330]) assert.ok(z.includes(m), `zone ${m}`);
  assert.equal(new Set(z).size, z.length);
  assert.deepEqual(z, [...z].sort((a, b) => a - b));
  assert.equal(z.length, 53 + 3);  // half hours, plus 345, 525 and 765
});

test('menu: entries by registered screens, counters and documents entries', () => {
  const c = core();
  c.VIEWS.today = {render() {}};
  c.VIEWS.reports = {render() {}};
  c.VIEWS.certs = {render() {}};
  c.STATE = {docs: {on: true, nav: [{id: 'home', hash: '#/home', ru: 'Документы', en: 'Documents'}]}};
  const keys = () => Array.from(c.navDefault(), (x) => x.head ? 'H:' + x.key : x.key);
  assert.deepEqual(keys(), ['today', 'H:s:mail', 'reports', 'H:s:docs', 'd:home', 'H:s:voyage', 'certs']);
  assert.equal(c.navInfo('d:home').href, '#/docs/home');
  assert.equal(c.navInfo('d:outlook'), null);
  c.STATE.docs.on = false;
  assert.deepEqual(keys(), ['today', 'H:s:mail', 'reports', 'H:s:voyage', 'certs']);
  c.VIEWS.sof = {render() {}};
  c.navAdd('sof', {after: 'portcall'});
  c.navAdd(['s:safety', 'rest'], {before: 's:tools'});
  const nav = Array.from(c.NAV);
  assert.equal(nav[nav.indexOf('portcall') + 1], 'sof');
  assert.equal(nav[nav.indexOf('s:tools') - 1], 'rest');
  assert.equal(c.routeKey(c.parseHash('#/docs/ship/x')), 'd:ship');
  assert.equal(c.routeKey(c.parseHash('#/fuel/cons')), 'fuelcons');
});
