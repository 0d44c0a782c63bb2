// Client core of Brinmar Docs: texts and language, the API client and its error texts, the
// program clock, formats, small widgets, hash routes and the view registry, the page chrome and
// the messages with the host page when embedded. Handlers are attached from code only: the
// page's policy forbids inline handlers.
'use strict';

var BKX = window.BKX || {token: '', lang: 'en', mock: false, demo: false, version: '', base: '',
  hubAI: false, hubLang: false};
var QS = new URLSearchParams(window.location ? window.location.search : '');
// Embedded only inside a frame: a top-level window with embed=1 stays stand-alone.
var EMBED = QS.get('embed') === '1' && !!window.parent && window.parent !== window;
var STATE = null;
var STATUS = null;
var ROUTE = {name: '', sub: '', q: new URLSearchParams()};
var ROUTE_HOME = 'home';  // the route of an empty hash
var VIEWS = {};
var SENT_COUNT = null;  // the pending count last posted to the host

// ---- texts ----

// The noun for a count: ru [one, few, many], en [one, many].
function pluralWord(n, ru, en) {
  return L === 'ru' ? ruPl(n, ...ru) : Math.abs(n) === 1 ? en[0] : en[1];
}

// The interface language at start, first that applies; `store` tells to keep the choice.
function detectLang(o) {
  const ok = (x) => x === 'ru' || x === 'en';
  if (ok(o.param)) return {lang: o.param, store: !o.embed};
  if ((o.embed || o.hubLang) && ok(o.boot)) return {lang: o.boot, store: false};
  if (ok(o.stored)) return {lang: o.stored, store: false};
  if (ok(o.boot)) return {lang: o.boot, store: false};
  return {lang: /^(ru|uk|be|kk)/i.test(o.browser || '') ? 'ru' : 'en', store: false};
}

// Fills the marked elements of a root with the texts of the current language.
function applyStatic(root) {
  applyI18n(root);
}

function setLang(lang) {
  if (lang !== 'ru' && lang !== 'en') return;
  if (!EMBED) lsSet('bkx-lang', lang);
  if (lang === L) return;
  L = lang;
  document.documentElement.lang = L;
  applyStatic();
  renderChrome();
  langHooks();
  rerender(true);
}

// ---- API client ----

// The address of a path: one beginning with a single "/" is under the mount prefix.
function apiURL(path) {
  const p = String(path);
  if (!p.startsWith('/') || p.startsWith('//')) return p;
  let base = BKX.base;
  if (!base) {
    const here = (window.location && window.location.pathname) || '/';
    base = here.slice(0, here.lastIndexOf('/') + 1) || '/';
  }
  if (!base.endsWith('/')) base += '/';
  return base + p.slice(1);
}

// opts: method, body (JSON, or a text as it stands), form (FormData), raw, text.
async function api(path, opts) {
  return apiFetch(apiURL(path), opts, {'X-BKX': BKX.token || ''}, 'application/json');
}

// Codes whose detail, when present, follows the text after ": ".
const ERR_APPEND = ['com_error', 'ai_http', 'ai_error', 'attach_failed'];

// The user text of a failed call.
function errText(e) {
  if (!e) return t('err.generic');
  if (typeof e === 'string') return e;
  if (e.code === 'net') return t('err.net');
  const detail = e.api ? e.detail || '' : e.detail || e.message || '';
  let key = 'e.' + e.code;
  if (!e.code || !has(key)) return detail || t('err.generic');
  if (BKX.hubAI && has(key + '.hub')) key += '.hub';
  let s = detail ? t(key, detail) : tBare(key);
  if (ERR_APPEND.includes(e.code) && detail) s += ': ' + detail;
  return s;
}

// An address for a plain link (a download, a new tab), which cannot send the token header:
// `dl` holds a ticket that opens it once, within a minute.
async function withTicket(url) {
  const u = apiURL(url);
  const r = await api('/api/dl', {body: {}});
  return u + (u.indexOf('?') >= 0 ? '&' : '?') + 'dl=' + encodeURIComponent((r && r.dl) || '');
}

// Saves the file of a token-protected address; a failure is a toast.
async function download(url, name) {
  try {
    downloadURL(await withTicket(url), name);
  } catch (e) {
    toastErr(e);
  }
}

// ---- host page (embedded mode) ----

function hostPost(msg) {
  if (!EMBED) return;
  window.parent.postMessage(msg, window.location.origin);
}

