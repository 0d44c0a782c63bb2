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
var I18N = {ru: {}, en: {}};
var L = 'en';
var STATE = null;
var STATUS = null;
var CLOCK = {srv: Date.now(), at: Date.now(), frozen: false};
var ROUTE = {name: '', sub: '', q: new URLSearchParams()};
var VIEWS = {};
var MODALS = [];
var LANG_HOOKS = [];
var SENT_COUNT = null;  // the pending count last posted to the host

// ---- storage (failures ignored everywhere) ----

function lsGet(k) {
  try {
    return window.localStorage.getItem(k);
  } catch (e) {
    return null;
  }
}
function lsSet(k, v) {
  try {
    window.localStorage.setItem(k, String(v));
  } catch (e) {
    /* storage unavailable */
  }
}

// ---- texts ----

// Adds texts: key -> [russian, english]; a text may be a function of the arguments.
function addI18n(map) {
  for (const k of Object.keys(map)) {
    const [ru, en] = map[k];
    if (ru !== undefined && ru !== null) I18N.ru[k] = ru;
    if (en !== undefined && en !== null) I18N.en[k] = en;
  }
}

// The text of the current language, else the English one, else the key; {0}…{9} filled.
function t(key, ...args) {
  let v = Object.hasOwn(I18N[L], key) ? I18N[L][key] : undefined;
  if (v === undefined && Object.hasOwn(I18N.en, key)) v = I18N.en[key];
  if (v === undefined) return key;
  if (typeof v === 'function') return v(...args);
  if (args.length) {
    v = v.replace(/\{(\d)\}/g, (m, i) =>
      i < args.length && args[i] !== undefined && args[i] !== null ? String(args[i]) : m);
  }
  return v;
}

function has(key) {
  return Object.hasOwn(I18N[L], key) || Object.hasOwn(I18N.en, key);
}

// Russian plural: 1 / 2-4 / 5-20 and their tens.
function ruPl(n, one, few, many) {
  n = Math.abs(Math.trunc(n));
  const d = n % 10, h = n % 100;
  if (d === 1 && h !== 11) return one;
  if (d >= 2 && d <= 4 && (h < 10 || h >= 20)) return few;
  return many;
}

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
  root = root || document;
  if (!root.querySelectorAll) return;
  const each = (attr, fn) =>
    root.querySelectorAll('[' + attr + ']').forEach((n) => fn(n, n.getAttribute(attr)));
  each('data-i18n', (n, k) => (n.textContent = t(k)));
  each('data-i18n-aria', (n, k) => n.setAttribute('aria-label', t(k)));
  each('data-i18n-title', (n, k) => (n.title = t(k)));
  each('data-i18n-ph', (n, k) => (n.placeholder = t(k)));
  each('data-setlang', (n, k) => n.setAttribute('aria-pressed', k === L ? 'true' : 'false'));
}

function setLang(lang) {
  if (lang !== 'ru' && lang !== 'en') return;
  if (!EMBED) lsSet('bkx-lang', lang);
  if (lang === L) return;
  L = lang;
  document.documentElement.lang = L;
  applyStatic();
  renderChrome();
  for (const fn of LANG_HOOKS) {
    try {
      fn(L);
    } catch (e) {
      console.error(e);
    }
  }
  rerender(true);
}

