// Client core: texts and language, API client, program clock, formats, dialogs and toasts,
// hash routes and the screen registry, the page frame, reminders, keep-alive and the bridge to
// the documents frame. Every later script builds on these globals. Handlers are attached from
// code only: the page's policy forbids inline handlers.
'use strict';

var BQX = window.BQX || {demo: false, lang: 'en', mock: false, token: '', version: ''};
var QS = new URLSearchParams(window.location ? window.location.search : '');
var STATE = null;
var ROUTE = {name: 'today', sub: '', q: new URLSearchParams()};
var ROUTE_HOME = 'today';  // the route of an empty hash
var VIEWS = {};
var NAVCNT = {};
var REMS = [];
var STATUS = null;
var DOCS = {loaded: false, title: '', sub: '', hash: '#/home'};

// ---- texts ----

// The interface language at start, first that applies.
function chooseLang(param, stored, boot, browser) {
  const ok = (x) => x === 'ru' || x === 'en';
  if (ok(param)) return param;
  if (ok(stored)) return stored;
  if (ok(boot)) return boot;
  return /^(ru|uk|be|kk)\b/i.test(browser || '') ? 'ru' : 'en';
}

function setLang(lang) {
  if (lang !== 'ru' && lang !== 'en') return;
  lsSet('bqx-lang', lang);
  if (lang === L) return;
  L = lang;
  document.documentElement.lang = L;
  applyI18n();
  renderFrame();
  langHooks();
  api('/api/ui/lang', {body: {lang: L}}).catch(() => {});
  docsPost({type: 'bxh-lang', lang: L});
  rerender(true);
}

// ---- API client ----

async function api(path, opts) {
  return apiFetch(path, opts, {'X-BQX': BQX.token || ''}, null);
}

function errText(e) {
  if (!e) return t('err.generic');
  if (typeof e === 'string') return e;
  if (e.code === 'net') return t('err.net');
  const detail = e.detail !== undefined ? e.detail : e.api ? '' : e.message || '';
  let s;
  if (e.code && has('e.' + e.code)) {
    s = detail ? t('e.' + e.code, detail) : tBare('e.' + e.code);
    if ((e.code === 'com_error' || e.code === 'attach_failed') && detail) s += ': ' + detail;
  } else s = detail || t('err.generic');
  // The result code once: a system text often names it already ("Unknown error 0x80004005").
  if (e.hr && !s.toLowerCase().includes(String(e.hr).toLowerCase())) s += ' (' + e.hr + ')';
  return s;
}

// An address for a plain link (a download, a new tab, an image), which cannot send the token
// header: `dl` holds a ticket that opens it once, within a minute.
async function withTicket(url) {
  const r = await api('/api/dl', {body: {}});
  return url + (url.indexOf('?') >= 0 ? '&' : '?') + 'dl=' + encodeURIComponent((r && r.dl) || '');
}

// Saves the file of a token-protected address; a failure is a toast.
async function download(url, name) {
  try {
    downloadURL(await withTicket(url), name);
  } catch (e) {
    toastErr(e);
  }
}

// Opens a token-protected address in a new tab (the click's activation outlasts the ticket's
// call); a failure is a toast.
async function openTab(url) {
  try {
    window.open(await withTicket(url), '_blank');
  } catch (e) {
    toastErr(e);
  }
}

// ---- state and clock ----

async function loadState() {
  const s = await api('/api/state');
  STATE = s || {};
  setClock(STATE.now, STATE.frozen);
  if (STATE.status) STATUS = STATE.status;
  return STATE;
}

function P() {
  return (STATE && STATE.profile) || {};
}

// The ship's zone in minutes east of UTC.
function shipTz() {
  const tz = Number(P().tz);
  return Number.isInteger(tz) && tz >= -720 && tz <= 840 ? tz : 0;
}

// ---- formats ----

// Calendar fields of an instant in a zone given in minutes east of UTC.
function civil(ms, tz) {
  const d = new Date(ms + (tz || 0) * 60000);
  return {
    y: d.getUTCFullYear(), mo: d.getUTCMonth(), d: d.getUTCDate(),
    h: d.getUTCHours(), mi: d.getUTCMinutes(),
  };
}

// A date-only text stands for that calendar day in any zone.
function zoneOf(v, tz) {
  if (typeof v === 'string' && DATE_ONLY.test(v)) return 0;
  return tz === undefined || tz === null ? shipTz() : tz;
}

function zoneLabel(min) {
  min = Math.trunc(Number(min) || 0);
  if (min === 0) return 'UTC';
  const a = Math.abs(min), h = Math.floor(a / 60), m = a % 60;
  return 'UTC' + (min < 0 ? '\u2212' : '+') + h + (m ? ':' + pad2(m) : '');
}

function fmtDate(v, tz) {
  const ms = toMs(v);
  if (ms === null) return '—';
  const c = civil(ms, zoneOf(v, tz));
  return pad2(c.d) + ' ' + MONTHS[L][c.mo] + ' ' + c.y;
}

function fmtTime(v, tz) {
  const ms = toMs(v);
  if (ms === null) return '—';
  const c = civil(ms, zoneOf(v, tz));
  return pad2(c.h) + ':' + pad2(c.mi);
}

function fmtDateTime(v, tz) {
  const ms = toMs(v);
  if (ms === null) return '—';
  const z = zoneOf(v, tz);
  const c = civil(ms, z), cur = civil(nowMs(), z);
  return pad2(c.d) + ' ' + MONTHS[L][c.mo] + (c.y !== cur.y ? ' ' + c.y : '') + ' ' +
    pad2(c.h) + ':' + pad2(c.mi);
}

// A number in the language's grouping; `dec` decimals at most (exactly, when `fixed`).
function fmtNum(n, dec, fixed) {
  return nf(n, dec, fixed);
}

function fmtDur(minutes) {
  const m = Math.round(Math.abs(Number(minutes) || 0));
  const ru = L === 'ru';
  if (m < 60) return m + (ru ? ' мин' : ' min');
  if (m < 48 * 60) {
    const h = Math.floor(m / 60), r = m % 60;
    return h + (ru ? ' ч' : ' h') + (h < 10 && r ? ' ' + r + (ru ? ' мин' : ' min') : '');
  }
  const d = Math.floor(m / 1440), h = Math.floor((m % 1440) / 60);
  return d + (ru ? ' ' + ruPl(d, 'день', 'дня', 'дней') : ' d') + (h ? ' ' + h + (ru ? ' ч' : ' h') : '');
}