// A message from the host page; anything from another window or origin is dropped.
function hostMessage(ev) {
  if (!EMBED || ev.source !== window.parent || ev.origin !== window.location.origin) return false;
  const m = ev.data;
  if (!m || typeof m !== 'object') return false;
  if (m.type === 'bxh-lang') setLang(m.lang);
  else if (m.type === 'bxh-theme') {
    if (typeof bkxTheme === 'function') bkxTheme(m.theme);
  } else if (m.type === 'bxh-nav') {
    if (typeof m.hash !== 'string' || !m.hash.startsWith('#')) return false;
    go(m.hash);
  } else if (m.type === 'bxh-help') {
    if (m.what === 'tour') {
      if (typeof tourStart === 'function') tourStart(ROUTE.name, 1, false);
    } else if (typeof guideOpen === 'function') guideOpen('', 0);
  } else return false;
  return true;
}

// Shows a screen of the host: asked of the host when embedded, the module's own screen in a
// stand-alone window without the host's AI, nothing with it.
function openHub(hash) {
  if (EMBED) hostPost({type: 'bkx-open', hash});
  else if (!BKX.hubAI) go(hash);
}

// ---- state and clock ----

async function loadState() {
  const s = await api('/api/state');
  STATE = s || {};
  setClock(STATE.now, STATE.frozen);
  const n = Number(STATE.pending) || 0;
  if (n !== SENT_COUNT) {
    SENT_COUNT = n;
    hostPost({type: 'bkx-count', docs: n});
  }
  return STATE;
}

// ---- formats ----

// Day, month and time; the year only when it is not the program's current year.
function fmtDT(v) {
  const ms = toMs(v);
  if (ms === null) return '—';
  const d = new Date(ms), y = new Date(nowMs()).getFullYear();
  return pad2(d.getDate()) + ' ' + MONTHS[L][d.getMonth()] +
    (d.getFullYear() !== y ? ' ' + d.getFullYear() : '') + ' ' + pad2(d.getHours()) + ':' + pad2(d.getMinutes());
}

function fmtDay(v) {
  const ms = toMs(v);
  if (ms === null) return '—';
  const d = new Date(ms);
  return pad2(d.getDate()) + ' ' + MONTHS[L][d.getMonth()] + ' ' + d.getFullYear();
}

// A text beginning with a year-month-day date as day, month and year; any other text unchanged.
function fmtIsoDate(s) {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(String(s === null || s === undefined ? '' : s));
  if (!m || +m[2] < 1 || +m[2] > 12) return s;
  return m[3] + ' ' + MONTHS[L][+m[2] - 1] + ' ' + m[1];
}

function relTime(v) {
  const ms = toMs(v);
  if (ms === null) return '—';
  const diff = nowMs() - ms;
  if (diff < 60000 && diff > -60000) return t('rel.now');
  if (diff > 0 && diff < 3600000) return t('rel.min', Math.floor(diff / 60000));
  if (diff > 0 && diff < 86400000) return t('rel.h', Math.round(diff / 3600000));
  return fmtDT(ms);
}

function fmtSize(bytes) {
  return sizeText(bytes, false);
}

function fmtSec(secs) {
  const s = Number(secs) || 0;
  if (s < 60) return Math.max(1, Math.round(s)) + (L === 'ru' ? ' с' : ' s');
  return Math.round(s / 60) + (L === 'ru' ? ' мин' : ' min');
}

function fmtMoney(amount, cur) {
  const v = Number(amount) || 0;
  const n = v > 0 && v < 0.01 ? '<' + nf(0.01, 2, true) : nf(v, 2, true);
  const c = String(cur || '').toUpperCase();
  if (c === 'USD') return '$' + n;
  if (c === 'EUR') return '€' + n;
  return c ? n + ' ' + c : n;
}

// ---- small DOM helpers ----

const ICO = Object.assign(ICONS, {
  home: 'M4 11l8-7 8 7v9H4zM10 20v-6h4v6',
  outlook: 'M3 6h18v12H3zM3 6l9 7 9-7',
  ship: 'M3 16l2 4h14l2-4zM6 16V9h12v7M12 4v5',
  learned: 'M4 6l8-3 8 3-8 3zM7 8v5c0 2 10 2 10 0V8M20 6v6',
  settings: 'M12 15a3 3 0 100-6 3 3 0 000 6zM19 12l2-1-2-4-2 1-2-2V4h-4v2l-2 2-2-1-2 4 2 1v2l-2 1 2 4 2-1 2 2v2h4v-2l2-2 2 1 2-4-2-1z',
  diag: 'M3 12h4l3-7 4 14 3-7h4',
  doc: 'M6 3h9l4 4v14H6zM15 3v4h4',
  close: 'M6 6l12 12M18 6L6 18',
  upload: 'M12 16V4M7 9l5-5 5 5M4 20h16',
  download: 'M12 4v12M7 11l5 5 5-5M4 20h16',
  dot: 'M12 14a2 2 0 100-4 2 2 0 000 4z',
});

