// The web kit both pages load before their own core: storage, the text tables and their
// lookup, the program clock, the shared formats, the DOM helpers and icons, one toast at a time,
// stacked dialogs that give the focus back, the hash routes' reading, the tips' and the guide's
// state and steps, and the parts of the page both draw alike. Each page's core.js adds what is
// its own: its API client, texts, routes, views and chrome. A page defines
// `ROUTE_HOME` (the route of an empty hash) and may define `toastTime(opts)` (a toast's
// milliseconds).
'use strict';

var I18N = {ru: {}, en: {}};
var L = 'en';
var CLOCK = {srv: Date.now(), at: Date.now(), frozen: false};
var MODALS = [];
var LANG_HOOKS = [];
var ICONS = {dot: 'M12 14a2 2 0 100-4 2 2 0 000 4z', close: 'M6 6l12 12M18 6L6 18'};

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
    if (v === null || v === undefined) window.localStorage.removeItem(k);
    else window.localStorage.setItem(k, String(v));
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

function t(key, ...args) {
  return tLang(L, key, ...args);
}

// The text in a given language, else the English one, else the key; {0}…{9} filled, and
// {0|one|many} (Russian {0|one|few|many}) by the word for the count in argument 0.
function tLang(lang, key, ...args) {
  const own = Object.hasOwn(I18N, lang) ? I18N[lang] : null;
  let v = own && Object.hasOwn(own, key) ? own[key] : undefined;
  if (v === undefined && Object.hasOwn(I18N.en, key)) v = I18N.en[key];
  if (v === undefined) return key;
  if (typeof v === 'function') return v(...args);
  if (args.length) {
    v = v.replace(/\{(\d)\|([^{}]*)\}/g, (m, i, forms) => countWord(args[i], forms.split('|')) ?? m);
    v = v.replace(/\{(\d)\}/g, (m, i) =>
      i < args.length && args[i] !== undefined && args[i] !== null ? String(args[i]) : m);
  }
  return v;
}

// A text whose argument is not known: the placeholder goes with the brackets or colon around it.
function tBare(key) {
  return t(key, '\u0000').replace(/ ?\(\u0000\)|:? ?\u0000/g, '').replace(/\s+([.,;])/g, '$1').trim();
}

function has(key) {
  return (Object.hasOwn(I18N, L) && Object.hasOwn(I18N[L], key)) || Object.hasOwn(I18N.en, key);
}

// The form of a word for a count: [one, many], or Russian [one, few, many]; a count given as
// formatted text ("1 204") is read without its group separators.
function countWord(count, forms) {
  if (count === undefined || count === null) return null;
  const n = Number(String(count).replace(/[\s\u00a0\u202f,]/g, ''));
  if (!Number.isFinite(n)) return forms[forms.length - 1];
  if (forms.length >= 3) return ruPl(n, forms[0], forms[1], forms[2]);
  return Math.abs(n) === 1 ? forms[0] : forms[forms.length - 1];
}

// Russian plural: 1 / 2-4 / 5-20 and their tens.
function ruPl(n, one, few, many) {
  n = Math.abs(Math.trunc(n));
  const d = n % 10, h = n % 100;
  if (d === 1 && h !== 11) return one;
  if (d >= 2 && d <= 4 && (h < 10 || h >= 20)) return few;
  return many;
}

// Fills the marked elements of a root with the texts of the current language.
function applyI18n(root) {
  root = root || document;
  if (!root.querySelectorAll) return;
  const each = (attr, fn) =>
    root.querySelectorAll('[' + attr + ']').forEach((n) => fn(n, n.getAttribute(attr)));
  each('data-i18n', (n, k) => (n.textContent = t(k)));
  each('data-i18n-html', (n, k) => (n.innerHTML = t(k)));  // only our own texts carry markup
  each('data-i18n-aria', (n, k) => n.setAttribute('aria-label', t(k)));
  each('data-i18n-title', (n, k) => (n.title = t(k)));
  each('data-i18n-ph', (n, k) => (n.placeholder = t(k)));
  each('data-setlang', (n, k) => n.setAttribute('aria-pressed', k === L ? 'true' : 'false'));
}

function onLang(fn) {
  LANG_HOOKS.push(fn);
}

// Calls the language hooks after a change of language; one that fails does not stop the rest.
function langHooks() {
  for (const fn of LANG_HOOKS) safeCall(() => fn(L));
}

// ---- the program clock ----

function setClock(now, frozen) {
  const ms = toMs(now);
  CLOCK = {srv: ms === null ? Date.now() : ms, at: Date.now(), frozen: !!frozen};
}

// The program's time in milliseconds.
function nowMs() {
  return CLOCK.frozen ? CLOCK.srv : CLOCK.srv + (Date.now() - CLOCK.at);
}

// ---- formats ----