function fmtRel(v) {
  const ms = toMs(v);
  if (ms === null) return '—';
  const diff = (ms - nowMs()) / 60000;
  if (Math.abs(diff) < 1) return t('rel.now');
  return diff > 0 ? t('rel.in', fmtDur(diff)) : t('rel.ago', fmtDur(diff));
}

function fmtSize(bytes) {
  return sizeText(bytes, true);
}

function fmtSecs(secs) {
  const s = Number(secs);
  const ru = L === 'ru';
  if (!(s > 0)) return ru ? '0 сек' : '0 s';
  if (s < 60) return Math.max(1, Math.round(s)) + (ru ? ' сек' : ' s');
  if (s < 3600) {
    const m = Math.floor(s / 60), r = Math.round(s % 60);
    return m + (ru ? ' мин' : ' min') + (m < 10 && r ? ' ' + r + (ru ? ' сек' : ' s') : '');
  }
  return fmtDur(s / 60);
}

function fmtMoney(amount, cur) {
  const v = Number(amount) || 0;
  const n = fmtNum(v, Math.abs(v) < 10 ? 2 : 0, true);
  const c = String(cur || '').toUpperCase();
  if (!c || c === 'USD') return '$' + n;
  if (c === 'EUR') return '€' + n;
  return n + ' ' + c;
}

// ---- small DOM helpers ----

// Fills every element marked data-icon with its icon.
function iconsFill(root) {
  (root || document).querySelectorAll('[data-icon]').forEach((n) => {
    if (!n.firstChild) n.appendChild(icon(n.getAttribute('data-icon')));
  });
}

Object.assign(ICONS, {
  today: 'M4 5h16v15H4zM4 10h16M9 3v4M15 3v4',
  ask: 'M4 5h16v11H9l-5 4z',
  reports: 'M6 3h9l4 4v14H6zM9 12h7M9 16h7',
  attach: 'M8 12l6-6a3 3 0 014 4l-8 8a5 5 0 01-7-7l7-7',
  deadlines: 'M12 7v5l3 3M12 21a9 9 0 110-18 9 9 0 010 18z',
  clock: 'M12 7v5l3 3M12 21a9 9 0 110-18 9 9 0 010 18z',
  replies: 'M10 8L4 13l6 5M4 13h10a6 6 0 016 6',
  mail: 'M3 6h18v12H3zM3 6l9 7 9-7',
  doc: 'M6 3h9l4 4v14H6zM15 3v4h4',
  ship: 'M3 16l2 4h14l2-4zM6 16V9h12v7M12 4v5',
  crew: 'M9 11a3 3 0 100-6 3 3 0 000 6zM3 20a6 6 0 0112 0M17 11a3 3 0 000-6M21 20a6 6 0 00-4-5.6',
  cert: 'M5 4h14v12H5zM9 20l3-2 3 2v-4H9z',
  engine: 'M12 15a3 3 0 100-6 3 3 0 000 6zM12 2v3M12 19v3M2 12h3M19 12h3',
  tools: 'M14 6l4 4-9 9H5v-4zM13 7l4 4',
  search: 'M11 18a7 7 0 110-14 7 7 0 010 14zM16 16l5 5',
  bell: 'M6 16V11a6 6 0 0112 0v5l2 2H4zM10 20h4',
  safety: 'M12 3l8 3v6c0 5-4 8-8 9-4-1-8-4-8-9V6z',
  settings: 'M12 15a3 3 0 100-6 3 3 0 000 6zM19 12l2-1-2-4-2 1-2-2V4h-4v2l-2 2-2-1-2 4 2 1v2l-2 1 2 4 2-1 2 2v2h4v-2l2-2 2 1 2-4-2-1z',
  close: 'M6 6l12 12M18 6L6 18',
  pin: 'M9 3h6l-1 6 3 3H7l3-3zM12 12v9',
  dot: 'M12 14a2 2 0 100-4 2 2 0 000 4z',
  theme: 'M12 3a9 9 0 109 9 7 7 0 01-9-9z',
});

// ---- toasts and dialogs ----

async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch (e) {
    const ta = el('textarea', {class: 'offscreen'});
    ta.value = text;
    document.body.appendChild(ta);
    ta.select();
    let ok = false;
    try {
      ok = document.execCommand('copy');
    } catch (x) {
      ok = false;
    }
    ta.remove();
    return ok;
  }
}

// A toast's time: 2.6 s, 6 s for an error or with an action, at most 7 s.
function toastTime(o) {
  return Math.min(o.ms > 0 ? o.ms : o.action || o.err ? 6000 : 2600, 7000);
}

// ---- routes and screens ----

let leaving = null;  // the hash the user agreed to leave for

// The screen of a route name; members inherited from Object are no screens.
function viewFor(name) {
  return (Object.hasOwn(VIEWS, name) && VIEWS[name]) || VIEWS.today || null;
}

function setTitle() {
  const v = viewFor(ROUTE.name);
  const title = v && v.title ? (typeof v.title === 'function' ? v.title(ROUTE) : v.title) : '';
  const sub = v && v.sub ? (typeof v.sub === 'function' ? v.sub(ROUTE) : v.sub) : '';
  const pt = $('pageTitle'), ps = $('pageSub');
  if (pt) pt.textContent = title || 'Brinmar';
  if (ps) ps.textContent = sub || '';
  document.title = title ? title + ' — Brinmar' : 'Brinmar';
}

async function rerender(langOnly) {
  const prev = ROUTE;
  const r = parseHash(curHash());
  const same = prev.name === r.name && prev.sub === r.sub && prev.q.toString() === r.q.toString();
  const v = viewFor(r.name);
  if (langOnly && v && v.relang && same) {
    safeCall(() => v.relang(ROUTE));
    setTitle();
    renderNav();
    return;
  }
  const old = viewFor(prev.name);
  if (old && old.leave && !langOnly) {
    safeCall(() => old.leave(r));
  }
  ROUTE = r;
  const stale = renderTicket();
  const view = $('view'), wrap = $('docsWrap');
  if (view) view.hidden = r.name === 'docs';
  if (wrap) wrap.hidden = r.name !== 'docs';
  if (document.body) document.body.classList.toggle('docs-on', r.name === 'docs');
  const root = el('div', {id: 'v-' + r.name, class: 'v'});
  if (view) put(view, root);
  renderNav();
  setTitle();
  if (!langOnly) {
    window.scrollTo(0, 0);
    refreshStatus(false).catch(() => {});
  }
  if (!v) return;
  try {
    await v.render(root, r, stale);
  } catch (e) {
    console.error(e);
    if (!stale()) put(root, el('div', {class: 'card err', text: errText(e)}));
  }
  if (stale()) return;
  setTitle();
  afterDraw(r);
}

