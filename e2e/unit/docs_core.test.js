'use strict';
// The documents module's client core, start script, tips and learning page in node.
process.env.TZ = 'UTC';
const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require('./load.js');

const NBSP = '\u00a0';
const BKX = {token: 'tok', lang: 'en', mock: true, demo: true, version: '1.0.0', base: '/docs/'};

function docs(files, opts) {
  return load(files, {web: 'docs', bkx: {...BKX}, ...opts});
}
function inLang(c, lang) {
  c.run(`L = ${JSON.stringify(lang)}`);
  return c;
}

// A fetch that answers every call with one status and body, recording the calls.
function fakeFetch(status, text, calls) {
  return async (url, o) => {
    calls.push({url, ...o});
    if (status === 'down') throw new TypeError('Failed to fetch');
    return {status, text: async () => text};
  };
}

// Just enough of the DOM for the core's element helpers.
function fakeDom(c) {
  const node = (tag) => ({
    tag, children: [], attrs: {}, dataset: {}, className: '', textContent: '',
    appendChild(k) {
      this.children.push(k);
      return k;
    },
    replaceChildren(...k) {
      this.children = k;
    },
    setAttribute(k, v) {
      this.attrs[k] = v;
    },
    addEventListener() {},
    cloneNode() {
      return Object.assign(node(this.tag), {attrs: {...this.attrs}, children: this.children.slice()});
    },
  });
  c.document.createElement = node;
  c.document.createElementNS = (ns, tag) => node(tag);
  c.document.createTextNode = (s) => ({textContent: s});
  const byId = {view: node('div'), pageTitle: node('h1'), pageSub: node('div')};
  c.document.getElementById = (id) => byId[id] || null;
  return byId;
}

// The text of a fake node and its children.
function textOf(n) {
  return (n.textContent || '') + (n.children || []).map(textOf).join('');
}