function onLang(fn) {
  LANG_HOOKS.push(fn);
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

function apiError(obj, status) {
  const e = new Error((obj && (obj.detail || obj.code)) || 'error');
  e.code = (obj && obj.code) || 'error';
  e.detail = obj && obj.detail !== undefined ? String(obj.detail) : '';
  if (obj && obj.hr) e.hr = obj.hr;
  e.status = status;
  e.api = true;
  return e;
}

// opts: method, body (JSON, or a text as it stands), form (FormData), raw, text.
async function api(path, opts) {
  const o = opts || {};
  const method = o.method || (o.body !== undefined || o.form ? 'POST' : 'GET');
  const headers = {'X-BKX': BKX.token || ''};
  let body;
  if (o.form) body = o.form;
  else if (o.body !== undefined) {
    headers['Content-Type'] = 'application/json';
    body = typeof o.body === 'string' ? o.body : JSON.stringify(o.body);
  }
  let r, text = '';
  try {
    r = await fetch(apiURL(path), {method, headers, body});
    if (o.raw) return r;
    text = await r.text();
  } catch (x) {
    throw apiError({code: 'net'}, 0);
  }
  let v = null, parsed = false;
  if (text) {
    try {
      v = JSON.parse(text);
      parsed = true;
    } catch (x) {
      v = null;
    }
  }
  if (o.text && !parsed) return text;
  if (r.status < 200 || r.status > 299) {
    const eo = v && typeof v === 'object' && v.error && typeof v.error === 'object'
      ? v.error : {code: 'http', detail: text.slice(0, 200)};
    throw apiError(eo, r.status);
  }
  return v;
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
  let s = detail ? t(key, detail) : t(key);
  if (ERR_APPEND.includes(e.code) && detail) s += ': ' + detail;
  return s;
}

// A token-protected address for plain links: the token rides in `t`.
function withToken(url) {
  const u = apiURL(url);
  return u + (u.indexOf('?') >= 0 ? '&' : '?') + 't=' + encodeURIComponent(BKX.token || '');
}

function download(url, name) {
  const a = document.createElement('a');
  a.href = withToken(url);
  if (name) a.download = name;
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  a.remove();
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

function setClock(now, frozen) {
  const ms = toMs(now);
  CLOCK = {srv: ms === null ? Date.now() : ms, at: Date.now(), frozen: !!frozen};
}

// The program's time in milliseconds.
function nowMs() {
  return CLOCK.frozen ? CLOCK.srv : CLOCK.srv + (Date.now() - CLOCK.at);
}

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

const MONTHS = {
  en: ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'],
  ru: ['янв', 'фев', 'мар', 'апр', 'мая', 'июн', 'июл', 'авг', 'сен', 'окт', 'ноя', 'дек'],
};
const pad2 = (n) => String(n).padStart(2, '0');

// Milliseconds of a time value (number, Date, RFC 3339 text); null when missing or the zero time.
function toMs(v) {
  if (v === null || v === undefined || v === '') return null;
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  const ms = v instanceof Date ? v.getTime() : Date.parse(String(v));
  if (!Number.isFinite(ms) || ms <= -62135596800000) return null;  // 0001-01-01 or earlier
  return ms;
}

const NF = new Map();  // number formats by language and decimals

// A number in the language's grouping with at most `dec` decimals (1 unless told);
// `fixed`: exactly `dec` decimals.
function nf(n, dec, fixed) {
  const d = dec === undefined ? 1 : dec, k = L + d + (fixed ? 'f' : '');
  let f = NF.get(k);
  if (!f) {
    f = new Intl.NumberFormat(L === 'ru' ? 'ru-RU' : 'en-US',
      {maximumFractionDigits: d, minimumFractionDigits: fixed ? d : 0});
    NF.set(k, f);
  }
  return f.format(Number(n) || 0);
}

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
  const units = L === 'ru' ? ['Б', 'КБ', 'МБ', 'ГБ'] : ['B', 'KB', 'MB', 'GB'];
  let b = Number(bytes);
  if (!(b > 0)) return '0 ' + units[0];
  let i = 0;
  while (b >= 1024 && i < 3) {
    b /= 1024;
    i++;
  }
  return nf(i === 0 ? Math.round(b) : b, i === 0 || b >= 10 ? 0 : 1) + ' ' + units[i];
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

function $(id) {
  return document.getElementById(id);
}

// HTML escaping of & < > " '.
function esc(s) {
  return String(s === null || s === undefined ? '' : s).replace(/[&<>"']/g, (c) =>
    ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;'})[c]);
}

// An element: attributes (on* take handlers, `class`, `text`, `dataset`), then children.
function el(tag, attrs, ...kids) {
  const n = document.createElement(tag);
  for (const k in attrs) {
    const v = attrs[k];
    if (v === undefined || v === null || v === false) continue;
    if (k === 'class') n.className = v;
    else if (k === 'text') n.textContent = v;
    else if (k === 'dataset') Object.assign(n.dataset, v);
    else if (k.startsWith('on') && typeof v === 'function') n.addEventListener(k.slice(2), v);
    else n.setAttribute(k, v === true ? '' : v);
  }
  elAppend(n, kids);
  return n;
}

function elAppend(n, kids) {
  for (const c of kids) {
    if (c === null || c === undefined || c === false) continue;
    if (Array.isArray(c)) elAppend(n, c);
    else n.appendChild(typeof c === 'object' ? c : document.createTextNode(String(c)));
  }
}

// Replaces a node's children; null, undefined and false stand for nothing.
function put(node, ...kids) {
  node.replaceChildren(...kids.flat().filter((k) => k !== null && k !== undefined && k !== false));
}

function onClick(id, fn) {
  const n = $(id);
  if (n) n.addEventListener('click', fn);
}

const ICO = {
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
};

const ICON_NODES = new Map();  // one drawn icon per name, cloned for each use

function icon(name) {
  const d = ICO[name] || ICO.dot;
  let s = ICON_NODES.get(d);
  if (!s) {
    const ns = 'http://www.w3.org/2000/svg';
    s = document.createElementNS(ns, 'svg');
    s.setAttribute('viewBox', '0 0 24 24');
    s.setAttribute('class', 'ico');
    s.setAttribute('aria-hidden', 'true');
    const p = document.createElementNS(ns, 'path');
    p.setAttribute('d', d);
    s.appendChild(p);
    ICON_NODES.set(d, s);
  }
  return s.cloneNode(true);
}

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

function debounce(fn, ms) {
  let h = null;
  return function (...a) {
    clearTimeout(h);
    h = setTimeout(() => fn.apply(this, a), ms);
  };
}

// The tips overlay or the guide is showing.
function overlayOpen() {
  const tour = $('tour'), guide = $('guide');
  return !!((tour && !tour.hidden) || (guide && !guide.hidden));
}

// ---- toasts and dialogs ----

let toastTimer = null;

// One toast at a time: 3.8 s, 8 s for an error, 9 s with an action ({label, fn}); `ms` sets
// another time.
function toast(msg, opts) {
  const o = opts || {};
  const root = $('toastRoot');
  if (!root) return;
  clearTimeout(toastTimer);
  root.textContent = '';
  const close = () => {
    clearTimeout(toastTimer);
    node.remove();
  };
  const node = el('div', {class: 'toast' + (o.err ? ' err' : ''), role: o.err ? 'alert' : 'status'},
    el('span', {class: 'toast-msg', text: msg}),
    o.action && el('button', {class: 'btn sm', type: 'button', text: o.action.label, onclick: () => {
      close();
      o.action.fn();
    }}),
    el('button', {class: 'toast-x', type: 'button', 'aria-label': t('c.close'), onclick: close}, icon('close')));
  root.appendChild(node);
  toastTimer = setTimeout(close, o.ms || (o.action ? 9000 : o.err ? 8000 : 3800));
}

function toastErr(e) {
  console.warn(e);
  toast(errText(e), {err: true});
}

// A dialog: {title, body (node or text), buttons: [{label, primary, danger, fn, keep, value}],
// wide, onClose}. Returns {el, close}.
function modal(opts) {
  const o = opts || {};
  const root = $('modalRoot');
  const back = el('div', {class: 'modal-back'});
  const prev = document.activeElement;
  const foot = el('div', {class: 'modal-foot'});
  let closed = false;
  const h = {el: back, close};
  function close(val) {
    if (closed) return;
    closed = true;
    back.remove();
    const i = MODALS.indexOf(h);
    if (i >= 0) MODALS.splice(i, 1);
    if (o.onClose) o.onClose(val);
    if (prev && prev.focus) prev.focus();
  }
  for (const b of o.buttons || []) {
    foot.appendChild(el('button', {
      type: 'button', class: 'btn' + (b.primary ? ' primary' : '') + (b.danger ? ' danger' : ''),
      'data-primary': b.primary ? '1' : null, text: b.label,
      onclick: async () => {
        if (b.fn) {
          const r = await b.fn(h);
          if (r === false || b.keep) return;
        }
        close(b.value);
      },
    }));
  }
  const xBtn = el('button', {type: 'button', class: 'modal-x', 'aria-label': t('c.close'), 'data-close': '1'},
    icon('close'));
  const box = el('div', {class: 'modal' + (o.wide ? ' wide' : ''), role: 'dialog', 'aria-modal': 'true',
    'aria-label': o.title || ''},
    el('div', {class: 'modal-head'}, el('h2', {text: o.title || ''}), xBtn),
    el('div', {class: 'modal-body'}, typeof o.body === 'string' ? el('p', {text: o.body}) : o.body),
    o.buttons && o.buttons.length ? foot : null);
  back.appendChild(box);
  back.addEventListener('click', (ev) => {
    if (ev.target === back || (ev.target.closest && ev.target.closest('[data-close]'))) close();
  });
  if (root) root.appendChild(back);
  MODALS.push(h);
  setTimeout(() => {
    const f = box.querySelector('[autofocus]') || foot.querySelector('[data-primary]') || xBtn;
    if (f && f.focus) f.focus();
  }, 30);
  return h;
}

function confirmBox(title, text, label, danger) {
  return new Promise((resolve) => {
    modal({
      title, body: text, onClose: (v) => resolve(v === true),
      buttons: [
        {label: t('c.cancel'), value: false},
        {label: label || t('c.ok'), primary: true, danger: !!danger, value: true},
      ],
    });
  });
}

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

// ---- routes and views ----

function parseHash(hash) {
  let h = String(hash || '');
  if (h.startsWith('#')) h = h.slice(1);
  if (h.startsWith('/')) h = h.slice(1);
  const qi = h.indexOf('?');
  const path = qi >= 0 ? h.slice(0, qi) : h;
  const q = new URLSearchParams(qi >= 0 ? h.slice(qi + 1) : '');
  const si = path.indexOf('/');
  const name = (si >= 0 ? path.slice(0, si) : path) || 'home';
  const sub = si >= 0 ? path.slice(si + 1) : '';
  return {name, sub, q};
}

function curHash() {
  return window.location.hash || '';
}

function go(hash) {
  if (curHash() === hash) rerender(false);
  else window.location.hash = hash;
}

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

let renderSeq = 0;

async function rerender(langOnly) {
  const prev = ROUTE;
  const r = parseHash(curHash());
  const v = viewFor(r.name);
  const same = prev.name === r.name && prev.sub === r.sub;
  if (langOnly && same && v && v.relang) {
    try {
      v.relang(ROUTE);
    } catch (e) {
      console.error(e);
    }
    renderNav();
    routePosted(setTitle());
    return;
  }
  const old = viewFor(prev.name);
  if (old && old.leave && !same) {
    try {
      old.leave(r);
    } catch (e) {
      console.error(e);
    }
  }
  ROUTE = r;
  const seq = ++renderSeq;
  const stale = () => seq !== renderSeq;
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
    try {
      afterRender(r);
    } catch (e) {
      console.error(e);
    }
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

function coreListen() {
  document.addEventListener('click', (ev) => {
    const b = ev.target.closest && ev.target.closest('[data-setlang]');
    if (b) {
      ev.preventDefault();
      setLang(b.getAttribute('data-setlang'));
    }
  });
  document.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && MODALS.length && !overlayOpen()) {
      ev.preventDefault();
      MODALS[MODALS.length - 1].close();
    }
  });
  window.addEventListener('hashchange', () => rerender(false));
  window.addEventListener('message', hostMessage);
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
  'err.generic': ['Что-то пошло не так', 'Something went wrong'],
  'err.net': ['Brinmar Docs не отвечает. Возможно, программа закрыта.',
    'Brinmar Docs is not responding. It may have been closed.'],
  'e.bad_file': ['Файл повреждён или это не бланк.', 'The file is damaged or not a form.'],
  'e.no_forms': ['В письме или архиве нет бланков (Excel, Word, PDF).', 'No forms (Excel, Word, PDF) in this e-mail or archive.'],
  'e.write_fail': ['Не удалось записать файл', "Couldn't write the file"],
  'e.too_big': ['Файл слишком велик: больше допустимого размера или мест для заполнения, чем бывает у бланка.', 'The file is too big: over the size limit, or more places to fill than a form has.'],
  'e.no_outlook': ['Outlook не подключён. Перетащите вложения из Outlook прямо на экран «Документы».',
    'Outlook is not connected. Drag the attachments from Outlook onto the Documents screen.'],
  'e.file_mode': ['Без Outlook это недоступно.', 'Not available without Outlook.'],
  'e.nothing_saved': ['Сначала сохраните заполненные бланки.', 'Save the filled forms first.'],
  'e.item_gone': ['Письмо не найдено — возможно, его переместили или удалили.',
    'E-mail not found — it may have been moved or deleted.'],
  'e.attach_missing': ['Файл не найден: {0}', 'File not found: {0}'],
  'e.attach_failed': ['Outlook не принял вложение', 'Outlook refused an attachment'],
  'e.com_noclass': ['Классический Outlook не установлен.', 'Classic Outlook is not installed.'],
  'e.com_busy': ['Outlook занят: закройте открытые в нём окна и повторите.',
    'Outlook is busy: close any open dialog in Outlook and try again.'],
  'e.com_timeout': ['Outlook не ответил вовремя. Проверьте, не открыто ли в нём окно «Программа пытается получить доступ…».',
    "Outlook didn't answer in time. Check for an open 'A program is trying to access…' window."],
  'e.com_denied': ['Outlook не дал доступ (окно безопасности).', 'Outlook denied access (security window).'],
  'e.com_busy_wait': ['Outlook ещё выполняет прошлую команду.', 'Outlook is still busy with the previous command.'],
  'e.com_error': ['Ошибка Outlook', 'Outlook error'],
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
  'e.ai_images_off': ['Для сканов нужно отдельное согласие: Настройки → ИИ → «Изображения сканов».',
    'Scans need a separate opt-in: Settings → AI → “Scanned page images”.'],
  'e.no_image': ['На странице нет изображения.', 'No image on the page.'],
  'e.doc_gone': ['Документ не найден.', 'Document not found.'],

  'c.close': ['Закрыть', 'Close'],
  'c.cancel': ['Отмена', 'Cancel'],
  'c.ok': ['OK', 'OK'],
  'c.delete': ['Удалить', 'Delete'],
  'c.loading': ['Загрузка…', 'Loading…'],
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
  'nav.settings': ['Настройки', 'Settings'],
  'nav.diag': ['Проверка', 'Diagnostics'],

  'st.checking': ['Проверка…', 'Checking…'],
  'st.demo': ['Outlook (демо)', 'Outlook (demo)'],
  'st.file': ['Без Outlook (.eml)', 'No Outlook (.eml)'],
  'st.noconn': ['Нет связи с Outlook', 'No connection to Outlook'],
  'st.closed': ['Outlook закрыт — откроется при необходимости', 'Outlook closed — opens when needed'],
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