// Steps after a screen is drawn: the help script's and the shell's.
function afterDraw(r) {
  const fn = typeof afterRender === 'function' ? afterRender
    : typeof shellAfterRender === 'function' ? shellAfterRender : null;
  if (!fn) return;
  safeCall(() => fn(r));
}

function dirtyNow() {
  const v = VIEWS[ROUTE.name];
  try {
    return !!(v && v.isDirty && v.isDirty());
  } catch (e) {
    return false;
  }
}

async function onHashChange(ev) {
  const next = curHash();
  const r = parseHash(next);
  if (leaving !== next && (r.name !== ROUTE.name || r.sub !== ROUTE.sub) && dirtyNow()) {
    const back = ev && ev.oldURL ? new URL(ev.oldURL).hash : '#/' + ROUTE.name;
    history.replaceState(null, '', back);
    const ok = await new Promise((resolve) => modal({
      title: t('dirty.title'), body: t('dirty.text'), onClose: (v) => resolve(v === true),
      buttons: [{label: t('dirty.stay'), primary: true, value: false},
        {label: t('dirty.leave'), danger: true, value: true}],
    }));
    if (!ok) return;
    leaving = next;
    window.location.hash = next;
    return;
  }
  leaving = null;
  rerender(false);
}

// ---- menu ----

var NAV = ['today', 'ask', 's:mail', 'reports', 'attach', 'deadlines', 'replies', 'translate',
  's:docs', 'd:home', 'd:outlook', 'd:ship', 'd:learned', 's:voyage', 'portcall', 'certs', 'crew',
  'handover', 's:engine', 'fuel', 'orb', 'hours', 'pms', 's:tools', 'sources', 'mailbox',
  'search', 'settings', 'diag'];
var NAVCNTKEY = {deadlines: 'cntDl', 'd:home': 'cntDocs', certs: 'cntCerts', hours: 'cntPms',
  pms: 'cntShipPms', sources: 'cntSrc'};

// Screen scripts add their entries: after an existing key, or before one.
function navAdd(keys, where) {
  keys = [].concat(keys);
  for (const k of keys) {
    const i = NAV.indexOf(k);
    if (i >= 0) NAV.splice(i, 1);
  }
  let at = NAV.length;
  if (where && where.after && NAV.indexOf(where.after) >= 0) at = NAV.indexOf(where.after) + 1;
  else if (where && where.before && NAV.indexOf(where.before) >= 0) at = NAV.indexOf(where.before);
  NAV.splice(at, 0, ...keys);
}

function docsOn() {
  return !!(STATE && STATE.docs && STATE.docs.on);
}

// The documents module's entry for a `d:` key, when it lists one.
function docsItem(key) {
  if (!docsOn() || !Array.isArray(STATE.docs.nav)) return null;
  return STATE.docs.nav.find((n) => n && n.id === key.slice(2)) || null;
}