test('formats in both languages', () => {
  const c = docs('core.js');
  c.setClock('2026-03-10T08:00:00Z', true);
  // [function, arguments, English, Russian]
  const cases = [
    ['fmtDT', ['2026-03-05T22:30:00Z'], '05 Mar 22:30', '05 мар 22:30'],
    ['fmtDT', ['2025-05-01T07:05:00Z'], '01 May 2025 07:05', '01 мая 2025 07:05'],
    ['fmtDT', ['0001-01-01T00:00:00Z'], '—', '—'],
    ['fmtDay', ['2026-12-31T10:00:00Z'], '31 Dec 2026', '31 дек 2026'],
    ['fmtIsoDate', ['2026-02-14T09:00:00Z'], '14 Feb 2026', '14 фев 2026'],
    ['fmtIsoDate', ['14.02.2026'], '14.02.2026', '14.02.2026'],
    ['relTime', ['2026-03-10T07:59:30Z'], 'just now', 'только что'],
    ['relTime', ['2026-03-10T07:15:00Z'], '45 min ago', '45 мин назад'],
    ['relTime', ['2026-03-10T02:20:00Z'], '6 h ago', '6 ч назад'],
    ['relTime', ['2026-03-09T07:00:00Z'], '09 Mar 07:00', '09 мар 07:00'],
    ['fmtSize', [0], '0 B', '0 Б'],
    ['fmtSize', [1000], '1,000 B', `1${NBSP}000 Б`],
    ['fmtSize', [1536], '1.5 KB', '1,5 КБ'],
    ['fmtSize', [1024 * 1024 * 15.4], '15 MB', '15 МБ'],
    ['fmtSize', [3 * 1024 ** 3], '3 GB', '3 ГБ'],
    ['fmtSec', [0.2], '1 s', '1 с'],
    ['fmtSec', [42], '42 s', '42 с'],
    ['fmtSec', [150], '3 min', '3 мин'],
    ['fmtMoney', [5.5, 'USD'], '$5.50', '$5,50'],
    ['fmtMoney', [1234.567, 'EUR'], '€1,234.57', `€1${NBSP}234,57`],
    ['fmtMoney', [0.004, 'USD'], '$<0.01', '$<0,01'],
    ['fmtMoney', [12, 'SGD'], '12.00 SGD', '12,00 SGD'],
    ['nf', [12345.678], '12,345.7', `12${NBSP}345,7`],
  ];
  for (const [fn, args, en, ru] of cases) {
    assert.equal(inLang(c, 'en')[fn](...args), en, `${fn}(${args}) en`);
    assert.equal(inLang(c, 'ru')[fn](...args), ru, `${fn}(${args}) ru`);
  }
  assert.deepEqual([...c.run('MONTHS.ru')], ['янв', 'фев', 'мар', 'апр', 'мая', 'июн', 'июл', 'авг', 'сен', 'окт', 'ноя', 'дек']);
  assert.deepEqual([...c.run('MONTHS.en')], ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec']);
});

test('error texts: the table in both languages, host variants, details', () => {
  const c = docs('core.js');
  const codes = ['bad_file', 'no_forms', 'write_fail', 'no_outlook', 'file_mode', 'nothing_saved', 'item_gone',
    'attach_missing', 'attach_failed', 'com_noclass', 'com_busy', 'com_timeout', 'com_denied', 'com_busy_wait',
    'com_error', 'com_gone', 'no_office', 'convert_fail', 'import_bad', 'import_empty', 'ai_off', 'ai_nokey',
    'ai_offline', 'ai_timeout', 'ai_auth', 'ai_busy', 'ai_model', 'ai_http', 'ai_private.hub', 'ai_images_off.hub',
    'ai_off.hub', 'ai_nokey.hub', 'ai_budget', 'ai_error', 'zip_password', 'ai_badjson', 'ai_nothing',
    'ai_images_off', 'no_image', 'doc_gone'];
  assert.equal(codes.length, 40);
  for (const k of codes) {
    const en = c.I18N.en['e.' + k], ru = c.I18N.ru['e.' + k];
    assert.ok(en && ru && en !== ru && /[а-я]/i.test(ru) && !/[а-я]/i.test(en), k);
  }
  const err = (code, detail) => ({code, detail, api: true});
  // [error, hubAI, English, Russian]
  const cases = [
    [err('net'), false, 'Brinmar Docs is not responding. It may have been closed.',
      'Brinmar Docs не отвечает. Возможно, программа закрыта.'],
    [err('attach_missing', 'crew.xlsx'), false, 'File not found: crew.xlsx', 'Файл не найден: crew.xlsx'],
    [err('com_error', 'RPC failed'), false, 'Outlook error: RPC failed', 'Ошибка Outlook: RPC failed'],
    [err('com_error', ''), false, 'Outlook error', 'Ошибка Outlook'],
    [err('ai_http', '502'), false, 'AI service error: 502', 'Ошибка сервиса ИИ: 502'],
    [err('attach_failed', 'a.pdf'), false, 'Outlook refused an attachment: a.pdf', 'Outlook не принял вложение: a.pdf'],
    [err('ai_off'), false, 'The AI helper is off (Settings).', 'ИИ-помощник выключен (Настройки).'],
    [err('ai_off'), true, 'The AI helper is off (Brinmar Settings → AI helper).',
      'ИИ-помощник выключен (Настройки Brinmar → ИИ-помощник).'],
    [err('ai_images_off'), true, 'Scans need an opt-in: Brinmar Settings → AI helper → “Send scanned page images”.',
      'Для сканов нужно согласие: Настройки Brinmar → ИИ-помощник → «Отправлять изображения сканов».'],
    [err('ai_private'), false, 'Something went wrong', 'Что-то пошло не так'],
    [err('bad_file', 'zip: not valid'), false, 'The file is damaged or not a form.', 'Файл повреждён или это не бланк.'],
    [err('http', 'forbidden'), false, 'forbidden', 'forbidden'],
    [err('no_text_yet', 'vessel.x'), false, 'vessel.x', 'vessel.x'],
    [err('bad_key', 'vessel.x'), false, 'The ship file has no such field, or it is calculated.',
      'Такого поля в судовом файле нет, или оно вычисляется.'],
    [err('too_big'), false, 'The file is too big: over the size limit, or more places to fill than a form has.',
      'Файл слишком велик: больше допустимого размера или мест для заполнения, чем бывает у бланка.'],
    [err('toString', ''), false, 'Something went wrong', 'Что-то пошло не так'],
    [new Error('boom'), false, 'boom', 'boom'],
    [null, false, 'Something went wrong', 'Что-то пошло не так'],
  ];
  for (const [e, hub, en, ru] of cases) {
    c.BKX.hubAI = hub;
    assert.equal(inLang(c, 'en').errText(e), en, `${e && e.code} en`);
    assert.equal(inLang(c, 'ru').errText(e), ru, `${e && e.code} ru`);
  }
});

test('language choice at start: the five steps', () => {
  // [page parameter, embedded, host hook, stored, BKX.lang, browser, wanted, stored after]
  const cases = [
    ['ru', false, false, 'en', 'en', 'en-US', 'ru', 'ru'],
    ['ru', true, false, 'en', 'en', 'en-US', 'ru', 'en'],
    ['de', false, false, 'en', 'ru', 'en-US', 'en', 'en'],
    [null, true, false, 'en', 'ru', 'en-US', 'ru', 'en'],
    [null, false, true, 'en', 'ru', 'en-US', 'ru', 'en'],
    [null, false, false, 'en', 'ru', 'ru-RU', 'en', 'en'],
    [null, false, false, null, 'ru', 'en-US', 'ru', null],
    [null, false, false, null, '', 'uk-UA', 'ru', null],
    [null, false, false, null, '', 'be', 'ru', null],
    [null, false, false, null, '', 'kk-KZ', 'ru', null],
    [null, false, false, null, '', 'de-DE', 'en', null],
  ];
  for (const [param, embed, hubLang, stored, boot, browser, want, after] of cases) {
    const parent = embed ? {postMessage() {}} : undefined;
    const c = docs('core.js', {search: (param ? '?lang=' + param : '?x=1') + (embed ? '&embed=1' : ''),
      parent, storage: stored ? {'bkx-lang': stored} : {}, language: browser,
      bkx: {...BKX, lang: boot, hubLang}});
    const why = JSON.stringify([param, embed, hubLang, stored, boot, browser]);
    assert.equal(c.L, want, why);
    assert.equal(c.localStorage.getItem('bkx-lang'), after, why);
  }
  // embed=1 in a top-level window is no embedding.
  assert.equal(docs('core.js', {search: '?embed=1'}).EMBED, false);
});

test('api client: token, prefix, body, errors', async () => {
  const calls = [];
  const mk = (status, text, bkx) => docs('core.js', {fetch: fakeFetch(status, text, calls), bkx: {...BKX, ...bkx}});

  assert.deepEqual({...(await mk(200, '{"a":1}').api('/api/state'))}, {a: 1});
  assert.deepEqual([calls[0].url, calls[0].method, calls[0].headers['X-BKX']], ['/docs/api/state', 'GET', 'tok']);

  await mk(200, '', {base: '', token: ''}).api('/api/x', {body: {q: 'é'}});
  assert.deepEqual([calls[1].url, calls[1].method, calls[1].body, calls[1].headers['Content-Type'],
    calls[1].headers['X-BKX']], ['/api/x', 'POST', '{"q":"é"}', 'application/json', '']);
  const framed = docs('core.js', {fetch: fakeFetch(200, '', calls), bkx: {...BKX, base: ''}, pathname: '/docs/index.html'});
  await framed.api('/api/ping');
  await framed.api('//elsewhere/x');
  assert.deepEqual([calls[2].url, calls[3].url], ['/docs/api/ping', '//elsewhere/x']);

  await mk(200, '').api('/api/learned/import', {body: '{"kind":"learning"}'});
  assert.equal(calls[4].body, '{"kind":"learning"}');
  assert.equal(await mk(200, 'plain').api('/api/x', {text: true}), 'plain');
  assert.equal(await mk(200, '').api('/api/x', {text: true}), '');
  assert.equal(await mk(503, 'closed').api('/api/x', {text: true}), 'closed');

  // The error a call fails with.
  const fail = (status, text) => mk(status, text).api('/api/x').then(() => assert.fail('no error'), (e) => e);
  let e = await fail(400, '{"error":{"code":"com_busy","detail":"d","hr":"0x8001010A"}}');
  assert.deepEqual([e.code, e.detail, e.hr, e.status], ['com_busy', 'd', '0x8001010A', 400]);
  for (const status of [403, 404, 503]) {
    e = await fail(status, 'forbidden' + ' '.repeat(300));
    assert.deepEqual([e.code, e.detail.length, e.status], ['http', 200, status]);
  }
  e = await fail(403, 'forbidden');
  assert.equal(docs('core.js').errText(e), 'forbidden');
  e = await fail('down', '');
  assert.deepEqual([e.code, e.status], ['net', 0]);
  const n = calls.length;
  assert.equal(await mk(200, '{"dl":"k1"}').withTicket('/api/learned/export'), '/docs/api/learned/export?dl=k1');
  assert.equal(await mk(200, '{"dl":"a&b"}').withTicket('/api/x?y=1'), '/docs/api/x?y=1&dl=a%26b');
  assert.deepEqual(calls.slice(n).map((x) => [x.url, x.method, x.headers['X-BKX']]),
    [['/docs/api/dl', 'POST', 'tok'], ['/docs/api/dl', 'POST', 'tok']]);
});

test('host messages: only from the parent window and the own origin, posted to the own origin', () => {
  const sent = [];
  const parent = {postMessage: (m, o) => sent.push([m.type, o])};
  const c = docs('core.js', {search: '?embed=1', parent});
  assert.equal(c.EMBED, true);
  const origin = c.location.origin;
  const navs = [];
  c.go = (h) => navs.push(h);
  const lang = {type: 'bxh-lang', lang: 'ru'};
  assert.equal(c.hostMessage({origin: 'http://evil.example', source: parent, data: lang}), false);
  assert.equal(c.hostMessage({origin, source: {}, data: lang}), false);
  assert.equal(c.hostMessage({origin, source: parent, data: 'bxh-lang'}), false);
  assert.equal(c.hostMessage({origin, source: parent, data: {type: 'bxh-nav', hash: 'javascript:x'}}), false);
  assert.equal(c.hostMessage({origin, source: parent, data: {type: 'bxh-nav', hash: '#/ship'}}), true);
  assert.deepEqual(navs, ['#/ship']);
  assert.equal(c.L, 'en');
  assert.equal(c.listeners.message, c.hostMessage);

  c.run('SENT_COUNT = null');
  c.api = async () => ({now: '2026-03-10T08:00:00Z', pending: 3});
  return c.loadState().then(async () => {
    await c.loadState();  // the same count is not posted again
    c.openHub('#/settings/ai');
    assert.deepEqual(sent, [['bkx-count', origin], ['bkx-open', origin]]);
    // Stand-alone: nothing posted; openHub shows the own screen unless the host's AI is in use.
    const top = docs('core.js');
    top.go = (h) => navs.push(h);
    top.openHub('#/settings');
    top.BKX.hubAI = true;
    top.openHub('#/settings/x');
    assert.deepEqual(navs, ['#/ship', '#/settings']);
  });
});

test('start: the clock moves only in sample mode for a page time more than 59 s away', () => {
  const c = docs(['core.js', 'boot.js']);
  const at = Date.parse('2026-03-10T08:00:00Z');
  // [now parameter, sample mode, wanted]
  const cases = [
    ['2026-03-10T08:00:59', true, false],
    ['2026-03-10T08:01:00', true, true],
    ['2026-03-10T07:59:00Z', true, true],
    ['2026-03-10', true, true],
    ['2026-03-10T08:05:00+03:00', true, false],
    ['2026-03-10T08:05:00', false, false],
    ['next week', true, false],
    [null, true, false],
  ];
  for (const [param, mock, want] of cases) assert.equal(c.bootClockWanted(param, mock, at), want, String(param));
});

test('routes: unknown views show home, overtaken renders are dropped, failures show an error card', async () => {
  const c = docs(['core.js']);
  const ids = fakeDom(c);
  for (const [hash, name, sub, q] of [['', 'home', '', ''], ['#/learned?tab=answers', 'learned', '', 'tab=answers'],
    ['#/doc/ab12/x', 'doc', 'ab12/x', ''], ['#/', 'home', '', '']]) {
    const r = c.parseHash(hash);
    assert.deepEqual([r.name, r.sub, r.q.toString()], [name, sub, q], hash);
  }
  const order = [];
  let release;
  c.VIEWS.home = {title: 'Documents', render: async () => order.push('home')};
  c.VIEWS.learned = {title: () => 'Learned', async render(root, r, stale) {
    await new Promise((res) => (release = res));
    order.push('learned ' + stale());
  }};
  c.VIEWS.bad = {render: async () => {
    throw Object.assign(new Error('x'), {code: 'doc_gone', api: true});
  }};
  assert.equal(c.viewFor('constructor'), c.VIEWS.home);
  assert.equal(c.viewFor('nothing'), c.VIEWS.home);

  c.location.hash = '#/learned';
  const slow = c.rerender(false);
  c.location.hash = '#/nothing';
  await c.rerender(false);
  release();
  await slow;
  assert.deepEqual(order, ['home', 'learned true']);
  assert.equal(c.document.title, 'Documents — Brinmar Docs');

  c.location.hash = '#/bad';
  await c.rerender(false);
  assert.equal(textOf(ids.view), 'Document not found.');
  assert.equal(c.document.title, 'Brinmar Docs');
});

test('navigation and the Outlook status chip', () => {
  const c = docs('core.js');
  const ids = fakeDom(c);
  ids.nav = c.document.createElement('nav');
  c.STATE = {learned: {templates: 12}};
  c.run("ROUTE = parseHash('#/doc/x')");
  c.renderNav();
  const entries = ids.nav.children.map((n) => [n.className, textOf(n)]);
  assert.deepEqual(entries, [['nav-h', 'Forms'], ['nav-i on', 'Documents'], ['nav-i', 'From Outlook'],
    ['nav-h', 'Data'], ['nav-i', 'Ship file'], ['nav-i', 'Learned12'], ['nav-h', 'Tools'], ['nav-i', 'Settings'],
    ['nav-i', 'Diagnostics']]);
  c.STATE = {learned: {templates: 0}};
  c.renderNav();
  assert.equal(textOf(ids.nav.children[5]), 'Learned');

  // [status, text, tone]
  const cases = [
    [{mock: true, connected: true}, 'Outlook (demo)', 'good'],
    [{mode: 'file', mock: false}, 'No Outlook (.eml)', 'warn'],
    [{mode: 'outlook', err: {code: 'com_gone'}}, 'No connection to Outlook', 'bad'],
    [{mode: 'outlook', connected: false}, 'Outlook closed — opens when needed', 'warn'],
    [{mode: 'outlook', connected: true, version: '16.0'}, 'Outlook', 'good'],
  ];
  for (const [st, text, tone] of cases) {
    const [key, got] = c.chipLook(st);
    assert.deepEqual([c.t(key), got], [text, tone], JSON.stringify(st));
  }
});

test('tips: step counts, missing elements skipped, started once 900 ms after a render, never with tour=0', () => {
  const mk = (search, storage) => {
    const c = docs(['core.js', 'help.js'], {search, storage});
    const timers = [];
    c.HT.after = (ms, fn) => timers.push({ms, fn});
    c.HT.cancel = () => {};
    c.HT.frame = () => 0;
    c.timers = timers;
    return c;
  };
  const c = mk('');
  const counts = Object.fromEntries(Object.entries(c.run('TOURS')).map(([k, v]) => [k, v.length]));
  assert.deepEqual(counts, {home: 8, doc: 9, ship: 7, learned: 4, outlook: 2, settings: 5});
  for (const [screen, steps] of Object.entries(c.run('TOURS'))) {
    for (const [, key] of steps) {
      for (const part of ['.t', '.x']) assert.ok(c.I18N.ru[key + part] && c.I18N.en[key + part], key + part);
    }
  }
  const shown = new Set(['#statusChip', '#btnHelp']);
  c.document.querySelector = (sel) => (shown.has(sel) ? {getClientRects: () => [1]} : null);
  assert.deepEqual([...c.tipStates('home')].flatMap((s, i) => (s === 'absent' ? [] : [i])), [5, 7]);

  c.run("ROUTE = parseHash('#/home')");
  c.afterRender(c.ROUTE);
  assert.deepEqual(c.timers.map((x) => x.ms), [900]);
  assert.equal(mk('?tour=0').tourWanted('home'), false);
  assert.equal(mk('?guide=fill').tourWanted('home'), false);
  assert.equal(mk('', {'bkx-tour-home': '1'}).tourWanted('home'), false);
  assert.equal(c.tourWanted('diag'), false);
  assert.equal(c.tourWanted('toString'), false);
  const p = mk('?tour=3');
  p.afterRender(p.parseHash('#/home'));
  p.afterRender(p.parseHash('#/home'));
  assert.deepEqual(p.timers.map((x) => x.ms), [450, 900]);
});

test('guide: scenarios and steps, every text in both languages, host variants', () => {
  const c = docs(['core.js', 'help.js']);
  assert.deepEqual([...c.run('GUIDES')].map((g) => [g.id, g.steps.length]),
    [['fill', 5], ['outlook', 4], ['learn', 4], ['ship', 4], ['ai', 4], ['legacy', 3]]);
  for (const g of c.run('GUIDES')) {
    g.steps.forEach((st, i) => {
      const base = 'g.' + g.id + '.' + (i + 1);
      for (const part of ['.t', '.x'].concat(st.tip ? ['.tip'] : [])) {
        assert.ok(c.I18N.ru[base + part] && c.I18N.en[base + part], base + part);
      }
    });
  }
  assert.equal(c.hubKey('g.ai.1', '.t'), 'g.ai.1');
  assert.equal(c.hubKey('tip.settings.3', '.t'), 'tip.settings.3');
  c.BKX.hubAI = true;
  assert.equal(c.hubKey('g.ai.1', '.t'), 'g.ai.1.hub');
  assert.equal(c.hubKey('tip.settings.3', '.t'), 'tip.settings.3.hub');
  assert.equal(c.hubKey('g.ai.2', '.t'), 'g.ai.2');
});

test('learning page: Russian plural forms of the tiles and the format icons', () => {
  const c = docs(['core.js', 'v-learned.js']);
  fakeDom(c);
  const forms = [['известный бланк', 'известных бланка', 'известных бланков'], ['known form', 'known forms']];
  // [count, Russian, English]
  for (const [n, ru, en] of [[1, 'известный бланк', 'known form'], [3, 'известных бланка', 'known forms'],
    [11, 'известных бланков', 'known forms'], [21, 'известный бланк', 'known forms'],
    [112, 'известных бланков', 'known forms'], [0, 'известных бланков', 'known forms']]) {
    assert.equal(inLang(c, 'ru').pluralWord(n, ...forms), ru, String(n));
    assert.equal(inLang(c, 'en').pluralWord(n, ...forms), en, String(n));
  }
  for (const [format, label, cls] of [['d', 'DOCX', 'fmt d'], ['x', 'XLSX', 'fmt x'], ['p', 'PDF', 'fmt p'],
    ['doc', 'DOC', 'fmt d legacy'], ['xls', 'XLS', 'fmt x legacy']]) {
    const n = c.lnFmtIcon(format);
    assert.deepEqual([n.textContent, n.className], [label, cls], format);
  }
  assert.equal(inLang(c, 'ru').t('ln.fields', 5) + ' · ' + c.t('ln.used', 2), '5 полей · использован 2×');
  assert.equal(c.esc(`<img src=x onerror="a">&'`), '&lt;img src=x onerror=&quot;a&quot;&gt;&amp;&#39;');
});