// ---- value badges ----

const SOURCES = ['mail', 'manual', 'learned', 'derived', 'typed', 'answer', 'AI', 'template'];

// The badge of a value's source or reason; an unknown source shows as manual.
function srcBadge(src) {
  const s = SOURCES.includes(src) ? src : 'manual';
  return el('span', {class: 'badge src-' + s.toLowerCase(), text: t('src.' + s)});
}

// The file badge of a document: XLSX, XLS, DOCX, DOC, PDF or SCAN, else the extension's first
// four letters; a legacy file by its legacy format.
function fmtIcon(name, format, legacy) {
  let label;
  if (legacy) label = String(legacy).toUpperCase();
  else if (format === 'scan') label = 'SCAN';
  else if (format === 'pdf-form' || format === 'pdf-flat') label = 'PDF';
  else {
    const m = /\.([^.]+)$/.exec(String(name || ''));
    label = m ? m[1].slice(0, 4).toUpperCase() : '';
  }
  const kind = /^XLS/.test(label) ? 'x' : /^DOC/.test(label) ? 'd' : /^(PDF|SCAN)$/.test(label) ? 'p' : '';
  return el('span', {class: 'fmt ' + kind + (legacy ? ' legacy' : ''), text: label || '?'});
}

// The confidence counts of a document as badges (numbers only, escaped all the same).
function countsHTML(c) {
  const o = c || {};
  return '<span class="counts">' + [['green', 'good'], ['yellow', 'warn'], ['red', 'bad']]
    .filter(([k]) => Number(o[k]) > 0)
    .map(([k, cls]) => '<span class="badge ' + cls + '" title="' + esc(t('conf.' + k)) + '">' +
      esc(nf(o[k], 0)) + '</span>').join('') + '</span>';
}

// ---- toasts and dialogs ----

// The text of a JSON file the user picks; null when none is picked.
function pickJSON() {
  const inp = $('pickJSON');
  if (!inp) return Promise.resolve(null);
  return new Promise((resolve) => {
    const done = (v) => {
      inp.removeEventListener('change', onChange);
      inp.removeEventListener('cancel', onCancel);
      inp.value = '';
      resolve(v);
    };
    const onChange = () => {
      const f = inp.files && inp.files[0];
      if (!f) return done(null);
      f.text().then(done, () => done(null));
    };
    const onCancel = () => done(null);
    inp.addEventListener('change', onChange);
    inp.addEventListener('cancel', onCancel);
    inp.click();
  });
}

// A toast's time: 3.8 s, 8 s for an error, 9 s with an action; `ms` sets another.
function toastTime(o) {
  return o.ms || (o.action ? 9000 : o.err ? 8000 : 3800);
}

// ---- routes and views ----

// The view of a route name: a name without a registered view (or inherited from Object) is home.
function viewFor(name) {
  return (Object.hasOwn(VIEWS, name) && VIEWS[name]) || (Object.hasOwn(VIEWS, 'home') && VIEWS.home) || null;
}

function viewText(v, member) {
  const x = v && v[member];
  return typeof x === 'function' ? x(ROUTE) : x || '';
}

// The page and document titles from the view; posted to the host when embedded.
function setTitle() {
  const v = viewFor(ROUTE.name);
  const title = viewText(v, 'title'), sub = viewText(v, 'sub');
  const pt = $('pageTitle'), ps = $('pageSub');
  if (pt) pt.textContent = title || 'Brinmar Docs';
  if (ps) ps.textContent = sub;
  document.title = title ? title + ' — Brinmar Docs' : 'Brinmar Docs';
  return {title, sub};
}

// Tells the host the route and its titles (embedded mode only).
function routePosted(tt) {
  hostPost({type: 'bkx-route', hash: curHash() || '#/home', title: tt.title, sub: tt.sub});
}