// Label, link and whether it is shown, for one menu key.
function navInfo(key) {
  if (key.startsWith('d:')) {
    const d = docsItem(key);
    if (!d) return null;
    const hash = String(d.hash || '#/' + d.id).replace(/^#\//, '');
    return {key, label: d[L] || d.en || d.id, href: '#/docs/' + hash, icon: 'doc'};
  }
  if (key === 'fuelcons') {
    if (!VIEWS.fuel) return null;
    return {key, label: t('nav.fuelcons'), href: '#/fuel/cons', icon: 'engine'};
  }
  if (!VIEWS[key]) return null;
  return {key, label: t('nav.' + key), href: '#/' + key, icon: NAVICON[key] || key};
}
var NAVICON = {portcall: 'ship', passage: 'ship', navigator: 'ship', sof: 'doc', certs: 'cert',
  handover: 'doc', fuel: 'engine', orb: 'engine', hours: 'engine', pms: 'engine', sources: 'tools',
  mailbox: 'mail', translate: 'replies', diag: 'tools', rest: 'crew', lsa: 'safety',
  drills: 'safety', datecheck: 'cert'};

// The route's menu key: `d:` and the module's first segment for the documents screen.
function routeKey(r) {
  r = r || ROUTE;
  if (r.name === 'docs') return 'd:' + ((r.sub || 'home').split('/')[0] || 'home');
  if (r.name === 'fuel' && r.sub === 'cons') return 'fuelcons';
  return r.name;
}

function navLink(info, extra) {
  const cnt = NAVCNT[NAVCNTKEY[info.key] || info.key];
  const a = el('a', {href: info.href, class: 'nav-i' + (routeKey() === info.key ? ' on' : ''),
    dataset: {key: info.key}},
    icon(info.icon), el('span', {class: 'nav-l', text: info.label}),
    extra || null,
    cnt && cnt.n ? el('span', {class: 'cnt' + (cnt.bad ? ' bad' : ''), text: String(cnt.n)}) : null);
  if (routeKey() === info.key) a.setAttribute('aria-current', 'page');
  return a;
}

function renderNav() {
  if (typeof shellNav === 'function') return shellNav();
  const nav = $('nav');
  if (!nav || !STATE) return;
  put(nav, ...navDefault().map((x) =>
    x.head ? el('div', {class: 'nav-h', text: x.head}) : navLink(x)));
}

// The default menu as drawn: section headers followed by their shown entries.
function navDefault() {
  const out = [];
  let head = null;
  for (const k of NAV) {
    if (k.startsWith('s:')) {
      head = k;
      continue;
    }
    const info = navInfo(k);
    if (!info) continue;
    if (head) {
      out.push({head: t('nav.' + head), key: head});
      head = null;
    }
    out.push(info);
  }
  return out;
}

// ---- page frame ----

function renderFrame() {
  const p = P();
  const mini = $('shipMini');
  if (mini) {
    const name = String(p.vessel || '').trim().toUpperCase();
    const pre = String(p.prefix || '').trim().toUpperCase();
    put(mini,
      el('div', {class: 'ship-n', text: name ? (pre ? pre + ' ' : '') + name : '—'}),
      p.imo ? el('div', {class: 'ship-imo', text: 'IMO ' + p.imo}) : null);
  }
  const ver = $('ver');
  if (ver) ver.textContent = BQX.version ? 'v' + BQX.version : '';
  renderShipTime();
  renderChip();
}

function renderShipTime() {
  const b = $('shipTime');
  if (!b || !STATE) return;
  const tz = shipTz();
  put(b, icon('clock'), el('b', {text: fmtTime(nowMs(), tz)}),
    el('span', {class: 'tz', text: zoneLabel(tz)}));
}

// Zones offered by the ship's-time dialog: every half hour plus the odd ones, sorted.
function tzChoices() {
  const out = [];
  for (let m = -720; m <= 840; m += 30) out.push(m);
  for (const m of [345, 525, 765, -570]) if (out.indexOf(m) < 0) out.push(m);
  return out.sort((a, b) => a - b);
}

function shipTimeDialog() {
  let cur = shipTz();
  const sel = el('select', {class: 'inp', 'aria-label': t('time.zone'), autofocus: true});
  const fill = () => {
    put(sel, ...tzChoices().map((m) => el('option', {value: String(m),
      text: zoneLabel(m) + '  ' + fmtTime(nowMs(), m), selected: m === cur})));
  };
  fill();
  sel.addEventListener('change', () => (cur = Number(sel.value)));
  const step = (d) => () => {
    cur = Math.min(840, Math.max(-720, cur + d));
    if (tzChoices().indexOf(cur) < 0) cur = Math.round(cur / 30) * 30;
    fill();
  };
  const steps = el('div', {class: 'row'},
    ...[-60, -30, 30, 60].map((d) => el('button', {type: 'button', class: 'btn sm',
      text: (d < 0 ? '\u2212' : '+') + fmtDur(d), onclick: step(d)})));
  modal({
    title: t('time.title'),
    body: el('div', {}, el('p', {class: 'muted', text: t('time.hint')}), sel, steps),
    buttons: [
      {label: t('c.cancel')},
      {label: t('c.save'), primary: true, fn: async () => {
        try {
          await api('/api/profile/tz', {body: {tz: cur}});
        } catch (e) {
          toastErr(e);
          return false;
        }
        if (STATE) STATE.profile = Object.assign({}, STATE.profile, {tz: cur});
        renderFrame();
        rerender(false);
        toast(t('time.saved', zoneLabel(cur)));
      }},
    ],
  });
}

// The mail chip's look for a status: [tone, text, tooltip].
function chipLook(st, p) {
  if (!st) return ['busy', t('st.checking'), ''];
  if (st.busy) return ['warn busy', t('st.busy'), ''];
  if (st.mode === 'file') return ['warn', t('st.file'), ''];
  if (st.err) return ['bad', t('st.noconn'), errText(st.err)];
  if (!st.running && !st.connected) return ['warn', t('st.closed'), ''];
  const accs = Array.isArray(st.accounts) ? st.accounts : [];
  const want = String((p && p.account) || '').toLowerCase();
  const acc = (want && accs.find((a) => String(a.smtp || '').toLowerCase() === want)) || accs[0];
  const shown = acc ? acc.smtp || acc.name || '' : '';
  const tip = [st.versionName, st.version].filter(Boolean).join(' ');
  return ['ok', 'Outlook' + (shown ? ' · ' + shown : ''), tip];
}

function renderChip() {
  const chip = $('statusChip');
  if (!chip) return;
  const st = STATUS || (STATE && STATE.status) || null;
  const [tone, text, tip] = chipLook(st, P());
  chip.className = 'chip ' + tone;
  chip.title = tip;
  put(chip, el('i', {class: 'dot'}), el('span', {text}));
  const draft = $('btnDraft');
  if (draft && st) draft.dataset.filemode = st.mode === 'file' ? '1' : '';
}

async function refreshStatus(full) {
  if (!STATE) return;
  try {
    STATUS = await api('/api/status' + (full ? '?refresh=1' : ''));
  } catch (e) {
    if (full) toastErr(e);
  }
  renderChip();
}

// ---- reminders ----

const DOCKIND = {passport: 'doc.passport', seamanBook: 'doc.seamanBook', coc: 'doc.coc'};

// The drill kinds of a reminder ("fire,x", "Fire drill|Own drill"): a built-in kind by the
// interface's own name, another by the name sent with it, else by its key.
function drillNames(keys, names) {
  const ns = String(names || '').split('|');
  return String(keys || '').split(',').filter(Boolean).map((k, i) =>
    has('dk.' + k) ? t('dk.' + k) : (ns[i] || k));
}

function remText(r) {
  const a = Array.isArray(r.args) ? r.args.slice() : [];
  if (r.kind === 'crew') {
    if (a.length > 1 && DOCKIND[a[1]]) a[1] = t(DOCKIND[a[1]]);
    if (a.length > 2) a[2] = fmtDate(a[2], 0);
  }
  // A certificate's name that already says it is one is not preceded by the word again.
  if ((r.code === 'r.cert' || r.code === 'r.certExpired') && /certificate|сертификат|свидетельство/i.test(a[0] || '')) {
    return t(r.code + 'Named', ...a);
  }
  if (r.code === 'r.deadline') {
    const min = Number(a[1]);
    if (min <= 0) return t('r.dueNow', a[0]);
    if (min >= 90) return t('r.deadlineH', a[0], fmtNum(Math.round(min / 30) / 2, 1));
  }
  return t(r.code, ...a);
}

async function pollReminders() {
  if (!STATE || !P().setupDone) return;
  try {
    const v = await api('/api/reminders');
    REMS = Array.isArray(v) ? v : (v && v.reminders) || [];
  } catch (e) {
    return;
  }
  remRedraw();
  announce(REMS.filter((r) => r.new));
}

function remRedraw() {
  if (typeof renderBell === 'function') renderBell();
  if (typeof renderTopBar === 'function') renderTopBar();
}

async function remAct(ids, action, minutes) {
  const body = {ids: [].concat(ids), action};
  if (minutes) body.minutes = minutes;
  const v = await api('/api/reminders', {body});
  REMS = Array.isArray(v) ? v : (v && v.reminders) || [];
  remRedraw();
  return REMS;
}

const BRIEF_STAY = ['today', 'reports', 'attach', 'settings', 'setup', 'crew', 'replies', 'rest',
  'lsa', 'drills'];

function announce(fresh) {
  if (!fresh.length) return;
  if (fresh.some((r) => r.kind === 'brief') && !MODALS.length &&
      BRIEF_STAY.indexOf(ROUTE.name) < 0) {
    go('#/today');
  }
  if (typeof Notification !== 'undefined' && Notification.permission === 'granted') {
    for (const r of fresh.slice(0, 3)) {
      try {
        const ico = document.querySelector('link[rel="icon"]');
        const n = new Notification('Brinmar', {body: remText(r), icon: ico ? ico.href : '', tag: r.id});
        n.onclick = () => {
          window.focus();
          if (r.action) go(r.action);
          n.close();
        };
      } catch (e) {
        /* notifications unavailable */
      }
    }
  }
  api('/api/reminders', {body: {ids: fresh.map((r) => r.id), action: 'notified'}}).catch(() => {});
}

// The reminder's row for the notification centre.
function remRow(r) {
  const first = r.kind === 'eta' || r.kind === 'noon' ? t('rem.prepare') : t('rem.open');
  const act = (fn) => async () => {
    try {
      await fn();
    } catch (e) {
      toastErr(e);
    }
  };
  return el('div', {class: 'rem ' + (r.level || 'info'), dataset: {id: r.id}},
    icon(REMICON[r.kind] || 'bell'), el('span', {class: 'rem-t', text: remText(r)}),
    el('button', {type: 'button', class: 'btn sm primary', text: first, onclick: act(async () => {
      if (r.kind === 'brief') await remAct(r.id, 'dismiss');
      if (r.action) go(r.action);
    })}),
    el('button', {type: 'button', class: 'btn sm', text: t('rem.snooze'),
      onclick: act(() => remAct(r.id, 'snooze', 30))}),
    el('button', {type: 'button', class: 'btn sm ghost', 'aria-label': t('c.close'),
      onclick: act(() => remAct(r.id, 'dismiss'))}, icon('close')));
}
var REMICON = {noon: 'reports', eta: 'ship', etajump: 'ship', deadline: 'deadlines',
  overdue: 'deadlines', cert: 'cert', crew: 'crew', brief: 'today', update: 'settings', rest: 'crew',
  lsa: 'safety', drill: 'safety'};

// ---- documents frame ----

function docsPost(msg) {
  const f = $('docsFrame');
  if (!DOCS.loaded || !f || !f.contentWindow) return;
  f.contentWindow.postMessage(msg, window.location.origin);
}

// The module route wanted for a docs route.
function docsWanted(r) {
  const q = r.q.toString();
  return '#/' + (r.sub || 'home') + (q ? '?' + q : '');
}

function docsSrc(wanted, theme) {
  const p = new URLSearchParams({embed: '1', lang: L, theme: theme || 'light'});
  if (QS.has('tour')) p.set('tour', QS.get('tour'));
  return 'docs/?' + p.toString() + wanted;
}

VIEWS.docs = {
  title: () => DOCS.title || t('nav.s:docs'),
  sub: () => DOCS.sub || '',
  render(root, r) {
    const f = $('docsFrame');
    if (!f) return;
    const wanted = docsWanted(r);
    if (!f.getAttribute('src')) {
      f.addEventListener('load', () => {
        DOCS.loaded = true;
        docsPost({type: 'bxh-theme', theme: document.documentElement.dataset.theme || 'light'});
      });
      f.setAttribute('src', docsSrc(wanted, document.documentElement.dataset.theme));
      DOCS.hash = wanted;
    } else if (DOCS.hash !== wanted) {
      docsPost({type: 'bxh-nav', hash: wanted});
    }
  },
};

// A message from the documents frame; anything from another origin or window is dropped.
function docsMessage(ev) {
  const f = $('docsFrame');
  if (!f || ev.origin !== window.location.origin || ev.source !== f.contentWindow) return false;
  const m = ev.data;
  if (!m || typeof m !== 'object') return false;
  if (m.type === 'bkx-route') {
    DOCS.title = String(m.title || '');
    DOCS.sub = String(m.sub || '');
    DOCS.hash = String(m.hash || '#/home');
    if (ROUTE.name === 'docs') {
      const h = '#/docs/' + DOCS.hash.replace(/^#\/?/, '');
      history.replaceState(null, '', h);
      ROUTE = parseHash(h);
      setTitle();
      renderNav();
    }
  } else if (m.type === 'bkx-count') {
    const n = Number(m.docs) || 0;
    NAVCNT.cntDocs = {n, bad: false};
    renderNav();
  } else if (m.type === 'bkx-open') {
    if (typeof m.hash === 'string' && m.hash.startsWith('#/')) go(m.hash);
  } else return false;
  return true;
}

// ---- start ----

let frameTimers = [];

// Timers of the frame: ship's time, reminders and the keep-alive.
function frameStart() {
  frameTimers.forEach(clearInterval);
  frameTimers = [
    setInterval(renderShipTime, 20000),
    setInterval(pollReminders, 60000),
    setInterval(() => api('/api/ping').catch(() => {}), 30000),
  ];
  onClick('shipTime', shipTimeDialog);
  onClick('statusChip', () => go('#/diag'));
}

function coreListen() {
  window.addEventListener('hashchange', onHashChange);
  window.addEventListener('beforeunload', (ev) => {
    if (dirtyNow()) {
      ev.preventDefault();
      ev.returnValue = '';
    }
  });
  window.addEventListener('scroll', () => {
    const top = $('top');
    if (top) top.classList.toggle('scrolled', window.scrollY > 4);
  }, {passive: true});
  window.addEventListener('message', docsMessage);
}

L = chooseLang(QS.get('lang'), lsGet('bqx-lang'), BQX.lang,
  (typeof navigator !== 'undefined' && navigator.language) || '');
if (QS.get('lang') === L) lsSet('bqx-lang', L);
coreListen();

// ---- texts of the core ----

addI18n({
  'err.net': ['Программа Brinmar не отвечает. Возможно, она закрыта.',
    'Brinmar is not responding. It may have been closed.'],
  'e.com_noclass': ['Классический Outlook не установлен. Включён файловый режим: черновики сохраняются как .eml.',
    'Classic Outlook is not installed. Using file mode: drafts are saved as .eml files.'],
  'e.com_exec': ['Не удалось запустить Outlook. Если Outlook запущен «от имени администратора», закройте его и откройте обычным способом (или наоборот).',
    "Couldn't start Outlook. If Outlook runs 'as administrator', close it and open it normally (or vice versa)."],
  'e.com_busy': ['Outlook занят: закройте открытые в нём окна-диалоги и повторите.',
    'Outlook is busy: close any open dialog in Outlook and try again.'],
  'e.com_busy_wait': ['Outlook ещё выполняет прошлую команду — возможно, ждёт ответа в окне безопасности. Ответьте в Outlook и повторите.',
    'Outlook is still busy with the previous command — it may be waiting in a security window. Answer it in Outlook and try again.'],
  'e.com_timeout': ['Outlook не ответил вовремя. Проверьте, не открыто ли в нём окно «Программа пытается получить доступ…».',
    "Outlook didn't answer in time. Check for an open 'A program is trying to access…' window in Outlook."],
  'e.com_gone': ['Связь с Outlook потеряна (его закрыли?). Повторите — программа подключится заново.',
    'Lost connection to Outlook (was it closed?). Try again — it will reconnect.'],
  'e.com_denied': ['Outlook не дал доступ (нажали «Запретить» в окне безопасности). Подробнее — в «Проверке связи».',
    "Outlook denied access ('Deny' in the security window). See 'Connection check'."],
  'e.attach_missing': ['Файл вложения не найден: {0}', 'Attachment file not found: {0}'],
  'e.file_mode': ['В файловом режиме это недоступно.', 'Not available in file mode.'],
  'e.report_invalid': ['Проверьте выделенные поля отчёта.', 'Please check the highlighted report fields.'],
  'e.att_empty': ['Сначала добавьте файлы.', 'Add files first.'],
  'e.import_bad': ['Это не файл настроек Brinmar Mail.', 'This is not a Brinmar Mail settings file.'],
  'e.import_empty': ['В файле нет настроек.', 'The file has no settings.'],
  'e.crew_nohead': ['Не нашёл заголовки столбцов (Фамилия, Имя, Должность…). Скачайте шаблон и заполните его.',
    "Couldn't find column headers (Family name, Given names, Rank…). Download the template and fill it in."],
  'e.table_bad': ['Не удалось прочитать таблицу (нужен .xlsx или .csv).',
    "Couldn't read the table (.xlsx or .csv needed)."],
  'e.bad_window': ['Не удалось прочитать запрошенный период или страницу списка ({0}).',
    'The period or page of the list asked for does not read ({0}).'],
  'list.earlier': ['Показать более ранние', 'Show earlier'],
  'e.eng_name': ['Укажите название.', 'Enter the name.'],
  'e.eng_grade': ['Выберите сорт.', 'Choose the grade.'],
  'e.eng_when': ['Проверьте дату и время.', 'Check the date and time.'],
  'e.eng_empty': ['Введите замер хотя бы одного танка.', 'Enter at least one tank reading.'],
  'e.eng_gone': ['Запись не найдена — возможно, её удалили.', 'Record not found — it may have been deleted.'],
  'e.pms_lower': ['{0}: показание меньше прежнего.', '{0}: reading lower than the previous one.'],
  'e.pms_nohead': ['Не нашёл заголовки столбцов (Component, Job, Interval, Last done…).', 'No column headers found (Component, Job, Interval, Last done…).'],
  'e.fuel_range': ['Расход должен быть от 0 до 500 т: {0}', 'Consumption must be between 0 and 500 t: {0}'],
  'e.cal_nodata': ['В файле не нашёл строк «уровень — объём».', 'No “level — volume” rows found in the file.'],
  'e.cal_trims': ['Несколько колонок объёма, но в заголовках нет значений дифферента («Trim -1.0», «0», «+1.0»).',
    'Several volume columns but no trim values in the headers (“Trim -1.0”, “0”, “+1.0”).'],
  'e.nothing_to_strip': ['В письме нет крупных вложений — возможно, они уже сохранены на диск («Открыть папку»).',
    'No large attachments in this e-mail — they may already be saved to disk ("Open folder").'],
  'e.route_bad': ['Не удалось прочитать файл маршрута (RTZ, GPX, CSV или JSON).',
    'The route file could not be read (RTZ, GPX, CSV or JSON).'],
  'e.route_nowp': ['В маршруте меньше двух точек с верными координатами.', 'The route has fewer than two waypoints with valid coordinates.'],
  'e.phone_code': ['Неверный код привязки телефона — создайте новый.', 'The phone pairing code is not valid — make a new one.'],
  'e.phone_net': ['Нет связи с сервером позиций телефона. Проверьте интернет.', 'No connection to the phone position relay. Check the internet connection.'],
  'e.wx_off': ['Погода выключена в настройках.', 'Weather is switched off in the settings.'],
  'e.wx_net': ['Не удалось получить прогноз с сервера погоды. Проверьте интернет.', 'The forecast could not be fetched from the weather service. Check the internet connection.'],
  'e.wx_nobox': ['Нет ни маршрута, ни позиции судна: не для чего загружать прогноз.', 'Neither a route nor a ship position: there is no area to download a forecast for.'],
  'e.cert_name': ['Укажите название сертификата.', 'Enter the certificate name.'],
  'e.inbox_empty': ['Папка «Входящие» пуста.', 'The Inbox is empty.'],
  'e.lsa_name': ['Укажите название.', 'Enter the name.'],
  'e.rest_range': ['Не понял время работы: {0}. Пишите так: 08:00-12:00, 13:00-17:00.',
    "Couldn't read the work times: {0}. Write them like 08:00-12:00, 13:00-17:00."],
  'e.rest_clock': ['Проверьте перевод часов: {0}.', 'Check the clock change: {0}.'],
  'e.zip_fail': ['Не удалось собрать документ Word. Повторите или выберите PDF.', 'Could not build the Word document. Try again or choose PDF.'],
  'e.dc_gone': ['Расхождение уже не актуально — обновите экран.', 'The conflict is gone — refresh the screen.'],
  'e.sup_text': ['Напишите хотя бы несколько слов.', 'Please write a few words.'],
  'e.sup_email': ['Проверьте адрес e-mail.', 'Check the e-mail address.'],
  'e.sup_big': ['Запрос слишком большой (больше 10 МБ) {0}', 'The request is too large (over 10 MB) {0}'],
  'e.sup_type': ['Файлы такого типа не принимаются: {0}', 'This file type is not accepted: {0}'],
  'e.sup_many': ['Не больше {0} файлов.', 'No more than {0} files.'],
  'e.sup_shot': ['Не удалось прочитать снимок экрана.', 'The screenshot could not be read.'],
  'e.sup_long': ['Текст длиннее {0} символов.', 'The text is longer than {0} characters.'],
  'e.sup_rejected': ['Сервер не принял запрос: {0}', 'The server rejected the request: {0}'],
  'e.sup_unset': ['Связь с поддержкой Brinmar не настроена в этой программе.',
    'Brinmar support is not set up in this program.'],
  'e.sup_net': ['Нет связи с сервером Brinmar.', 'No connection to the Brinmar server.'],
  'e.sup_server': ['Сервер Brinmar временно недоступен.', 'The Brinmar server is temporarily unavailable.'],
  'e.sup_rate': ['Слишком много запросов за час — следующая попытка через час.',
    'Too many requests this hour — next try in an hour.'],
  'e.sup_full': ['Уже {0} неотправленных запросов. Отправьте их через судовую почту или удалите лишние.',
    'There are already {0} unsent requests. Send them via ship e-mail or delete some.'],
  'e.src_import_bad': ['Это не файл источников Brinmar.', 'This is not a Brinmar sources file.'],
  'e.src_nobrowser': ['Microsoft Edge или Google Chrome не найден. Установите один из них — или загрузите выгрузку Excel/CSV.',
    'Microsoft Edge or Google Chrome not found. Install one of them — or load an Excel/CSV export.'],
  'e.src_browser_busy': ['Окно браузера источников Brinmar открыто, но не отвечает. Закройте его и попробуйте снова.',
    'The Brinmar sources browser window is open but not responding. Close it and try again.'],
  'e.src_notopen': ['Окно браузера не открыто. Нажмите «Открыть в окне браузера».',
    'The browser window is not open. Press “Open in the browser window”.'],
  'e.src_cards': ['Страница показывает записи карточками, а не таблицей. Переключите вид на список (значок ☰ рядом с плитками над списком) и снова нажмите «Взять эту таблицу». Или нажмите «Export» в вашей системе и загрузите файл Excel.',
    'The page shows the records as cards, not a table. Switch the view to a list (the ☰ icon next to the tiles above the list) and press “Take this table” again. Or press “Export” in your system and load the Excel file.'],
  'e.src_notables': ['На открытой странице нет таблиц. Откройте саму таблицу (не меню) и дождитесь её загрузки.',
    'No tables found on the open page. Open the table itself (not a menu) and wait until it has loaded.'],
  'e.src_login': ['Войдите в систему в открывшемся окне и снова нажмите «Обновить».',
    'Sign in to the system in the window that opened and press “Refresh” again.'],
  'e.src_notfound': ['Таблица не появилась. Откройте её в окне браузера и снова нажмите «Обновить».',
    'The table did not appear. Open it in the browser window and press “Refresh” again.'],
  'e.src_file': ['Этот источник взят из файла — загрузите новую выгрузку.', 'This source came from a file — load a new export.'],
  'e.src_expired': ['Прочитанная ранее таблица устарела — возьмите её снова.', 'The table read earlier has expired — take it again.'],
  'e.src_gone': ['Источник не найден — возможно, он удалён.', 'Source not found — it may have been deleted.'],
  'e.src_url': ['Вставьте адрес, начинающийся с https:// или http://', 'Paste an address that starts with https:// or http://'],
  'e.src_error': ['Не удалось прочитать страницу: {0}', 'Could not read the page: {0}'],
  'e.src_closed': ['Окно браузера Brinmar (или вкладка) закрыто во время чтения. Откройте страницу снова и повторите.',
    'The Brinmar browser window (or the tab) was closed while reading. Open the page again and try again.'],
  'e.src_timeout': ['Страница слишком долго отвечала. Дождитесь её загрузки и повторите.',
    'The page took too long to answer. Wait until it has loaded and try again.'],
  'e.src_many': ['Слишком много ссылок — удалите ненужные.', 'Too many links — delete the ones you do not need.'],
  'e.pal_login': ['PAL не принял вход: {0}', 'PAL refused the sign-in: {0}'],
  'e.pal_net': ['Нет связи с PAL ({0}). Brinmar должен быть на компьютере в судовой сети, где открывается PAL.',
    'No connection to PAL ({0}). Brinmar must run on a PC in the ship’s network where PAL opens.'],
  'e.pal_relogin': ['Сеанс PAL закончился — войдите ещё раз.', 'The PAL session has ended — sign in again.'],
  'e.pal_need': ['Нужны пользователь и пароль PAL.', 'PAL user and password are needed.'],
  'e.pal_api': ['PAL ответил ошибкой: {0}', 'PAL answered with an error: {0}'],
  'e.pal_base': ['Впишите адрес PAL — тот, что открывается в браузере на судне. {0}',
    'Enter the PAL address — the one that opens in the browser on board. {0}'],
  'e.pal_page': ['Страница входа PAL не узнана: {0}', 'PAL login page not recognised: {0}'],
  'e.pal_nodata': ['Сначала прочитайте PAL.', 'Read PAL first.'],
  'e.pms_nodirect': ['Сначала выберите систему с прямым подключением.', 'Choose a system with a direct connection first.'],
  'e.pal_fill': ['Не удалось заполнить отчёт в PAL: {0}', 'Could not fill the log in PAL: {0}'],

  'c.save': ['Сохранить', 'Save'],
  'rel.now': ['сейчас', 'now'],
  'rel.in': ['через {0}', 'in {0}'],
  'rel.ago': ['{0} назад', '{0} ago'],
  'dirty.title': ['Несохранённые изменения', 'Unsaved changes'],
  'dirty.text': ['На экране есть несохранённые изменения. Уйти без сохранения?',
    'This screen has unsaved changes. Leave without saving?'],
  'dirty.leave': ['Уйти без сохранения', 'Leave without saving'],
  'dirty.stay': ['Остаться', 'Stay'],

  'time.title': ['Судовое время', "Ship's time"],
  'time.zone': ['Часовой пояс судна', "Ship's time zone"],
  'time.hint': ['Часовой пояс, в котором судно живёт сейчас. Даты и часы программы берутся в нём.',
    "The zone the ship keeps now. The program's days and hours are taken in it."],
  'time.saved': ['Судовое время: {0}', "Ship's time: {0}"],

  'st.busy': ['Outlook ждёт вас…', 'Outlook is waiting for you…'],
  'st.file': ['Файловый режим (.eml)', 'File mode (.eml)'],

  'rem.prepare': ['Подготовить', 'Prepare'],
  'rem.open': ['Открыть', 'Open'],
  'rem.snooze': ['Через 30 мин', 'In 30 min'],
  'doc.passport': ['паспорт', 'passport'],
  'doc.seamanBook': ['паспорт моряка', "seaman's book"],
  'doc.coc': ['диплом', 'CoC'],
  'r.noon': ['Пора отправить полуденный отчёт ({0})', 'Noon report due ({0})'],
  'r.eta': ['Уведомление ETA за {0} ч: {1}', 'ETA notice {0} h: {1}'],
  'r.etajump': ['ETA {0} изменилось на {3} ч', 'ETA for {0} moved by {3} h'],
  'r.deadline': ['Срок через {1} мин: {0}', 'Due in {1} min: {0}'],
  'r.deadlineH': ['Срок через {1} ч: {0}', 'Due in {1} h: {0}'],
  'r.dueNow': ['Срок наступил: {0}', 'Due now: {0}'],
  'r.overdue': ['Просрочено: {0}', 'Overdue: {0}'],
  'r.certExpired': ['Сертификат просрочен: {0}', 'Certificate expired: {0}'],
  'r.cert': ['Сертификат {0}: осталось {1} дн.', 'Certificate {0}: {1} {1|day|days} left'],
  'r.certExpiredNamed': ['Просрочен: {0}', 'Expired: {0}'],
  'r.certNamed': ['{0}: осталось {1} дн.', '{0}: {1} {1|day|days} left'],
  'r.crew': ['{0}: {1} истекает {2}', '{0}: {1} expires {2}'],
  'r.brief': ['Утренняя сводка: требуют действия {0}, просрочено {1}',
    'Morning brief: {0} need action, {1} overdue'],
  'r.update': ['Доступна версия {0}', 'Version {0} is available'],
  'r.restMiss': [(n, names) => 'Часы отдыха: нет записи за вчера — ' + n + ' (' + names + (n > 3 ? '…' : '') + ')',
    (n, names) => 'Hours of rest: no record for yesterday — ' + n + ' (' + names + (n > 3 ? '…' : '') + ')'],
  'r.restNC': [(n, names) => 'Часы отдыха: ' + n + ' ' + ruPl(n, 'нарушение', 'нарушения', 'нарушений') +
    ' за 7 дней — ' + names,
  (n, names) => 'Hours of rest: ' + n + (Number(n) === 1 ? ' non-conformity' : ' non-conformities') +
    ' in 7 days — ' + names],
  'r.lsaOver': [(n, name) => 'LSA / FFE: просрочено ' + n + (name ? ' — ' + name : ''),
    (n, name) => 'LSA / FFE: ' + n + ' overdue' + (name ? ' — ' + name : '')],
  'r.lsaInsp': [(kind, date) => (kind === 'monthly' ? 'Ежемесячный' : 'Еженедельный') + ' осмотр LSA — срок ' + fmtDate(date, 0),
    (kind, date) => (kind === 'monthly' ? 'Monthly' : 'Weekly') + ' LSA inspection due ' + fmtDate(date, 0)],
  'r.drillOver': [(n, keys, names) => 'Просрочены учения: ' + n + ' — ' + drillNames(keys, names).join(', '),
    (n, keys, names) => 'Drills overdue: ' + n + ' — ' + drillNames(keys, names).join(', ')],
  'r.drill25': ['Более 25% экипажа ({0} из {1}) пропустили шлюпочную и пожарную тревоги в прошлом месяце — проведите их в течение 24 ч после выхода из порта',
    'More than 25% of the crew ({0} of {1}) missed abandon ship and fire drills last month — hold them within 24 h of leaving port'],
  'dk.abandon': ['Шлюпочная тревога (оставление судна)', 'Abandon ship drill'],
  'dk.fire': ['Пожарная тревога', 'Fire drill'],
  'dk.enclosed': ['Учение по входу в закрытые помещения и спасению', 'Enclosed space entry and rescue drill'],
  'dk.lifeboat': ['Спуск спасательной шлюпки и маневрирование', 'Lifeboat launching and manoeuvring'],
  'dk.freefall': ['Сбрасывание шлюпки свободного падения (или имитация)',
    'Free-fall lifeboat launching (or simulated launching)'],
  'dk.rescue': ['Спуск дежурной шлюпки', 'Rescue boat launching and manoeuvring'],
  'dk.steering': ['Учение по аварийному управлению рулём', 'Emergency steering drill'],
  'dk.security': ['Учение по охране судна (ОСПС)', 'Security drill'],
  'dk.sopep': ['Учение по борьбе с загрязнением нефтью (SOPEP)', 'Oil pollution prevention (SOPEP) drill'],
  'dk.mob': ['Человек за бортом', 'Man overboard drill'],

  'nav.today': ['Сегодня', 'Today'],
  'nav.ask': ['Спросить судно', 'Ask the ship'],
  'nav.reports': ['Отчёты', 'Reports'],
  'nav.attach': ['Вложения', 'Attachments'],
  'nav.deadlines': ['Сроки', 'Deadlines'],
  'nav.replies': ['Ответы', 'Replies'],
  'nav.translate': ['Перевод', 'Translate'],
  'nav.portcall': ['Судозаход', 'Port call'],
  'nav.certs': ['Сертификаты', 'Certificates'],
  'nav.crew': ['Экипаж', 'Crew'],
  'nav.handover': ['Передача дел', 'Handover'],
  'nav.fuel': ['Топливо и танки', 'Fuel and tanks'],
  'nav.fuelcons': ['Суточный расход', 'Daily consumption'],
  'nav.orb': ['Журнал нефтяных операций', 'Oil Record Book'],
  'nav.hours': ['Моточасы и ТО', 'Running hours'],
  'nav.pms': ['ППО судна (PMS)', 'Ship’s PMS'],
  'nav.sources': ['Источники данных', 'Data sources'],
  'nav.sof': ['Акт стоянки (SOF)', 'Statement of facts'],
  'nav.passage': ['Переход', 'Passage'],
  'nav.navigator': ['Навигатор и погода', 'Navigator & weather'],
  'nav.datecheck': ['Проверка дат', 'Date check'],
  'nav.rest': ['Часы отдыха', 'Hours of rest'],
  'nav.lsa': ['Спасательное и пожарное снабжение', 'LSA and FFE'],
  'nav.drills': ['Учения', 'Drills'],
  'nav.mailbox': ['Почтовый ящик', 'Mailbox'],
  'nav.search': ['Поиск', 'Search'],
  'nav.diag': ['Проверка связи', 'Connection check'],
  'nav.s:mail': ['Почта', 'Mail'],
  'nav.s:docs': ['Документы', 'Documents'],
  'nav.s:voyage': ['Рейс', 'Voyage'],
  'nav.s:engine': ['Машинное отделение', 'Engine room'],
  'nav.s:safety': ['Безопасность', 'Safety'],
  'nav.s:tools': ['Инструменты', 'Tools'],
});