const MONTHS = {
  en: ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'],
  ru: ['янв', 'фев', 'мар', 'апр', 'мая', 'июн', 'июл', 'авг', 'сен', 'окт', 'ноя', 'дек'],
};
const DATE_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/;
const pad2 = (n) => String(n).padStart(2, '0');

// Milliseconds of a time value (number, Date, RFC 3339 text); null when missing or the zero time.
function toMs(v) {
  if (v === null || v === undefined || v === '') return null;
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  if (v instanceof Date) return isNaN(v.getTime()) ? null : v.getTime();
  const s = String(v);
  const d = DATE_ONLY.exec(s);
  const ms = d ? Date.UTC(+d[1], +d[2] - 1, +d[3]) : Date.parse(s);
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

// A size in B, KB, MB or GB: one decimal below 10 of a unit above bytes; `fixed` keeps a
// decimal zero ("1.0 KB").
function sizeText(bytes, fixed) {
  const units = L === 'ru' ? ['Б', 'КБ', 'МБ', 'ГБ'] : ['B', 'KB', 'MB', 'GB'];
  let b = Number(bytes);
  if (!(b > 0)) return '0 ' + units[0];
  let i = 0;
  while (b >= 1024 && i < 3) {
    b /= 1024;
    i++;
  }
  return nf(i === 0 ? Math.round(b) : b, i === 0 || b >= 10 ? 0 : 1, fixed) + ' ' + units[i];
}

// ---- small DOM helpers ----

function $(id) {
  return document.getElementById(id);
}

// Text made safe for markup and attribute values: & < > " '.
function esc(s) {
  return String(s === null || s === undefined ? '' : s).replace(/[&<>"']/g, (c) =>
    ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;'})[c]);
}

// An element: attributes (on* take handlers, `class`, `text`, `dataset`), then children.
function el(tag, attrs, ...kids) {
  const n = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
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

// Calls fn on clicks of the element with that id, when the page has one.
function onClick(id, fn) {
  const n = $(id);
  if (n) n.addEventListener('click', fn);
}

const ICON_NODES = new Map();  // one drawn icon per path, cloned for each use

// The icon of a name in ICONS (the page adds its own), else a dot.
function icon(name) {
  const d = (Object.hasOwn(ICONS, name) && ICONS[name]) || ICONS.dot;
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

// Shows or hides the element with that id; the element, or null when the page has none.
function showEl(id, on) {
  const n = $(id);
  if (n) n.hidden = !on;
  return n;
}

// ---- the tips overlay and the step-by-step guide ----
// Each page's help.js keeps its steps (`TOURS`), its scenarios (`GUIDES`) and their texts, where
// its steps are looked for (`tipRoot`) and when one counts as shown (`tipState`), and passes
// what it does otherwise to `kitHelp` (see HELP); it may define `menusClose` (its open menus) and
// `hubKey` (a text key's variant for the host's AI).

// Timers, replaceable in tests.
var HT = {after: (ms, fn) => setTimeout(fn, ms), cancel: (h) => clearTimeout(h),
  frame: (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : 0)};
var TOUR = null;  // the running tips: {screen, i}
var G = null;     // the open guide: {id, step}; id '' for the list of scenarios

// What the pages do otherwise, set by kitHelp:
// titled     a step has a title (key.t) and a text (key.x); the card counts "tip k of n" beside a
//            language switch, shows dots and, on the last step, the guide; a guide step has a
//            title, a text, a tip (key.tip) and a bar of progress. Else one text per step, a
//            count "k / n" and the guide's dots.
// scroll     how the step's element is scrolled into view ('nearest', 'center')
// urlDelay   milliseconds before the `tour` page parameter starts the tips (0: at once)
// guideKeys  the arrow keys move the guide too
// unseen(s)  whether screen s's tips may start by themselves (not seen)
// ended(s, skipped)  the tips of s ended: marks them seen
// held()     something of the page's own holds the screen (the automatic tips wait)
// elsewhere(s)  tips asked for screen s are shown by another page: true when handed on
// guide      head (the list's title key), win (the drawn window's title when a step names none),
//            side(step) (the drawn menu's entries, or null), close (the foot has its own Close;
//            Back from the first step is "all topics" otherwise), finish (the last step's key)
var HELP = {titled: false, scroll: 'nearest', urlDelay: 0, guideKeys: false, unseen: () => true,
  ended: () => {}, held: () => false, elsewhere: () => false,
  guide: {head: 'g.head', win: '', side: () => null, close: false, finish: 'g.finish'}};

// Steps of a screen's tips; names inherited from Object have none.
function tourSteps(screen) {
  return Object.hasOwn(TOURS, screen) ? TOURS[screen] : [];
}

// The element of a screen's tip step, looked for inside the page's tipRoot(screen).
function tipFind(screen, i) {
  const root = tipRoot(screen);
  const step = tourSteps(screen)[i];
  return root && step ? root.querySelector(step[0]) : null;
}

// Each step's state as the page's tipState(node, root) tells it: 'ok', 'tab' (shown when
// revealed) or 'absent'.
function tipStates(screen) {
  const root = tipRoot(screen);
  return tourSteps(screen).map((s, i) => tipState(tipFind(screen, i), root));
}

// The next step from `from` on in direction `dir` whose element is there; -1 when none.
function tipNext(states, from, dir) {
  for (let i = from; i >= 0 && i < states.length; i += dir) if (states[i] !== 'absent') return i;
  return -1;
}

// A text key's variant for the host's AI, where the page has one.
function hk(key, suffix) {
  return typeof hubKey === 'function' ? hubKey(key, suffix) : key;
}

// Arrow keys inside a field belong to the field.
function inField(target) {
  const tag = target && target.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || !!(target && target.isContentEditable);
}

let tourTimer = null;
let tourUrlUsed = false;
let tourGeom = '';
let tourLoop = 0;
let tourDrawn = 0;  // the draw of the page (renderSeq) the tips last followed

// Starts the tips of a screen at a step (1 on; one past the last is the last); false when it
// has none to show.
function tourStart(screen, step, auto) {
  screen = screen || ROUTE.name;
  if (!auto && HELP.elsewhere(screen)) return true;
  const states = tipStates(screen);
  const i = tipNext(states, Math.max(0, Math.min((step || 1) - 1, states.length - 1)), 1);
  const first = i >= 0 ? i : tipNext(states, 0, 1);
  if (first < 0) {
    if (!auto) toast(t('tip.none'));
    return false;
  }
  if (typeof menusClose === 'function') menusClose();
  if (G) guideClose();
  TOUR = {screen, i: first};
  showEl('tour', true);
  tourShow();
  const loop = ++tourLoop;
  const follow = () => {
    if (!TOUR || loop !== tourLoop) return;
    tourPlace();
    HT.frame(follow);
  };
  HT.frame(follow);
  return true;
}

// Draws the card of the current step, opening the hidden tab it is on. A step whose element is
// gone gives way to the next one there (else the one before); with none left the tips close.
// `redraw`: the screen or the language was drawn again, so the view and its tabs stay and the
// focus moves only if it was on the card.
function tourShow(redraw) {
  if (!TOUR) return;
  let states = tipStates(TOUR.screen);
  if (states[TOUR.i] === 'absent') {
    const i = tipNext(states, TOUR.i, 1) >= 0 ? tipNext(states, TOUR.i, 1) : tipNext(states, TOUR.i, -1);
    if (i < 0) return tourHide();
    TOUR.i = i;
    redraw = false;
  }
  const n = tipFind(TOUR.screen, TOUR.i);
  if (states[TOUR.i] === 'tab' && !redraw && typeof tabReveal === 'function') {
    tabReveal(n, true);
    states = tipStates(TOUR.screen);
  }
  if (!redraw && n.scrollIntoView) n.scrollIntoView({block: HELP.scroll});
  const shown = states.flatMap((s, i) => (s === 'absent' ? [] : [i]));
  const k = shown.indexOf(TOUR.i);
  const last = tipNext(states, TOUR.i + 1, 1) < 0;
  const key = hk(TOURS[TOUR.screen][TOUR.i][1], '.t');
  const card = $('tourCard');
  const focused = card.contains(document.activeElement);
  const next = el('button', {type: 'button', class: 'btn sm primary', id: 'tourNext',
    text: t(last ? 'tip.done' : 'tip.next'), onclick: () => tourMove(1)});
  const head = HELP.titled
    ? el('div', {class: 'tour-h'}, el('span', {text: t('tip.of', k + 1, shown.length)}),
      el('div', {class: 'lang-sw', role: 'group', 'aria-label': 'Language'}, langButtons()))
    : el('div', {class: 'tour-h'}, el('b', {text: t('tip.head')}), el('span', {class: 'muted', text: k + 1 + ' / ' + shown.length}));
  put(card, head,
    HELP.titled && el('h3', {text: t(key + '.t')}),
    el('p', {class: 'tour-t', text: t(HELP.titled ? key + '.x' : key)}),
    HELP.titled && el('div', {class: 'tour-dots'}, shown.map((s, j) => el('i', {class: j === k ? 'on' : ''}))),
    el('div', {class: 'tour-f'},
      el('button', {type: 'button', class: 'btn sm link', id: 'tourSkip', text: t('tip.skip'), onclick: () => tourEnd(true)}),
      HELP.titled && last && el('button', {type: 'button', class: 'btn sm link', id: 'tourGuide', text: t('tip.guide'),
        onclick: () => {
          tourEnd(false);
          guideOpen('', 0);
        }}),
      el('span', {class: 'sp'}),
      k > 0 && el('button', {type: 'button', class: 'btn sm', id: 'tourBack', text: t('tip.back'), onclick: () => tourMove(-1)}),
      next));
  card.setAttribute('aria-label', HELP.titled ? t('tip.of', k + 1, shown.length) : t('tip.head'));
  tourGeom = '';
  tourPlace();
  if (!redraw || focused) next.focus();
}

// Where the card goes beside a rectangle: below, else above, else to the side.
function tourCardAt(r, cw, ch, vw, vh, pad) {
  const left = Math.max(8, Math.min(r.left, vw - cw - 8));
  if (r.bottom + pad + 10 + ch <= vh) return {left, top: r.bottom + pad + 10};
  if (r.top - pad - 10 - ch >= 0) return {left, top: r.top - pad - 10 - ch};
  const side = r.right + pad + 10 + cw <= vw ? r.right + pad + 10 : Math.max(8, r.left - pad - 10 - cw);
  return {left: side, top: Math.max(8, Math.min(r.top, vh - ch - 8))};
}

// Puts the hole (6 pixels round the step's element, inside the window), the dimming bands of a
// `data-bands` overlay and the card beside it; only when the geometry changed. A step whose
// element went away moves on (tourShow); while the screen is being drawn again the hole and the
// card wait hidden for it.
function tourPlace() {
  if (!TOUR) return;
  const n = tipFind(TOUR.screen, TOUR.i);
  const card = $('tourCard'), hole = $('tourHole');
  if (!card || !hole) return;
  const gone = !n || tipState(n, tipRoot(TOUR.screen)) === 'absent';
  if (gone && tourDrawn === renderSeq) return tourShow(true);
  card.hidden = hole.hidden = gone;
  if (gone) {
    tourGeom = '';
    return;
  }
  const r = n.getBoundingClientRect();
  const vw = window.innerWidth, vh = window.innerHeight;
  const geom = [r.left, r.top, r.width, r.height, vw, vh].map(Math.round).join(',');
  if (geom === tourGeom) return;
  tourGeom = geom;
  const pad = 6;
  const x0 = Math.max(0, r.left - pad), y0 = Math.max(0, r.top - pad);
  const x1 = Math.min(vw, r.right + pad), y1 = Math.min(vh, r.bottom + pad);
  const px = (v) => v + 'px';
  const bands = {top: {left: '0', top: '0', width: '100%', height: px(y0)},
    bottom: {left: '0', top: px(y1), width: '100%', height: px(Math.max(0, vh - y1))},
    left: {left: '0', top: px(y0), width: px(x0), height: px(y1 - y0)},
    right: {left: px(x1), top: px(y0), width: px(Math.max(0, vw - x1)), height: px(y1 - y0)}};
  document.querySelectorAll('#tour [data-band]').forEach((b) => Object.assign(b.style, bands[b.dataset.band]));
  Object.assign(hole.style, {left: px(x0), top: px(y0), width: px(x1 - x0), height: px(y1 - y0)});
  const at = tourCardAt(r, card.offsetWidth || 340, card.offsetHeight || 160, vw, vh, pad);
  Object.assign(card.style, {left: px(at.left), top: px(at.top)});
}

// The next (1) or the previous (-1) step whose element is there; past the last the tips end.
function tourMove(dir) {
  if (!TOUR) return;
  const i = tipNext(tipStates(TOUR.screen), TOUR.i + dir, dir);
  if (i < 0) {
    if (dir > 0) tourEnd(false);
    return;
  }
  TOUR.i = i;
  tourShow();
}

function tourHide() {
  TOUR = null;
  showEl('tour', false);
}

// Ends the tips; the page marks them seen (or skipped).
function tourEnd(skipped) {
  if (!TOUR) return;
  const screen = TOUR.screen;
  tourHide();
  HELP.ended(screen, !!skipped);
}

// Whether the tips of a screen start by themselves after it is drawn.
function tourWanted(screen) {
  return tourSteps(screen).length > 0 && QS.get('tour') !== '0' && !!HELP.unseen(screen);
}

// After a screen is drawn: the open tips follow it, the `tour` page parameter starts them once,
// else the screen's tips start by themselves 0.9 s later unless something else is open.
function tourAfterDraw(r) {
  tourDrawn = renderSeq;
  if (tourTimer !== null) HT.cancel(tourTimer);
  tourTimer = null;
  if (TOUR && TOUR.screen !== r.name) tourHide();
  if (TOUR) return tourShow(true);
  const want = parseInt(QS.get('tour'), 10);
  if (!tourUrlUsed && want > 0) {
    tourUrlUsed = true;
    if (!HELP.urlDelay) return void tourStart(r.name, want, true);
    tourTimer = HT.after(HELP.urlDelay, () => {
      tourTimer = null;
      if (ROUTE.name === r.name && !TOUR) tourStart(r.name, want, true);
    });
    return;
  }
  if (!tourWanted(r.name)) return;
  tourTimer = HT.after(900, () => {
    tourTimer = null;
    if (ROUTE.name !== r.name || TOUR || G || MODALS.length || overlayOpen() || HELP.held()) return;
    if (tourWanted(r.name)) tourStart(r.name, 1, true);
  });
}

// A guide's text: a text key (its host variant where the page has one) or a literal.
function gTx(s) {
  return s && has(s) ? t(hk(s)) : s || '';
}

function guideFind(id) {
  return GUIDES.find((g) => g.id === id) || null;
}

// Opens the guide: a scenario at a step (1 on), or the list of scenarios.
function guideOpen(id, step) {
  if (TOUR) tourHide();
  if (typeof menusClose === 'function') menusClose();
  const g = guideFind(id);
  G = g ? {id: g.id, step: Math.max(1, Math.min(parseInt(step, 10) || 1, g.steps.length))} : {id: '', step: 0};
  if (showEl('guide', true)) guideDraw();
}

function guideClose() {
  G = null;
  showEl('guide', false);
}

// A step back (from the first: the list) or on (past the last: closed).
function guideMove(dir) {
  const g = G && guideFind(G.id);
  if (!g) return;
  const k = G.step + dir;
  if (k < 1) return guideOpen('', 0);
  if (k > g.steps.length) return guideClose();
  guideOpen(g.id, k);
}

// The drawn window of a guide step: its title (`win`, a text key or literal), its menu with
// the step's `nav` lit, and its parts [kind, text key or literal, value or flag, flag]: t
// (heading), f (field: label, value, flag 'bad'), b (button; 'hi' points at it), r (row; 'ok',
// 'bad' or 'hi'), m (e-mail: from, subject), n (note), z (drop zone).
function guideMock(step) {
  const names = HELP.guide.side(step);
  const side = names && el('div', {class: 'gm-side'}, names.map((k) =>
    el('span', {class: 'gm-nav' + (k === step.nav ? ' on' : ''), text: gTx('nav.' + k)})));
  const main = el('div', {class: 'gm-main'});
  for (const [kind, a, b, c] of step.parts) {
    if (kind === 't') main.appendChild(el('div', {class: 'gm-t', text: gTx(a)}));
    else if (kind === 'f') {
      main.appendChild(el('div', {class: 'gm-f' + (c === 'bad' ? ' bad' : '')},
        el('span', {class: 'gm-fl', text: gTx(a)}), el('span', {class: 'gm-fv', text: gTx(b)})));
    } else if (kind === 'b') {
      // Buttons in a row share one line.
      let row = main.lastChild;
      if (!row || row.className !== 'gm-bs') row = main.appendChild(el('div', {class: 'gm-bs'}));
      row.appendChild(el('span', {class: 'gm-b' + (b === 'hi' ? ' hi' : ''), text: gTx(a)}));
    } else if (kind === 'r') main.appendChild(el('div', {class: 'gm-r' + (b ? ' ' + b : ''), text: gTx(a)}));
    else if (kind === 'm') main.appendChild(el('div', {class: 'gm-r gm-m'}, el('b', {text: gTx(a)}), el('span', {text: gTx(b)})));
    else if (kind === 'n') main.appendChild(el('div', {class: 'gm-n', text: gTx(a)}));
    else if (kind === 'z') main.appendChild(el('div', {class: 'gm-z hi', text: gTx(a)}));
  }
  return el('div', {class: 'gm', 'aria-hidden': 'true'},
    el('div', {class: 'gm-bar'}, el('i'), el('i'), el('i'), el('span', {text: gTx(step.win || HELP.guide.win)})),
    el('div', {class: 'gm-in'}, side, main));
}

function guideDraw() {
  if (!G) return;
  const o = HELP.guide;
  const g = guideFind(G.id);
  const title = $('gTitle'), body = $('gBody'), foot = $('gFoot');
  if (!title || !body || !foot) return;
  const close = () => el('button', {type: 'button', class: 'btn sm', id: o.close ? 'gClose' : null, text: t('c.close'),
    onclick: guideClose});
  if (!g) {
    title.textContent = t(o.head);
    put(body, el('p', {class: 'muted', text: t('g.pick')}),
      el('div', {class: 'g-list'}, GUIDES.map((x) => el('button', {type: 'button', class: 'g-pick',
        dataset: {guide: x.id}, onclick: () => guideOpen(x.id, 1)},
      el('b', {text: t('g.' + x.id)}), el('span', {class: 'muted', text: t('g.steps', x.steps.length)})))));
    put(foot, el('span', {class: 'sp'}), close());
    return;
  }
  const n = g.steps.length, k = G.step, st = g.steps[k - 1];
  const base = 'g.' + g.id + '.' + k;
  const key = hk(base, '.t');
  title.textContent = t('g.' + g.id);
  put(body,
    el('div', {class: 'g-step muted', text: t('g.stepOf', k, n)}),
    HELP.titled && el('div', {class: 'g-prog'}, el('i', {style: 'width:' + Math.round((k / n) * 100) + '%'})),
    guideMock(st),
    HELP.titled && el('h3', {text: t(key + '.t')}),
    el('p', {class: 'g-text', text: t(HELP.titled ? key + '.x' : key)}),
    HELP.titled && st.tip && el('div', {class: 'g-tip', text: t(hk(base, '.tip') + '.tip')}),
    !HELP.titled && el('div', {class: 'g-dots'}, g.steps.map((s, i) => el('button', {type: 'button',
      class: 'g-dot' + (i + 1 === k ? ' on' : ''), 'aria-label': t('g.stepOf', i + 1, n),
      onclick: () => guideOpen(g.id, i + 1)}))));
  const next = el('button', {type: 'button', class: 'btn sm primary', id: 'gNext',
    text: t(k === n ? o.finish : 'tip.next'), onclick: () => guideMove(1)});
  if (o.close) {
    put(foot, el('button', {type: 'button', class: 'btn sm link', text: t('g.all'), onclick: () => guideOpen('', 0)}),
      el('span', {class: 'g-nav'},
        k > 1 && el('button', {type: 'button', class: 'btn sm', id: 'gBack', text: t('tip.back'), onclick: () => guideMove(-1)}),
        next, close()));
  } else {
    put(foot, el('button', {type: 'button', class: 'btn sm', id: 'gBack', text: t(k === 1 ? 'g.all' : 'tip.back'),
      onclick: () => guideMove(-1)}), el('span', {class: 'sp'}), next);
  }
}

// Escape ends the tips (as skipped) or closes the guide; the arrow keys move the tips (and the
// guide where the page says so), never inside a field.
function helpKey(ev) {
  const [end, move] = TOUR ? [() => tourEnd(true), tourMove] : G ? [guideClose, HELP.guideKeys && guideMove] : [];
  if (!end) return;
  const dir = {ArrowRight: 1, ArrowLeft: -1}[ev.key];
  if (ev.key === 'Escape') end();
  else if (dir && move && !inField(ev.target)) move(dir);
  else return;
  ev.preventDefault();
}

// Takes the page's options (see HELP) and listens: the help menu's tips and guide entries, the
// guide's Close and backdrop, the keys, and a change of language redrawing what is open.
function kitHelp(opts) {
  const o = opts || {};
  HELP = Object.assign({}, HELP, o, {guide: Object.assign({}, HELP.guide, o.guide)});
  onClick('miTour', () => {
    if (typeof menusClose === 'function') menusClose();
    tourStart(ROUTE.name, 1, false);
  });
  onClick('miGuide', () => guideOpen('', 0));
  onClick('gClose', guideClose);
  onClick('guide', (ev) => {
    if (ev.target === $('guide') && ev.target.classList.contains('guide-back')) guideClose();
  });
  document.addEventListener('keydown', helpKey);
  onLang(() => {
    if (TOUR) tourShow(true);
    if (G) guideDraw();
  });
}

// ---- toasts and dialogs ----

let toastTimer = null;

// One toast at a time, {err, action: {label, fn}, ms}; the page's toastTime gives its time.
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
  toastTimer = setTimeout(close, typeof toastTime === 'function' ? toastTime(o) : o.ms || 4000);
}

function toastErr(e) {
  console.warn(e);
  toast(errText(e), {err: true});
}

// A dialog: {title, body (node or text), buttons: [{label, primary, danger, fn, keep, value}],
// wide, onClose}. Dialogs stack; closing one gives the focus back to where it was. Returns
// {el, close}.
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
  // Focus goes in once the dialog is drawn, unless the user has already put it in the dialog:
  // on a busy machine the timer may fire after they began to type in a field.
  setTimeout(() => {
    if (box.contains(document.activeElement)) return;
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

// ---- the API client (each page gives its address rule and its token header) ----

function apiError(obj, status) {
  const e = new Error((obj && (obj.detail || obj.code)) || 'error');
  e.code = (obj && obj.code) || 'error';
  e.detail = obj && obj.detail !== undefined ? String(obj.detail) : '';
  if (obj && obj.hr) e.hr = obj.hr;
  e.status = status;
  e.api = true;
  return e;
}

// One call: opts method, body (JSON, or a text as it stands), form (FormData), raw (the
// response), text (a reply that is no JSON as its text); `headers` carries the page's token and
// `textType` the type of a text body (none when null). The reply's JSON, else an apiError.
async function apiFetch(url, opts, headers, textType) {
  const o = opts || {};
  const method = o.method || (o.body !== undefined || o.form ? 'POST' : 'GET');
  let body;
  if (o.form) body = o.form;
  else if (typeof o.body === 'string') {
    body = o.body;
    if (textType) headers['Content-Type'] = textType;
  } else if (o.body !== undefined) {
    headers['Content-Type'] = 'application/json';
    body = JSON.stringify(o.body);
  }
  let r, text = '';
  try {
    r = await fetch(url, {method, headers, body});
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

// A plain link's download of a token-protected address.
function downloadURL(href, name) {
  const a = document.createElement('a');
  a.href = href;
  if (name) a.download = name;
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  a.remove();
}

// ---- routes ----

// A hash "#/name/sub?query" as {name, sub, q}; an empty name is the page's ROUTE_HOME.
function parseHash(hash) {
  let h = String(hash || '');
  if (h.startsWith('#')) h = h.slice(1);
  if (h.startsWith('/')) h = h.slice(1);
  const qi = h.indexOf('?');
  const path = qi >= 0 ? h.slice(0, qi) : h;
  const q = new URLSearchParams(qi >= 0 ? h.slice(qi + 1) : '');
  const si = path.indexOf('/');
  const name = (si >= 0 ? path.slice(0, si) : path) || ROUTE_HOME;
  const sub = si >= 0 ? path.slice(si + 1) : '';
  return {name, sub, q};
}

// Calls a view's hook; what it throws is logged, not passed on.
function safeCall(fn) {
  try {
    return fn();
  } catch (e) {
    console.error(e);
    return undefined;
  }
}

let renderSeq = 0;

// Starts a draw of the page: a function that answers true once a later draw has begun.
function renderTicket() {
  const seq = ++renderSeq;
  return () => seq !== renderSeq;
}

function curHash() {
  return window.location.hash || '';
}

function go(hash) {
  if (curHash() === hash) rerender(false);
  else window.location.hash = hash;
}

// The first read of the page's state (its loadState); on failure the view says the program does
// not answer, and false.
async function bootState() {
  try {
    await loadState();
    return true;
  } catch (e) {
    const view = $('view');
    if (view) put(view, el('div', {class: 'card err', role: 'alert', text: t('err.net')}));
    return false;
  }
}

// ---- the parts of the page the kit fills: brand, language switches, tips overlay, help entries ----

// The RU and EN buttons of a language switch; `pressed`: the current language's marked (else
// applyI18n marks it).
function langButtons(pressed = true) {
  return ['ru', 'en'].map((x) => el('button', {type: 'button', 'data-setlang': x,
    'aria-pressed': pressed && (x === L ? 'true' : 'false'), text: x.toUpperCase()}));
}

// Fills what the page's markup leaves empty for the kit: the brand link (mark, the name its
// aria-label gives, the version `#ver`), each empty language switch, the tips overlay `#tour` (its
// hole and card, and the four dimming bands when it says data-bands) and the guide's and the tips'
// entries at the head of the help menu `#helpMenu`.
function kitParts() {
  document.querySelectorAll('a.brand:empty').forEach((n) => {
    n.append(el('span', {class: 'brand-mark', 'aria-hidden': 'true'}),
      el('span', {class: 'brand-n', text: n.getAttribute('aria-label')}), el('span', {id: 'ver', class: 'ver'}));
  });
  document.querySelectorAll('.lang-sw:empty').forEach((n) => n.append(...langButtons(false)));
  const tour = $('tour');
  if (tour && !tour.firstChild) {
    if (tour.hasAttribute('data-bands')) {
      for (const b of ['top', 'bottom', 'left', 'right']) tour.appendChild(el('div', {class: 'tour-dim', 'data-band': b}));
    }
    tour.appendChild(el('div', {id: 'tourHole', class: 'tour-hole'}));
    tour.appendChild(el('div', {id: 'tourCard', class: 'tour-card', role: 'dialog'}));
  }
  const menu = $('helpMenu');
  if (menu && !$('miGuide')) {
    menu.prepend(el('button', {id: 'miGuide', type: 'button', role: 'menuitem', 'data-i18n': 'sh.miGuide', text: 'Step-by-step guide'}),
      el('button', {id: 'miTour', type: 'button', role: 'menuitem', 'data-i18n': 'sh.miTour', text: 'Tips for this screen'}));
  }
}

kitParts();

// ---- the listeners both pages share: the language buttons and Escape for the top dialog ----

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

// ---- texts both pages show: the kit's own and the codes of failures both receive ----

addI18n({
  'err.generic': ['Что-то пошло не так', 'Something went wrong'],
  'e.com_notrunning': ['Outlook не запущен.', 'Outlook is not running.'],
  'e.com_error': ['Ошибка Outlook', 'Outlook error'],
  'e.attach_failed': ['Outlook не принял вложение', 'Outlook refused an attachment'],
  'e.item_gone': ['Письмо не найдено — возможно, его переместили или удалили.',
    'E-mail not found — it may have been moved or deleted.'],
  'e.write_fail': ['Не удалось записать файл', "Couldn't write the file"],
  'e.read_fail': ['Не удалось прочитать файл', "Couldn't read the file"],
  'e.too_big': ['Файл слишком велик: больше допустимого размера или мест для заполнения, чем бывает у бланка.',
    'The file is too big: over the size limit, or more places to fill than a form has.'],
  'e.too_large': ['Файл слишком большой.', 'The file is too large.'],
  'e.bad_request': ['Программа не поняла запрос. Обновите страницу и повторите.',
    'The program did not understand the request. Reload the page and try again.'],
  'e.field_gone': ['Этого поля в документе больше нет — обновите страницу.',
    'This field is no longer in the document — reload the page.'],
  'e.bad_key': ['Такого поля в судовом файле нет, или оно вычисляется.',
    'The ship file has no such field, or it is calculated.'],
  'e.open_fail': ['Не удалось открыть файл или папку.', "Couldn't open the file or folder."],
  'e.unknown_file': ['Это не файл данных программы.', 'This is not a data file of the program.'],
  'e.forbidden': ['Здесь это действие недоступно.', 'This action is not available here.'],
  'e.internal': ['Внутренняя ошибка программы — повторите.',
    'Internal error of the program — try again.'],
  'e.cfb_open': ['Не удалось прочитать файл письма (.msg).',
    "Couldn't read the e-mail file (.msg)."],
  'e.cfb_corrupt': ['Файл письма (.msg) повреждён.', 'The e-mail file (.msg) is damaged.'],
  'e.msg_bad': ['Файл письма (.msg) повреждён.', 'The e-mail file (.msg) is damaged.'],
  'e.eml_bad': ['Файл письма (.eml) пуст или повреждён.',
    'The e-mail file (.eml) is empty or damaged.'],
  'e.image_bad': ['Изображение повреждено или не читается.',
    'The image is damaged or cannot be read.'],
  'e.image_fail': ['Не удалось обработать изображение.', "Couldn't process the image."],
  'e.pdf_bad': ['PDF повреждён или не читается.', 'The PDF is damaged or cannot be read.'],
  'e.pdf_lib': ['Не загрузилась библиотека PDF программы — переустановите Brinmar.',
    "The program's PDF library did not load — reinstall Brinmar."],
  'e.zip_fail': ['Не удалось собрать архив.', "Couldn't build the archive."],
  'e.zip_write': ['Не удалось записать документ.', "Couldn't write the document."],
  'e.bad_xml': ['Файл повреждён: его содержимое не читается.',
    'The file is damaged: its content cannot be read.'],
  'e.net_error': ['Нет связи с сервером в интернете.',
    'No connection to the server on the internet.'],
  'e.net_timeout': ['Сервер в интернете не ответил вовремя.',
    'The server on the internet did not answer in time.'],
  'e.net_idle': ['Связь с сервером прервалась: данные перестали приходить.',
    'The connection stalled: no more data came.'],
  'e.net_closed': ['Сервер в интернете закрыл соединение.',
    'The server on the internet closed the connection.'],
  'e.net_url': ['Неверный адрес сервера.', 'Not a valid server address.'],
  'e.proc_fail': ['Вспомогательная программа завершилась с ошибкой.', 'A helper program failed.'],
  'e.spawn_fail': ['Не удалось запустить вспомогательную программу.',
    "Couldn't start a helper program."],
  'e.proc_timeout': ['Вспомогательная программа не ответила вовремя.',
    'A helper program did not finish in time.'],
  'e.dlg_fail': ['Не удалось открыть окно выбора файла.', "Couldn't open the file dialog."],
  'e.open_risky': ['Такие файлы программа не открывает: они могут запустить код.',
    'The program does not open this kind of file: it could run code.'],
  'e.ol_nosel': ['В Outlook не выбрано письмо.', 'No e-mail is selected in Outlook.'],
  'e.no_bridge': ['Outlook не подключён.', 'Outlook is not connected.'],
  'e.wx_off': ['Прогноз погоды недоступен.', 'The weather forecast is not available.'],
  'e.bad_id': ['Документ не найден.', 'Document not found.'],
  'e.not_scan': ['Это не скан.', 'This is not a scan.'],
  'e.nothing_added': ['Ничего не добавлено.', 'Nothing was added.'],
  'e.unsupported': ['Этот файл — не бланк, который программа умеет заполнять.',
    'This file is not a form the program can fill.'],
  'e.ai_images_off': ['Для сканов нужно отдельное согласие: Настройки → ИИ → «Изображения сканов».',
    'Scans need a separate opt-in: Settings → AI → “Scanned page images”.'],
  'c.close': ['Закрыть', 'Close'],
  'c.cancel': ['Отмена', 'Cancel'],
  'c.ok': ['OK', 'OK'],
  'c.loading': ['Загрузка…', 'Loading…'],
  'st.checking': ['Проверка…', 'Checking…'],
  'st.noconn': ['Нет связи с Outlook', 'No connection to Outlook'],
  'st.closed': ['Outlook закрыт — откроется при необходимости', 'Outlook closed — opens when needed'],
  'nav.settings': ['Настройки', 'Settings'],
});