async function rerender(langOnly) {
  const prev = ROUTE;
  const r = parseHash(curHash());
  const v = viewFor(r.name);
  const same = prev.name === r.name && prev.sub === r.sub;
  if (langOnly && same && v && v.relang) {
    safeCall(() => v.relang(ROUTE));
    renderNav();
    routePosted(setTitle());
    return;
  }
  const old = viewFor(prev.name);
  if (old && old.leave && !same) {
    safeCall(() => old.leave(r));
  }
  ROUTE = r;
  const stale = renderTicket();
  const view = $('view');
  const root = el('div', {id: 'v-' + r.name, class: 'v'});
  if (view) put(view, root);
  renderNav();
  setTitle();
  if (!langOnly) window.scrollTo(0, 0);
  if (v) {
    try {
      await v.render(root, r, stale);
    } catch (e) {
      console.warn(e);
      if (!stale()) put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
    }
  }
  if (stale()) return;
  routePosted(setTitle());
  if (typeof afterRender === 'function') {
    safeCall(() => afterRender(r));
  }
}

// ---- chrome ----

const NAV = [
  ['nav.forms', [['home', 'nav.home'], ['outlook', 'nav.outlook']]],
  ['nav.data', [['ship', 'nav.ship'], ['learned', 'nav.learned']]],
  ['nav.tools', [['settings', 'nav.settings'], ['diag', 'nav.diag']]],
];

// The highlighted entry: the document view belongs to Documents.
function navCurrent(name) {
  return name === 'doc' ? 'home' : name;
}

function renderNav() {
  const nav = $('nav');
  if (!nav) return;
  const cur = navCurrent(ROUTE.name);
  const learned = Number(STATE && STATE.learned && STATE.learned.templates) || 0;
  const kids = [];
  for (const [head, items] of NAV) {
    kids.push(el('div', {class: 'nav-h', text: t(head)}));
    for (const [name, key] of items) {
      kids.push(el('a', {class: 'nav-i' + (name === cur ? ' on' : ''), href: '#/' + name,
        'aria-current': name === cur ? 'page' : null, dataset: {nav: name}},
        icon(name), el('span', {text: t(key)}),
        name === 'learned' && learned ? el('span', {class: 'nav-n', text: nf(learned, 0)}) : null));
    }
  }
  put(nav, kids);
}

// Look of the Outlook status chip: [text key, tone].
function chipLook(st) {
  if (!st) return ['st.checking', ''];
  if (st.mock) return ['st.demo', 'good'];
  if (st.mode === 'file') return ['st.file', 'warn'];
  if (st.err) return ['st.noconn', 'bad'];
  if (!st.connected) return ['st.closed', 'warn'];
  return ['st.ok', 'good'];
}

function renderChip() {
  const chip = $('statusChip');
  if (!chip) return;
  const [key, tone] = chipLook(STATUS || (STATE && STATE.status));
  chip.className = 'chip' + (tone ? ' ' + tone : ' busy');
  const tx = chip.querySelector('.chip-t');
  if (tx) tx.textContent = t(key);
  chip.title = t('st.tip');
}

function renderShip() {
  const card = $('shipCard');
  if (!card) return;
  const s = STATE || {};
  const name = [s.prefix, s.vessel].filter(Boolean).join(' ');
  const line = [s.imo ? 'IMO ' + s.imo : '', s.port || ''].filter(Boolean).join(' · ');
  put(card, name ? el('div', {class: 'ship-n', text: name}) : null, line ? el('div', {class: 'muted', text: line}) : null);
}

function renderChrome() {
  const ver = $('ver');
  if (ver) ver.textContent = BKX.version ? 'v' + BKX.version : '';
  renderShip();
  renderChip();
  renderNav();
}

async function refreshStatus(full) {
  try {
    STATUS = await api('/api/status' + (full ? '?refresh=1' : ''));
  } catch (e) {
    STATUS = {err: {code: e.code}};
  }
  renderChip();
  return STATUS;
}

// ---- start ----

// Closes the help menu.
function menusClose() {
  const m = $('helpMenu'), b = $('btnHelp');
  if (m) m.hidden = true;
  if (b) b.setAttribute('aria-expanded', 'false');
}

function coreListen() {
  window.addEventListener('hashchange', () => rerender(false));
  window.addEventListener('message', hostMessage);
  onClick('btnHelp', (ev) => {
    ev.stopPropagation();
    const m = $('helpMenu');
    m.hidden = !m.hidden;
    $('btnHelp').setAttribute('aria-expanded', m.hidden ? 'false' : 'true');
  });
  document.addEventListener('click', (ev) => {
    if (!(ev.target.closest && ev.target.closest('#helpMenu'))) menusClose();
  });
  onClick('miDiag', () => {
    menusClose();
    go('#/diag');
  });
}

(function () {
  const nav = typeof navigator !== 'undefined' ? navigator : {};
  const d = detectLang({param: QS.get('lang'), embed: EMBED, hubLang: !!BKX.hubLang,
    stored: lsGet('bkx-lang'), boot: BKX.lang, browser: nav.language || ''});
  L = d.lang;
  if (d.store) lsSet('bkx-lang', L);
})();
coreListen();

// ---- texts of the core ----

addI18n({
  'err.net': ['Brinmar Docs не отвечает. Возможно, программа закрыта.',
    'Brinmar Docs is not responding. It may have been closed.'],
  'e.bad_file': ['Файл повреждён или это не бланк.', 'The file is damaged or not a form.'],
  'e.no_forms': ['В письме или архиве нет бланков (Excel, Word, PDF).', 'No forms (Excel, Word, PDF) in this e-mail or archive.'],
  'e.no_outlook': ['Outlook не подключён. Перетащите вложения из Outlook прямо на экран «Документы».',
    'Outlook is not connected. Drag the attachments from Outlook onto the Documents screen.'],
  'e.file_mode': ['Без Outlook это недоступно.', 'Not available without Outlook.'],
  'e.nothing_saved': ['Сначала сохраните заполненные бланки.', 'Save the filled forms first.'],
  'e.attach_missing': ['Файл не найден: {0}', 'File not found: {0}'],
  'e.com_noclass': ['Классический Outlook не установлен.', 'Classic Outlook is not installed.'],
  'e.com_busy': ['Outlook занят: закройте открытые в нём окна и повторите.',
    'Outlook is busy: close any open dialog in Outlook and try again.'],
  'e.com_timeout': ['Outlook не ответил вовремя. Проверьте, не открыто ли в нём окно «Программа пытается получить доступ…».',
    "Outlook didn't answer in time. Check for an open 'A program is trying to access…' window."],
  'e.com_denied': ['Outlook не дал доступ (окно безопасности).', 'Outlook denied access (security window).'],
  'e.com_busy_wait': ['Outlook ещё выполняет прошлую команду.', 'Outlook is still busy with the previous command.'],
  'e.com_gone': ['Связь с Outlook потеряна — повторите.', 'Lost connection to Outlook — try again.'],
  'e.no_office': ['Microsoft Office не найден — старые .doc/.xls не открыть. Сохраните бланк в Word/Excel как .docx/.xlsx или установите Office/LibreOffice.',
    'Microsoft Office not found — legacy .doc/.xls cannot be opened. Save the form as .docx/.xlsx or install Office/LibreOffice.'],
  'e.convert_fail': ['Office не смог преобразовать файл.', 'Office could not convert the file.'],
  'e.import_bad': ['Это не файл Brinmar Docs.', 'This is not a Brinmar Docs file.'],
  'e.import_empty': ['В файле нет данных.', 'The file contains no data.'],
  'e.ai_off': ['ИИ-помощник выключен (Настройки).', 'The AI helper is off (Settings).'],
  'e.ai_nokey': ['Не указан ключ API (Настройки → ИИ-помощник).', 'No API key (Settings → AI helper).'],
  'e.ai_offline': ['Нет интернета — ИИ недоступен. Программа работает дальше без него.',
    'No internet — AI is unavailable. Everything else keeps working offline.'],
  'e.ai_timeout': ['ИИ не ответил вовремя (спутник медленный?). Можно повторить позже.',
    'The AI did not answer in time (slow satellite?). Try again later.'],
  'e.ai_auth': ['Ключ API не принят.', 'The API key was rejected.'],
  'e.ai_busy': ['Сервис ИИ перегружен — попробуйте позже.', 'The AI service is overloaded — try later.'],
  'e.ai_model': ['Модель не найдена — проверьте название.', 'Model not found — check the name.'],
  'e.ai_http': ['Ошибка сервиса ИИ', 'AI service error'],
  'e.ai_private.hub': ['Встроенный ИИ Brinmar сканы не принимает: на его бесплатном уровне не отправляются изображения и личные данные. Распознайте текст в Brinmar PDF (Все инструменты → Распознать текст) и перетащите файл сюда — дальше всё заполнится без ИИ или с ним.',
    'The built-in Brinmar AI does not take scans: its free tier sends no images or personal data. Recognize the text in Brinmar PDF (All tools → Recognize text) and drop the file here — the rest works with or without AI.'],
  'e.ai_images_off.hub': ['Для сканов нужно согласие: Настройки Brinmar → ИИ-помощник → «Отправлять изображения сканов».',
    'Scans need an opt-in: Brinmar Settings → AI helper → “Send scanned page images”.'],
  'e.ai_off.hub': ['ИИ-помощник выключен (Настройки Brinmar → ИИ-помощник).', 'The AI helper is off (Brinmar Settings → AI helper).'],
  'e.ai_nokey.hub': ['ИИ-помощник не настроен: нет ключа (Настройки Brinmar → ИИ-помощник).',
    'The AI helper is not set up: no key (Brinmar Settings → AI helper).'],
  'e.ai_budget': ['Лимит расходов на ИИ исчерпан (Настройки Brinmar → ИИ-помощник).',
    'The AI spending limit is reached (Brinmar Settings → AI helper).'],
  'e.ai_error': ['Ошибка ИИ', 'AI error'],
  'e.zip_password': ['Архив защищён паролем — распакуйте его и перетащите бланки.',
    'The archive is password-protected — unpack it and drop the forms.'],
  'e.ai_badjson': ['ИИ ответил не по формату — ничего не изменено.', 'The AI reply was not in the expected format — nothing changed.'],
  'e.ai_nothing': ['Все поля уже определены — спрашивать ИИ не о чем.', 'All fields are already resolved — nothing to ask.'],
  'e.no_image': ['На странице нет изображения.', 'No image on the page.'],
  'e.doc_gone': ['Документ не найден.', 'Document not found.'],

  'c.delete': ['Удалить', 'Delete'],
  'rel.now': ['только что', 'just now'],
  'rel.min': ['{0} мин назад', '{0} min ago'],
  'rel.h': ['{0} ч назад', '{0} h ago'],

  'sh.menu': ['Меню', 'Menu'],
  'sh.help': ['Справка', 'Help'],
  'sh.miGuide': ['Пошаговое руководство', 'Step-by-step guide'],
  'sh.miTour': ['Подсказки к этому экрану', 'Tips for this screen'],
  'sh.miDiag': ['Диагностика', 'Diagnostics'],
  'nav.forms': ['Бланки', 'Forms'],
  'nav.data': ['Данные', 'Data'],
  'nav.tools': ['Инструменты', 'Tools'],
  'nav.home': ['Документы', 'Documents'],
  'nav.outlook': ['Из Outlook', 'From Outlook'],
  'nav.ship': ['Судовой файл', 'Ship file'],
  'nav.learned': ['Выучено', 'Learned'],
  'nav.diag': ['Проверка', 'Diagnostics'],

  'st.demo': ['Outlook (демо)', 'Outlook (demo)'],
  'st.file': ['Без Outlook (.eml)', 'No Outlook (.eml)'],
  'st.ok': ['Outlook', 'Outlook'],
  'st.tip': ['Связь с Outlook. Нажмите, чтобы проверить', 'Outlook connection. Click to check'],

  'src.mail': ['из Brinmar Mail', 'from Brinmar Mail'],
  'src.manual': ['из судового файла', 'from Ship file'],
  'src.learned': ['выучено', 'learned'],
  'src.derived': ['вычислено', 'calculated'],
  'src.typed': ['введено', 'typed'],
  'src.answer': ['прежний ответ', 'earlier answer'],
  'src.AI': ['ИИ', 'AI'],
  'src.template': ['по памяти', 'from memory'],
  'conf.green': ['точно', 'sure'],
  'conf.yellow': ['проверить', 'check'],
  'conf.red': ['нет данных', 'no data'],
  'conf.skip': ['оставить пустым', 'left blank'],
  'fmt.xlsx': ['Excel', 'Excel'],
  'fmt.docx': ['Word', 'Word'],
  'fmt.pdf-form': ['PDF-форма', 'PDF form'],
  'fmt.pdf-flat': ['Плоский PDF', 'Flat PDF'],
  'fmt.scan': ['Скан', 'Scan'],
  'fmt.legacy': ['Старый формат', 'Legacy format'],
  'fmt.unsupported': ['Не бланк', 'Not a form'],
});
