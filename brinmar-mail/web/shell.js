// The working frame around every screen: the menu by role with pins, themes with the automatic
// night theme, the status bar, the notification centre and banner, header actions with their
// shortcuts, and the search and command palette.
'use strict';

var PREFS = {role: '', pins: {}, unpins: {}, theme: 'light', autoTheme: false, nightAs: 'night',
  toursSeen: {}, dismissed: {}, tabs: {}};
var UISTAT = null;  // last reply of /api/ui/status
var THEME = 'light';

const THEMES = ['light', 'dark', 'night'];
const THEME_COLOUR = {light: '#14232e', dark: '#0b141a', night: '#0a0302'};

// Role menus: groups of [header key, menu keys].
const ROLES = {
  master: [['grp.now', ['today', 'ask', 'deadlines', 'reports', 'replies']],
    ['grp.voyage', ['passage', 'navigator', 'portcall', 'sof']],
    ['grp.shipdocs', ['d:home', 'crew', 'certs', 'attach']],
    ['grp.safety', ['rest', 'drills']]],
  co: [['grp.now', ['today', 'ask', 'deadlines']], ['grp.crew', ['rest', 'crew', 'drills']],
    ['grp.cargo', ['portcall', 'sof', 'd:home', 'attach']],
    ['grp.shipdocs', ['certs', 'd:ship', 'datecheck', 'sources']]],
  '2o': [['grp.now', ['today', 'ask', 'deadlines']],
    ['grp.navigation', ['passage', 'reports', 'navigator']],
    ['grp.port', ['portcall', 'sof', 'attach']]],
  '3o': [['grp.now', ['today', 'ask']], ['grp.safety', ['rest', 'lsa', 'drills']],
    ['grp.shipdocs', ['certs']]],
  ce: [['grp.now', ['today', 'ask']], ['grp.engine', ['fuel', 'fuelcons', 'hours', 'orb']],
    ['grp.crew', ['rest']]],
  all: null,
};
const ROLE_ORDER = ['master', 'co', '2o', '3o', 'ce', 'all'];

function roleOf(prefs) {
  const r = prefs && prefs.role;
  return ROLES[r] !== undefined ? r : 'all';
}

function roleKeys(role) {
  return ROLES[role] ? ROLES[role].flatMap((g) => g[1]) : [];
}

// ---- preferences ----

function uiLocal(p, patch) {
  const n = JSON.parse(JSON.stringify(p));
  if (patch.role !== undefined && (patch.role === '' || ROLES[patch.role] !== undefined)) n.role = patch.role;
  if (patch.pinsRole && ROLES[patch.pinsRole] !== undefined) {
    if (patch.pins) (n.pins = n.pins || {})[patch.pinsRole] = patch.pins.slice();
    if (patch.unpins) (n.unpins = n.unpins || {})[patch.pinsRole] = patch.unpins.slice();
  }
  for (const k of ['theme', 'autoTheme', 'nightAs', 'moreOpen']) if (patch[k] !== undefined) n[k] = patch[k];
  if (patch.tabScreen) {
    n.tabs = n.tabs || {};
    if (patch.tab) n.tabs[patch.tabScreen] = patch.tab;
    else delete n.tabs[patch.tabScreen];
  }
  if (patch.dismiss) (n.dismissed = n.dismissed || {})[patch.dismiss] = new Date(nowMs()).toISOString();
  return n;
}

// Shows the change at once; the program's reply replaces the local copy, and a change it could
// not store is taken back.
async function uiSave(patch) {
  const before = PREFS;
  PREFS = uiLocal(PREFS, patch);
  try {
    const v = await api('/api/ui/prefs', {body: patch});
    if (v && typeof v === 'object') PREFS = v;
  } catch (e) {
    console.error('ui prefs', e);
    if (e && e.code === 'write_fail') {
      PREFS = before;  // not stored: the next start would not have it either
      toastErr(e);
    }
  }
  return PREFS;
}

// ---- menu ----

function shownKey(key) {
  return !!navInfo(key);
}

// The menu of a role: [{head, items}] plus the "More" group with the remaining entries.
function menuModel(role, prefs, shown) {
  if (!ROLES[role]) return {groups: navGroups(NAV, shown), more: null};
  const unpins = (prefs.unpins && prefs.unpins[role]) || [];
  const pins = (prefs.pins && prefs.pins[role]) || [];
  const all = new Set(roleKeys(role));
  const used = new Set();
  const groups = [];
  for (const [head, keys] of ROLES[role]) {
    const items = keys.filter((k) => shown(k) && (k === 'today' || unpins.indexOf(k) < 0));
    items.forEach((k) => used.add(k));
    if (items.length) groups.push({head: t(head), items});
  }
  const pinned = pins.filter((k) => shown(k) && !all.has(k) && !used.has(k));
  pinned.forEach((k) => used.add(k));
  if (pinned.length) groups.push({head: t('sh.pinned'), items: pinned, pinned: true});
  const rest = navGroups(navAll().filter((k) => k.startsWith('s:') || !used.has(k)), shown);
  const count = rest.reduce((n, g) => n + g.items.length, 0);
  return {groups, more: {count, groups: rest}};
}

// NAV with the entries that only role menus carry, each after its screen.
function navAll() {
  const keys = NAV.slice();
  const i = keys.indexOf('fuel');
  if (i >= 0) keys.splice(i + 1, 0, 'fuelcons');
  return keys;
}

// NAV keys as drawn groups: each section header with its shown entries.
function navGroups(keys, shown) {
  const out = [];
  let cur = {head: '', items: []};
  for (const k of keys) {
    if (k.startsWith('s:')) {
      if (cur.items.length) out.push(cur);
      cur = {head: t('nav.' + k), items: []};
    } else if (shown(k)) cur.items.push(k);
  }
  if (cur.items.length) out.push(cur);
  return out;
}

// The pin button's change for a key in a role.
function pinToggle(role, key, prefs) {
  let pins = ((prefs.pins && prefs.pins[role]) || []).slice();
  let unpins = ((prefs.unpins && prefs.unpins[role]) || []).slice();
  const isRole = roleKeys(role).indexOf(key) >= 0;
  if (isRole && unpins.indexOf(key) < 0) {
    if (key !== 'today') unpins.push(key);
  } else if (pins.indexOf(key) >= 0) pins = pins.filter((k) => k !== key);
  else if (isRole) unpins = unpins.filter((k) => k !== key);
  else pins.push(key);
  return {pinsRole: role, pins, unpins};
}

// Whether a key is in the role's menu now (so its pin button unpins).
function pinnedNow(role, key, prefs) {
  const unpins = (prefs.unpins && prefs.unpins[role]) || [];
  const pins = (prefs.pins && prefs.pins[role]) || [];
  return (roleKeys(role).indexOf(key) >= 0 && unpins.indexOf(key) < 0) || pins.indexOf(key) >= 0;
}

let NAV_SHOWN = [];  // menu keys in the order shown, for Alt+1…9

function shellNav() {
  const nav = $('nav');
  if (!nav) return;
  NAV_SHOWN = [];
  if (!STATE) {
    put(nav);
    return;
  }
  const role = roleOf(PREFS);
  const m = menuModel(role, PREFS, shownKey);
  const kids = [];
  const item = (k, pinBtn) => {
    const info = navInfo(k);
    NAV_SHOWN.push(info);
    const nw = typeof newsCount === 'function' ? newsCount(k) : 0;
    const extra = [];
    if (nw) extra.push(el('span', {class: 'nw-badge', text: '+' + nw}));
    if (pinBtn && k !== 'today') {
      const on = pinnedNow(role, k, PREFS);
      extra.push(el('button', {type: 'button', class: 'pin' + (on ? ' on' : ''),
        title: t(on ? 'sh.unpin' : 'sh.pin'), 'aria-label': t(on ? 'sh.unpin' : 'sh.pin'),
        onclick: (ev) => {
          ev.preventDefault();
          ev.stopPropagation();
          uiSave(pinToggle(role, k, PREFS)).then(shellNav);
          shellNav();
        }}, icon('pin')));
    }
    return navLink(info, extra);
  };
  const withPins = !!ROLES[role];
  for (const g of m.groups) {
    if (g.head) kids.push(el('div', {class: 'nav-h', text: g.head}));
    for (const k of g.items) kids.push(item(k, withPins));
  }
  if (m.more && m.more.count) {
    const cur = routeKey();
    const inMore = m.more.groups.some((g) => g.items.indexOf(cur) >= 0);
    const open = !!PREFS.moreOpen || inMore;
    kids.push(el('button', {type: 'button', class: 'nav-more' + (open ? ' open' : ''),
      'aria-expanded': open ? 'true' : 'false', onclick: () => {
        uiSave({moreOpen: !PREFS.moreOpen});
        shellNav();
      }}, el('span', {text: t('sh.more')}), el('span', {class: 'cnt', text: String(m.more.count)})));
    if (open) {
      for (const g of m.more.groups) {
        if (g.head) kids.push(el('div', {class: 'nav-h sub', text: g.head}));
        for (const k of g.items) kids.push(item(k, true));
      }
    }
  }
  put(nav, ...kids);
  const rs = $('roleSw');
  if (rs) {
    put(rs, el('span', {class: 'role-long', text: t('role.' + role)}),
      el('span', {class: 'role-short', text: t('role.s.' + role)}));
  }
}

// Switches to role r at once and saves it; the menu is drawn again when the save answers.
function roleSet(r) {
  uiSave({role: r}).then(shellNav);
  PREFS.role = r;
  shellNav();
  toast(t('role.set', t('role.' + r)));
  if (ROUTE.name === 'today') rerender(false);
}

function roleMenuOpen() {
  const m = $('roleMenu');
  if (!m) return;
  const cur = roleOf(PREFS);
  put(m, ...ROLE_ORDER.map((r) => el('button', {type: 'button', role: 'menuitemradio',
    'aria-checked': r === cur ? 'true' : 'false', text: t('role.' + r), onclick: () => {
      menusClose();
      roleSet(r);
    }})));
  menuToggle('roleSw', 'roleMenu');
}

// ---- menus of the top bar ----

function menuToggle(btnId, menuId) {
  const m = $(menuId), b = $(btnId);
  if (!m) return;
  const open = m.hidden;
  menusClose();
  m.hidden = !open;
  if (b) b.setAttribute('aria-expanded', open ? 'true' : 'false');
}

function menusClose() {
  let any = false;
  for (const [b, m] of [['roleSw', 'roleMenu'], ['btnTheme', 'themeMenu'], ['btnHelp', 'helpMenu']]) {
    const mm = $(m);
    if (mm && !mm.hidden) {
      mm.hidden = true;
      any = true;
      const bb = $(b);
      if (bb) bb.setAttribute('aria-expanded', 'false');
    }
  }
  const nc = $('ncPanel');
  if (nc) {
    nc.remove();
    any = true;
  }
  return any;
}

// ---- themes ----

// Sun elevation in degrees from low-precision solar coordinates.
function sunElevation(lat, lon, ms) {
  const rad = Math.PI / 180;
  const d = ms / 86400000 - 10957.5;  // days since J2000.0
  const g = (357.529 + 0.98560028 * d) * rad;
  const q = 280.459 + 0.98564736 * d;
  const lam = (q + 1.915 * Math.sin(g) + 0.020 * Math.sin(2 * g)) * rad;
  const eps = (23.439 - 0.00000036 * d) * rad;
  const ra = Math.atan2(Math.cos(eps) * Math.sin(lam), Math.cos(lam));
  const dec = Math.asin(Math.sin(eps) * Math.sin(lam));
  const gmst = (280.46061837 + 360.98564736629 * d) * rad;
  const ha = gmst + lon * rad - ra;
  const sinAlt = Math.sin(lat * rad) * Math.sin(dec) + Math.cos(lat * rad) * Math.cos(dec) * Math.cos(ha);
  return Math.asin(Math.max(-1, Math.min(1, sinAlt))) / rad;
}

// Night at the ship: the sun below the horizon at its position, else 19:00 to 07:00 ship's time.
function isNight(pos, ms, tz) {
  if (pos && Number.isFinite(pos.lat) && Number.isFinite(pos.lon)) {
    return sunElevation(pos.lat, pos.lon, ms) < -0.833;
  }
  const h = civil(ms, tz).h;
  return h >= 19 || h < 7;
}

function wantedTheme(prefs, pick, night) {
  const base = THEMES.indexOf(prefs.theme) >= 0 ? prefs.theme : THEMES.indexOf(pick) >= 0 ? pick : 'light';
  if (!prefs.autoTheme) return base;
  if (night) return prefs.nightAs === 'dark' ? 'dark' : 'night';
  return base === 'night' ? 'light' : base;
}

function themeApply(th) {
  THEME = THEMES.indexOf(th) >= 0 ? th : 'light';
  const root = document.documentElement;
  root.setAttribute('data-theme', THEME);
  lsSet('bqx-theme', THEME);
  const cs = document.querySelector('meta[name="color-scheme"]');
  if (cs) cs.setAttribute('content', THEME === 'light' ? 'light' : 'dark');
  const tc = document.querySelector('meta[name="theme-color"]');
  if (tc) tc.setAttribute('content', THEME_COLOUR[THEME]);
  themeButtons();
  docsPost({type: 'bxh-theme', theme: THEME});
}

function themeEval() {
  const pos = UISTAT && UISTAT.pos;
  themeApply(wantedTheme(PREFS, lsGet('bqx-theme-pick'), isNight(pos, nowMs(), shipTz())));
}

function themePick(th) {
  lsSet('bqx-theme-pick', th);
  uiSave({theme: th});
  themeEval();
}

function themeStep() {
  const next = THEMES[(THEMES.indexOf(THEME) + 1) % THEMES.length];
  lsSet('bqx-theme-pick', next);
  uiSave({theme: next, autoTheme: false});
  themeEval();
  toast(t('sh.themeNow', t('theme.' + next)));
}

function themeButtons() {
  const sb = $('sbTheme');
  if (sb) sb.textContent = t('theme.' + THEME);
  const m = $('themeMenu');
  if (!m) return;
  const auto = el('input', {type: 'checkbox', checked: !!PREFS.autoTheme, onchange: (ev) => {
    uiSave({autoTheme: ev.target.checked});
    themeEval();
  }});
  put(m, ...THEMES.map((th) => el('button', {type: 'button', role: 'menuitemradio',
    'aria-checked': th === THEME ? 'true' : 'false', text: t('theme.' + th), onclick: () => {
      menusClose();
      themePick(th);
    }})), el('label', {class: 'menu-check'}, auto, el('span', {text: t('theme.auto')})));
}

// ---- status bar ----

// Degrees and minutes: two-digit latitude, three-digit longitude, minutes to one decimal.
function fmtPos(lat, lon) {
  const part = (v, w, pos, neg) => {
    const tenths = Math.round(Math.abs(v) * 600);
    const deg = Math.floor(tenths / 600), min = (tenths % 600) / 10;
    return String(deg).padStart(w, '0') + '°' + min.toFixed(1).padStart(4, '0') + '′' + (v < 0 ? neg : pos);
  };
  return part(lat, 2, 'N', 'S') + ' ' + part(lon, 3, 'E', 'W');
}

function posSrcLabel(src, fixTag) {
  const s = String(src || '').toLowerCase();
  if (s.startsWith('peer')) return 'PC';
  const fixed = {phone: t('src.phone'), ais: 'AIS', pms: 'PAL', mail: t('src.mail'),
    manual: t('src.manual'), report: t('src.report')};
  if (fixed[s]) return fixed[s];
  if (s === 'dr') return 'DR' + (fixTag ? ' ← ' + posSrcLabel(fixTag) : '');
  return 'GPS';
}

function sbDraw() {
  const st = UISTAT || {};
  const pos = $('sbPos');
  if (pos) {
    const p = st.pos;
    if (p && Number.isFinite(p.lat) && Number.isFinite(p.lon)) {
      pos.className = 'sb' + (p.ageMin > 360 ? ' warn' : '');
      pos.textContent = fmtPos(p.lat, p.lon) + ' · ' + posSrcLabel(p.src, p.fixTag) +
        (p.ageMin !== undefined ? ' · ' + fmtDur(p.ageMin) : '');
    } else {
      pos.className = 'sb warn';
      pos.textContent = t('sb.noPos');
    }
  }
  const utc = $('sbUtc');
  if (utc) utc.textContent = 'UTC ' + fmtTime(nowMs(), 0);
  const nx = $('sbNext');
  if (nx) {
    const n = st.next;
    nx.hidden = !n;
    if (n) {
      const left = ((toMs(n.at) || 0) - nowMs()) / 60000;
      const due = !!n.due || left <= 0;
      nx.className = 'sb' + (due || left < 30 ? ' warn' : '');
      nx.textContent = due ? t('sb.noonDue') : t('sb.noon', fmtDur(left));
    }
  }
  const net = $('sbNet');
  if (net) {
    const state = st.net === 'on' ? 'on' : st.net === 'off' ? 'off' : 'unknown';
    put(net, el('i', {class: 'dot ' + state}), el('span', {text: t('sb.net')}));
    net.title = state === 'unknown' ? t('sb.netUnknown')
      : t(state === 'on' ? 'sb.netOn' : 'sb.netOff', fmtDateTime(st.netAt));
  }
  const ai = $('sbAi');
  if (ai) {
    // The demo ship's AI answers every button without a key: neither "off" nor the real thing.
    const s = (STATE && STATE.ai) || {};
    const on = !!(s.enabled || s.demo);
    put(ai, el('i', {class: 'dot ' + (on ? 'on' : 'unknown')}),
      el('span', {text: t(s.demo ? 'sb.aiDemo' : on ? 'sb.aiOn' : 'sb.aiOff')}));
  }
  const ver = $('sbVer');
  if (ver) {
    const up = updOffer();
    put(ver, el('span', {text: 'v' + (BQX.version || '')}),
      up ? el('span', {class: 'badge', text: 'v' + up}) : null);
  }
  themeButtons();
}

async function sbFetch() {
  if (!STATE) return;
  try {
    UISTAT = await api('/api/ui/status');
  } catch (e) {
    return;  // the old display stays
  }
  sbDraw();
  if (PREFS.autoTheme) themeEval();
}

// The newer version on offer, from the update watch when it is loaded.
function updOffer() {
  if (typeof UPD === 'undefined' || !UPD) return '';
  return UPD.available && !UPD.store && !UPD.installing ? String(UPD.available) : '';
}

// ---- notification centre and banner ----

function ncHidden() {
  return (lsGet('bqx-nc-hide') || '').split(',').filter(Boolean);
}

function ncHide(id) {
  const h = ncHidden();
  if (h.indexOf(id) < 0) h.push(id);
  lsSet('bqx-nc-hide', h.join(','));
}

// Warning cards of the Today screen, when it offers them: [{key, level, text, href, dismiss}].
function ncWarnings() {
  if (typeof todayWarnings !== 'function') return [];
  try {
    return todayWarnings() || [];
  } catch (e) {
    return [];
  }
}

function ncTips() {
  const hidden = ncHidden();
  const tips = [];
  if (typeof Notification !== 'undefined' && Notification.permission === 'default' &&
      !lsGet('bqx-notif-asked') && QS.get('notify') !== '0') {
    tips.push({id: 'notif', text: t('nc.tipNotif'), act: t('nc.tipNotifBtn'), fn: () => {
      lsSet('bqx-notif-asked', '1');
      Notification.requestPermission().catch(() => {});
    }, hide: () => lsSet('bqx-notif-asked', '1')});
  }
  if (hidden.indexOf('ctrlk') < 0) tips.push({id: 'ctrlk', text: t('nc.tipCtrlK')});
  if (hidden.indexOf('night') < 0) {
    tips.push({id: 'night', text: t('nc.tipNight'), act: t('theme.night'), fn: () => themePick('night')});
  }
  return tips;
}

function ncCount() {
  const warns = ncWarnings();
  const n = REMS.length + (updOffer() ? 1 : 0) + warns.length;
  const bad = REMS.some((r) => r.level === 'bad') || warns.some((w) => w.level === 'bad');
  return {n, bad};
}

function renderBell() {
  const b = $('btnBell');
  if (!b) return;
  b.hidden = !(P().setupDone && ROUTE.name !== 'setup');
  const c = ncCount();
  const badge = b.querySelector('.bell-n');
  if (badge) {
    badge.hidden = !c.n;
    badge.textContent = String(c.n);
    badge.className = 'bell-n' + (c.bad ? ' bad' : '');
  }
  const fresh = typeof NEWS !== 'undefined' && NEWS && Array.isArray(NEWS.items) && NEWS.items.length;
  b.classList.toggle('has-new', !!fresh);
  if ($('ncPanel')) ncRefresh();
}

function ncBody() {
  const box = el('div', {class: 'nc-body'});
  const sec = (title, ...kids) => box.appendChild(el('section', {class: 'nc-sec'},
    el('h3', {text: title}), ...kids));
  const news = typeof newsGroups === 'function' ? newsGroups() : [];
  if (news.length) {
    sec(t('nc.new'), ...news.map((g) => el('div', {class: 'nc-grp'},
      el('div', {class: 'nc-gh'}, el('b', {text: g.label}), el('span', {class: 'cnt', text: String(g.count)})),
      ...g.items.slice(0, 2).map((it) => el('a', {href: it.href || '#/' + it.screen,
        class: 'nc-item', text: it.title || ''})))),
    el('p', {class: 'muted', text: t('nc.legend')}));
  }
  const up = updOffer();
  if (up) {
    sec(t('nc.update'), el('div', {class: 'nc-row'}, el('span', {text: t('r.update', up)}),
      el('button', {type: 'button', class: 'btn sm primary', text: t('sh.updateBtn'),
        onclick: () => (typeof updOpen === 'function' ? updOpen() : go('#/settings?update=1'))})));
  }
  if (REMS.length) sec(t('nc.rems'), ...REMS.map(remRow));
  const warns = ncWarnings();
  if (warns.length) {
    sec(t('nc.warns'), ...warns.map((w) => el('div', {class: 'nc-row ' + (w.level || 'warn')},
      el('a', {href: w.href || '#/today', text: w.text}),
      el('button', {type: 'button', class: 'btn sm ghost', 'aria-label': t('c.close'), onclick: () => {
        if (w.dismiss) w.dismiss();
        uiSave({dismiss: w.key});
        ncRefresh();
      }}, icon('close')))));
  }
  const tips = ncTips();
  if (tips.length) {
    sec(t('nc.tips'), ...tips.map((tip) => el('div', {class: 'nc-row tip'},
      el('span', {text: tip.text}),
      tip.act ? el('button', {type: 'button', class: 'btn sm', text: tip.act, onclick: () => {
        tip.fn();
        ncRefresh();
      }}) : null,
      el('button', {type: 'button', class: 'btn sm ghost', 'aria-label': t('c.close'), onclick: () => {
        if (tip.hide) tip.hide();
        else ncHide(tip.id);
        ncRefresh();
      }}, icon('close')))));
  }
  if (!box.childNodes.length) box.appendChild(el('p', {class: 'nc-quiet', text: t('nc.quiet')}));
  return box;
}

function ncRefresh() {
  const p = $('ncPanel');
  if (!p) return;
  const body = p.querySelector('.nc-body');
  if (body) body.replaceWith(ncBody());
}

function ncOpen() {
  if ($('ncPanel')) {
    menusClose();
    return;
  }
  menusClose();
  const panel = el('div', {id: 'ncPanel', class: 'nc', role: 'dialog', 'aria-label': t('sh.bell')},
    el('div', {class: 'nc-head'}, el('h2', {text: t('sh.bell')}),
      el('button', {type: 'button', class: 'btn sm', text: t('nc.readAll'), onclick: ncReadAll})),
    ncBody());
  document.body.appendChild(panel);
}

async function ncReadAll() {
  const items = typeof NEWS !== 'undefined' && NEWS && Array.isArray(NEWS.items) ? NEWS.items : [];
  const keys = [...new Set(items.map((it) => (it.tab ? it.screen + '/' + it.tab : it.screen)))];
  for (const key of keys) {
    try {
      const v = await api('/api/ui/seen', {body: {key}});
      if (v && typeof newsTake === 'function') newsTake(v);
    } catch (e) {
      console.error('seen', e);
    }
  }
  for (const w of ncWarnings()) {
    if (w.dismiss) w.dismiss();
    uiSave({dismiss: w.key});
  }
  renderBell();
  ncRefresh();
  shellNav();
}

let bannerClosed = {};

function renderTopBar() {
  const bar = $('topBar');
  if (!bar) return;
  put(bar);
  bar.hidden = true;
  if (!P().setupDone || ROUTE.name === 'today') return updBannerMaybe(bar);
  const bad = REMS.filter((r) => r.level === 'bad' && !bannerClosed[r.id]);
  if (!bad.length) return updBannerMaybe(bar);
  const r = bad[0];
  const more = REMS.length - 1;
  bar.className = 'top-banner bad';
  put(bar, el('span', {class: 'tb-t', text: remText(r)}),
    el('button', {type: 'button', class: 'btn sm primary', text: t('rem.open'),
      onclick: () => r.action && go(r.action)}),
    more > 0 ? el('button', {type: 'button', class: 'btn sm link', text: t('nc.more', more), onclick: ncOpen}) : null,
    el('button', {type: 'button', class: 'btn sm ghost', 'aria-label': t('c.close'), onclick: () => {
      bannerClosed[r.id] = true;
      remAct(r.id, 'snooze', 30).catch(() => {});
      renderTopBar();
    }}, icon('close')));
  bar.hidden = false;
}

function updBannerMaybe(bar) {
  if (typeof updBanner === 'function') {
    try {
      updBanner(bar);
    } catch (e) {
      console.error(e);
    }
  }
}

// ---- header actions ----

// Per route: side buttons, save buttons, primary buttons; [id, label key] pairs.
const PAGE_ACTS = {
  reports: {side: [['btnFillAll', 'pa.fillAll']], primary: [['btnDraft', 'pa.prepare']]},
  attach: {side: [['btnCompress']], primary: [['btnAttDraft', 'pa.prepare']]},
  deadlines: {side: [['btnScan']]},
  replies: {save: [['btnTplSave']], primary: [['btnTplReplyAll', 'pa.prepare'], ['btnTplNew', 'pa.prepare']]},
  translate: {primary: [['trGo']]},
  portcall: {side: [['btnPcAdd']], primary: [['btnPcPack', 'pa.prepare']]},
  sof: {save: [['btnSofSave']], primary: [['btnSofCreate']]},
  certs: {side: [['btnCertAdd']], primary: [['btnCertPack', 'pa.prepare']]},
  crew: {save: [['btnCrewSave']], primary: [['btnCrewAttach', 'pa.prepare']]},
  handover: {primary: [['hvOpen']]},
  fuel: {save: [['btnFcSave'], ['btnSndSave'], ['btnBkSave']]},
  orb: {save: [['btnOrbAdd'], ['btnIoppSave']]},
  hours: {save: [['btnCntSave']]},
  drills: {primary: [['btnDrAdd']]},
  lsa: {primary: [['btnLsaAdd']]},
  settings: {save: [['btnSettingsSave']]},
  diag: {primary: [['btnDiagRun']]},
  sources: {primary: [['btnSrcAdd']]},
  setup: {primary: [['setupNext']]},
};

// Shown for the header: present, not in a dialog, hidden only by a tab of the screen.
function actVisible(b) {
  if (!b || b.closest('#modalRoot')) return false;
  for (let n = b; n && n !== document.body; n = n.parentElement) {
    if (n.hasAttribute && n.hasAttribute('data-tab-off')) continue;
    if (n.hidden || (n.style && n.style.display === 'none')) return false;
  }
  return true;
}

function actFind(list) {
  for (const [id, label] of list || []) {
    const b = $(id);
    if (actVisible(b)) return {b, label};
  }
  return null;
}

function pageActs() {
  const a = PAGE_ACTS[ROUTE.name] || {};
  const side = (a.side || []).map((x) => actFind([x])).filter(Boolean);
  return {side, save: actFind(a.save), primary: actFind(a.primary)};
}

function pageActsDraw() {
  const box = $('pageActs');
  if (!box) return;
  if (ROUTE.name === 'today' || ROUTE.name === 'docs') {
    put(box);
    return;
  }
  const acts = pageActs();
  const mk = (x, cls, label) => {
    const ico = x.b.querySelector('svg');
    return el('button', {type: 'button', class: 'btn ' + cls, disabled: x.b.disabled,
      onclick: () => {
        if (typeof tabReveal === 'function') tabReveal(x.b);
        x.b.click();
      }}, ico ? ico.cloneNode(true) : null,
      el('span', {text: label || (x.label ? t(x.label) : x.b.textContent.trim())}));
  };
  const kids = acts.side.map((x) => mk(x, ''));
  if (acts.save) kids.push(mk(acts.save, acts.primary ? '' : 'primary', t('c.save')));
  if (acts.primary) kids.push(mk(acts.primary, 'primary'));
  put(box, ...kids);
}

const pageActsSoon = debounce(pageActsDraw, 120);
let viewObserver = null;

function watchView() {
  const v = $('view');
  if (!v || viewObserver || typeof MutationObserver === 'undefined') return;
  viewObserver = new MutationObserver(() => {
    pageActsSoon();
    if (typeof tabsSoon === 'function') tabsSoon();
  });
  viewObserver.observe(v, {subtree: true, childList: true, attributes: true,
    attributeFilter: ['disabled', 'hidden', 'style', 'class']});
}

function pressMain(kind) {
  if (MODALS.length) {
    const top = MODALS[MODALS.length - 1].el;
    const b = top.querySelector('[data-primary]');
    if (b) b.click();
    return;
  }
  const acts = pageActs();
  const x = kind === 'save' ? acts.save : acts.primary || acts.save;
  if (!x) {
    toast(t(kind === 'save' ? 'pa.noSave' : 'pa.noMain'));
    return;
  }
  if (typeof tabReveal === 'function') tabReveal(x.b);
  x.b.click();
}

// ---- search and commands ----

const TRANSLIT = {а: 'a', б: 'b', в: 'v', г: 'g', д: 'd', е: 'e', ё: 'e', ж: 'zh', з: 'z', и: 'i',
  й: 'y', к: 'k', л: 'l', м: 'm', н: 'n', о: 'o', п: 'p', р: 'r', с: 's', т: 't', у: 'u', ф: 'f',
  х: 'kh', ц: 'ts', ч: 'ch', ш: 'sh', щ: 'sch', ъ: '', ы: 'y', ь: '', э: 'e', ю: 'yu', я: 'ya'};
const KEYS_EN = "qwertyuiop[]asdfghjkl;'zxcvbnm,.";
const KEYS_RU = 'йцукенгшщзхъфывапролджэячсмитьбю';

function translit(s) {
  let out = '';
  for (const ch of s) out += TRANSLIT[ch] !== undefined ? TRANSLIT[ch] : ch;
  return out;
}

// The text as typed with the other keyboard layout, both ways.
function swapLayout(s) {
  let out = '';
  for (const ch of s) {
    const i = KEYS_EN.indexOf(ch), j = KEYS_RU.indexOf(ch);
    out += i >= 0 ? KEYS_RU[i] : j >= 0 ? KEYS_EN[j] : ch;
  }
  return out;
}

// Word lists of the query: as typed, transliterated, other layout, other layout transliterated.
function queryVariants(q) {
  const base = String(q || '').toLowerCase().trim();
  if (!base) return [];
  const sw = swapLayout(base);
  const seen = new Set();
  const out = [];
  for (const v of [base, translit(base), sw, translit(sw)]) {
    if (seen.has(v)) continue;
    seen.add(v);
    out.push(v.split(/\s+/).filter(Boolean));
  }
  return out;
}

const WORD_START = ' (/·,.—-';

// Best bonus of a word in a text: 8 at the start, 5 after a separator; -1 when absent.
function wordHit(text, w) {
  let best = -1;
  for (let i = text.indexOf(w); i >= 0; i = text.indexOf(w, i + 1)) {
    const b = i === 0 ? 8 : WORD_START.indexOf(text[i - 1]) >= 0 ? 5 : 0;
    if (b > best) best = b;
    if (best === 8) break;
  }
  return best;
}

function scoreEntry(text, variants) {
  const s = String(text || '').toLowerCase();
  const tr = translit(s);
  let best = 0;
  for (const words of variants) {
    let sc = 0;
    for (const w of words) {
      const b = Math.max(wordHit(s, w), wordHit(tr, w));
      if (b < 0) {
        sc = 0;
        break;
      }
      sc += 10 + b;
    }
    if (sc > best) best = sc;
  }
  return best;
}

const PAL_KINDS = ['action', 'screen', 'crew', 'cert', 'deadline', 'mail', 'port', 'doc', 'reply',
  'report', 'setting'];

// Entries with a positive score, best first, at most six per kind, grouped by kind.
function palMatch(entries, q) {
  const vars = queryVariants(q);
  const scored = entries.map((e, i) => ({e, i, s: scoreEntry(e.text, vars)})).filter((x) => x.s > 0);
  scored.sort((a, b) => b.s - a.s || a.i - b.i);
  const per = {};
  const kept = scored.filter((x) => (per[x.e.kind] = (per[x.e.kind] || 0) + 1) <= 6).map((x) => x.e);
  return palGroup(kept);
}

function palGroup(list) {
  const out = [];
  for (const k of PAL_KINDS) out.push(...list.filter((e) => e.kind === k));
  out.push(...list.filter((e) => PAL_KINDS.indexOf(e.kind) < 0));
  return out;
}

// A search text: the label in both languages and extra words.
function both(key, ...args) {
  return tLang('en', key, ...args) + ' ' + tLang('ru', key, ...args);
}

const REPORT_TYPES = ['noon', 'arrival', 'departure', 'nor', 'eta', 'bunker', 'anchor'];
const SET_SECS = ['ship', 'master', 'time', 'contacts', 'subjects', 'link', 'dl', 'outlook', 'ai',
  'lang', 'docs', 'sources', 'upd', 'data'];

function palStatic() {
  const out = [];
  const add = (kind, label, text, go_, fn, id) => out.push({kind, label, text: label + ' ' + text,
    href: go_, fn, id});
  const shownKeys = NAV.filter((k) => !k.startsWith('s:')).concat(['fuelcons']);
  for (const k of shownKeys) {
    const info = navInfo(k);
    if (!info) continue;
    const extra = k.startsWith('d:') ? '' : both('nav.' + k);
    const d = k.startsWith('d:') ? docsItem(k) : null;
    add('screen', info.label, extra + (d ? ' ' + d.en + ' ' + d.ru : ''), info.href, null, k);
  }
  for (const r of REPORT_TYPES) {
    add('report', t('rep.' + r), both('rep.' + r) + ' ' + both('pal.reportWord'), '#/reports/' + r);
  }
  if (typeof TABS !== 'undefined') {
    for (const [screen, def] of Object.entries(TABS)) {
      const info = navInfo(screen);
      if (!info) continue;
      for (const tab of def.tabs) {
        add('screen', info.label + ' › ' + t(tab.label), both('nav.' + screen) + ' ' + both(tab.label),
          '#/' + screen + '?tab=' + tab.id);
      }
    }
  }
  if (VIEWS.reports) add('screen', t('pal.history'), both('pal.history'), '#/reports/history');
  const A = (key, href, fn, words) => add('action', t(key), both(key) + ' ' + (words ? both(words) : ''), href, fn, key);
  A('pal.fillNoon', '#/reports/noon?do=btnFillAll', null, 'pal.w.noon');
  A('pal.update', null, () => (typeof updCheck === 'function' ? updCheck() : api('/api/update/check', {body: {}}).catch(toastErr)));
  A('pal.checkMail', '#/deadlines?refresh=1', null, 'pal.w.mail');
  A('pal.certPack', '#/certs?pack=1', null, 'pal.w.agent');
  A('pal.setup', '#/setup/1');
  A('pal.diag', '#/diag', null, 'pal.w.outlook');
  A('pal.guide', null, () => typeof guideOpen === 'function' && guideOpen());
  A('pal.tour', null, () => typeof tourStart === 'function' && tourStart(ROUTE.name));
  A('pal.keys', null, keysDialog);
  A('pal.lang', null, () => setLang(L === 'ru' ? 'en' : 'ru'), 'pal.w.lang');
  for (const th of THEMES) {
    add('action', t('pal.theme', t('theme.' + th)), both('theme.' + th) + ' ' + both('sh.theme'), null,
      () => themePick(th), 'theme.' + th);
  }
  for (const r of ROLE_ORDER) {
    add('action', t('pal.role', t('role.' + r)), both('role.' + r) + ' ' + both('pal.w.role'), null,
      () => roleSet(r), 'role.' + r);
  }
  for (const s of SET_SECS) {
    if (!has('set.' + s)) continue;
    add('setting', t('set.' + s), both('set.' + s) + ' ' + both('nav.settings'), '#/settings?sec=' + s);
  }
  return out;
}

// The palette with an empty query: five actions and the first eight screens of the menu.
function palDefault(entries) {
  const pick = ['pal.fillNoon', 'pal.checkMail', 'pal.update', 'pal.keys', 'theme.night'];
  const acts = pick.map((id) => entries.find((e) => e.id === id)).filter(Boolean);
  const m = menuModel(roleOf(PREFS), PREFS, shownKey);
  const keys = m.groups.flatMap((g) => g.items).slice(0, 8);
  const screens = keys.map((k) => entries.find((e) => e.kind === 'screen' && e.id === k)).filter(Boolean);
  return acts.concat(screens);
}

let PAL = null;

function palOpen() {
  if (PAL) return palClose();
  menusClose();
  const entries = palStatic();
  const input = el('input', {type: 'search', class: 'pal-in', autocomplete: 'off', spellcheck: 'false',
    placeholder: t('pal.ph'), 'aria-label': t('sh.search')});
  const list = el('div', {class: 'pal-list', role: 'listbox'});
  const foot = el('div', {class: 'pal-foot'});
  const back = el('div', {class: 'pal-back'});
  const box = el('div', {class: 'pal', role: 'dialog', 'aria-label': t('sh.search')}, input, list, foot);
  back.appendChild(box);
  PAL = {entries, items: [], sel: 0, seq: 0, back, input, list, foot, prev: document.activeElement};
  back.addEventListener('click', (ev) => ev.target === back && palClose());
  input.addEventListener('input', () => palQuery(input.value));
  input.addEventListener('keydown', palKey);
  document.body.appendChild(back);
  palQuery('');
  input.focus();
}

function palClose() {
  if (!PAL) return;
  PAL.back.remove();
  const prev = PAL.prev;
  PAL = null;
  if (prev && prev.focus) prev.focus();
}

const palFind = debounce(async (q, seq) => {
  if (!PAL || seq !== PAL.seq) return;
  PAL.foot.textContent = t('pal.searching');
  let v = null;
  try {
    v = await api('/api/find?q=' + encodeURIComponent(q));
  } catch (e) {
    v = null;
  }
  if (!PAL || seq !== PAL.seq) return;  // an older query's answer
  PAL.foot.textContent = '';
  const hits = (v && Array.isArray(v.hits) ? v.hits : []).map((h) => ({kind: h.type, label: h.title,
    sub: h.sub, href: h.href, id: h.id}));
  palShow(palGroup(PAL.static.concat(hits)));
}, 110);

function palQuery(q) {
  if (!PAL) return;
  PAL.seq++;
  const trimmed = q.trim();
  PAL.static = trimmed ? palMatch(PAL.entries, trimmed) : palDefault(PAL.entries);
  PAL.foot.textContent = '';
  palShow(PAL.static);
  if (trimmed.length >= 2) palFind(trimmed, PAL.seq);
}

function palShow(items) {
  PAL.items = items;
  PAL.sel = 0;
  const kids = [];
  let kind = null;
  items.forEach((it, i) => {
    if (it.kind !== kind) {
      kind = it.kind;
      kids.push(el('div', {class: 'pal-h', text: has('pal.k.' + kind) ? t('pal.k.' + kind) : kind}));
    }
    kids.push(el('div', {class: 'pal-i', role: 'option', dataset: {i: String(i)},
      onclick: () => palRun(i), onmousemove: () => palSel(i)},
      el('span', {class: 'pal-l', text: it.label || ''}), it.sub ? el('span', {class: 'pal-s', text: it.sub}) : null));
  });
  if (!items.length) kids.push(el('div', {class: 'pal-none', text: t('pal.none')}));
  put(PAL.list, ...kids);
  palSel(0);
}

function palSel(i) {
  if (!PAL) return;
  PAL.sel = i;
  PAL.list.querySelectorAll('.pal-i').forEach((n) => {
    const on = Number(n.dataset.i) === i;
    n.classList.toggle('on', on);
    n.setAttribute('aria-selected', on ? 'true' : 'false');
    if (on && n.scrollIntoView) n.scrollIntoView({block: 'nearest'});
  });
}

// Selection after a key: wrap-around for single steps, clamped pages of six.
function palStep(sel, n, key) {
  if (!n) return 0;
  if (key === 'ArrowDown') return (sel + 1) % n;
  if (key === 'ArrowUp') return (sel - 1 + n) % n;
  if (key === 'PageDown') return Math.min(n - 1, sel + 6);
  if (key === 'PageUp') return Math.max(0, sel - 6);
  return sel;
}

function palKey(ev) {
  if (!PAL) return;
  const k = ev.key;
  if (['ArrowDown', 'ArrowUp', 'PageDown', 'PageUp'].indexOf(k) >= 0) {
    ev.preventDefault();
    palSel(palStep(PAL.sel, PAL.items.length, k));
  } else if (k === 'Enter') {
    ev.preventDefault();
    palRun(PAL.sel);
  } else if (k === 'Escape') {
    ev.preventDefault();
    ev.stopPropagation();
    palClose();
  } else if (k === 'Tab') ev.preventDefault();
}

function palRun(i) {
  const it = PAL && PAL.items[i];
  if (!it) return;
  palClose();
  if (it.fn) it.fn();
  else if (it.href) go(it.href);
}

// ---- keyboard ----

const KEY_ROWS = [['Ctrl+K', 'keys.search'], ['Ctrl+S', 'keys.save'], ['Ctrl+Enter', 'keys.main'],
  ['Alt+1…9', 'keys.menu'], ['Ctrl+PageUp / Ctrl+PageDown, Alt+← / Alt+→', 'keys.tabs'],
  ['Escape', 'keys.esc'], ['?', 'keys.help']];

function keysDialog() {
  modal({title: t('keys.title'), body: el('table', {class: 'keys'},
    ...KEY_ROWS.map(([k, d]) => el('tr', {}, el('td', {}, el('kbd', {text: k})), el('td', {text: t(d)}))))});
}

function typing(target) {
  if (!target) return false;
  const tag = (target.tagName || '').toLowerCase();
  return tag === 'input' || tag === 'textarea' || tag === 'select' || !!target.isContentEditable;
}

function shellKey(ev) {
  if (ev.key === 'Escape') {
    if (PAL) {
      palClose();
      ev.preventDefault();
    } else if (menusClose()) ev.preventDefault();
    return;
  }
  if (overlayOpen()) return;
  const ctrl = ev.ctrlKey || ev.metaKey;
  if (ctrl && !ev.altKey && (ev.key === 'k' || ev.key === 'K' || ev.code === 'KeyK')) {
    ev.preventDefault();
    palOpen();
  } else if (ctrl && (ev.key === 's' || ev.key === 'S' || ev.code === 'KeyS')) {
    ev.preventDefault();
    pressMain('save');
  } else if (ctrl && ev.key === 'Enter') {
    ev.preventDefault();
    pressMain('primary');
  } else if (ev.altKey && !ctrl && /^Digit[1-9]$/.test(ev.code || '') && !MODALS.length && !PAL) {
    const info = NAV_SHOWN[Number(ev.code.slice(5)) - 1];
    if (info) {
      ev.preventDefault();
      go(info.href);
    }
  } else if (ev.key === '?' && !ctrl && !typing(ev.target) && !MODALS.length && !PAL) {
    ev.preventDefault();
    keysDialog();
  }
}

// ---- after each screen ----

function shellAfterRender(r) {
  if (typeof tabsApply === 'function') tabsApply(r);
  pageActsDraw();
  renderBell();
  renderTopBar();
  if (typeof newsVisit === 'function') newsVisit(r);
  if (r.name === 'settings' && r.q.get('sec')) {
    const n = $('set-' + r.q.get('sec'));
    if (n) {
      if (typeof tabReveal === 'function') tabReveal(n, true);
      n.scrollIntoView({block: 'start'});
      flash(n);
    }
  }
  if (r.name === 'certs' && r.q.get('id') && typeof certEdit === 'function') certEdit(r.q.get('id'));
  if (r.name === 'crew' && r.q.get('id')) {
    const row = document.querySelector('[data-crew-id="' + CSS.escape(r.q.get('id')) + '"]');
    if (row) {
      if (typeof tabReveal === 'function') tabReveal(row, true);
      flash(row);
      if (row.focus) row.focus();
    }
  }
  const d = r.q.get('do');
  if (d && /^btn[A-Za-z]+$/.test(d)) {
    r.q.delete('do');
    const q = r.q.toString();
    history.replaceState(null, '', '#/' + r.name + (r.sub ? '/' + r.sub : '') + (q ? '?' + q : ''));
    let tries = 0;
    const press = () => {
      const b = $(d);
      if (b && !b.disabled && actVisible(b)) {
        if (typeof tabReveal === 'function') tabReveal(b);
        b.click();
      } else if (++tries < 40) setTimeout(press, 150);
    };
    press();
  }
}

function flash(n) {
  n.classList.add('flash');
  setTimeout(() => n.classList.remove('flash'), 1600);
}

// ---- start ----

function shellBoot() {
  if (STATE && STATE.ui && typeof STATE.ui === 'object') PREFS = STATE.ui;
  themeEval();
  shellNav();
  sbDraw();
  sbFetch();
  renderTopBar();
  renderBell();
  if (typeof newsLoad === 'function') newsLoad();
  watchView();
  setInterval(sbDraw, 20000);
  setInterval(sbFetch, 60000);
  setInterval(() => PREFS.autoTheme && themeEval(), 60000);
}

function shellListen() {
  onClick('btnSearch', palOpen);
  onClick('btnBell', (ev) => {
    ev.stopPropagation();
    ncOpen();
  });
  onClick('roleSw', (ev) => {
    ev.stopPropagation();
    roleMenuOpen();
  });
  onClick('btnTheme', (ev) => {
    ev.stopPropagation();
    themeButtons();
    menuToggle('btnTheme', 'themeMenu');
  });
  onClick('btnHelp', (ev) => {
    ev.stopPropagation();
    menuToggle('btnHelp', 'helpMenu');
  });
  onClick('miKeys', () => {
    menusClose();
    keysDialog();
  });
  onClick('miDiag', () => {
    menusClose();
    go('#/diag');
  });
  onClick('miSetup', () => {
    menusClose();
    go('#/setup/1');
  });
  onClick('sbPos', () => go('#/passage'));
  onClick('sbUtc', shipTimeDialog);
  onClick('sbNext', () => go('#/reports/noon'));
  onClick('sbNet', () => go('#/settings?update=1'));
  onClick('sbAi', () => go('#/settings?ai=1'));
  onClick('sbVer', () => (typeof updCheck === 'function' ? updCheck() : api('/api/update/check', {body: {}}).catch(toastErr)));
  onClick('sbTheme', themeStep);
  document.addEventListener('keydown', shellKey);
  document.addEventListener('click', (ev) => {
    if (ev.target.closest && !ev.target.closest('.menu, #ncPanel')) menusClose();
  });
  onLang(() => {
    themeButtons();
    sbDraw();
    shellNav();
    renderBell();
  });
}

shellListen();

addI18n({
  'sh.menu': ['Меню', 'Menu'],
  'sh.search': ['Поиск', 'Search'],
  'sh.searchTip': ['Поиск и команды (Ctrl K)', 'Search and commands (Ctrl K)'],
  'sh.bell': ['Уведомления', 'Notifications'],
  'sh.theme': ['Тема', 'Theme'],
  'sh.help': ['Справка', 'Help'],
  'sh.miGuide': ['Пошаговое руководство', 'Step-by-step guide'],
  'sh.miTour': ['Подсказки для этого экрана', 'Tips for this screen'],
  'sh.miKeys': ['Сочетания клавиш', 'Keyboard shortcuts'],
  'sh.miManual': ['Руководство пользователя', 'User manual'],
  'sh.miQuick': ['Быстрый старт', 'Quick start'],
  'sh.miUpd': ['Проверить обновления', 'Check for updates'],
  'sh.miDiag': ['Проверка связи с Outlook', 'Outlook connection check'],
  'sh.miSetup': ['Мастер настройки судна', 'Ship set-up wizard'],
  'sh.updateBtn': ['Обновить', 'Update'],
  'sh.pinned': ['Закреплённые', 'Pinned'],
  'sh.more': ['Ещё', 'More'],
  'sh.pin': ['Закрепить в меню', 'Pin to the menu'],
  'sh.unpin': ['Убрать из меню', 'Remove from the menu'],
  'sh.themeNow': ['Тема: {0}', 'Theme: {0}'],
  'role.master': ['Капитан', 'Master'],
  'role.co': ['Старший помощник', 'Chief Officer'],
  'role.2o': ['Второй помощник', '2nd Officer'],
  'role.3o': ['Третий помощник', '3rd Officer'],
  'role.ce': ['Старший механик', 'Chief Engineer'],
  'role.all': ['Все разделы', 'All sections'],
  'role.s.master': ['Кап.', 'Master'],
  'role.s.co': ['СтП', 'C/O'],
  'role.s.2o': ['2П', '2/O'],
  'role.s.3o': ['3П', '3/O'],
  'role.s.ce': ['СтМ', 'C/E'],
  'role.s.all': ['Все', 'All'],
  'role.set': ['Меню настроено: {0}', 'Menu set for: {0}'],
  'grp.now': ['Сейчас', 'Now'],
  'grp.voyage': ['Рейс', 'Voyage'],
  'grp.shipdocs': ['Судно и документы', 'Ship and documents'],
  'grp.safety': ['Безопасность', 'Safety'],
  'grp.crew': ['Экипаж', 'Crew'],
  'grp.cargo': ['Груз и порт', 'Cargo and port'],
  'grp.navigation': ['Навигация', 'Navigation'],
  'grp.port': ['Порт', 'Port'],
  'grp.engine': ['Машинное отделение', 'Engine room'],
  'theme.light': ['Светлая', 'Light'],
  'theme.dark': ['Тёмная', 'Dark'],
  'theme.night': ['Ночная красная', 'Night red'],
  'theme.auto': ['Ночью — ночная тема', 'Night theme at night'],
  'sb.shipTime': ['Судовое время', "Ship's time"],
  'sb.noPos': ['Нет позиции', 'No position'],
  'sb.noon': ['Полуденный отчёт через {0}', 'Noon report in {0}'],
  'sb.noonDue': ['Пора отправить полуденный отчёт', 'Noon report due'],
  'sb.net': ['Интернет', 'Internet'],
  'sb.netOn': ['Сервер обновлений был доступен: {0}', 'The update server was reachable: {0}'],
  'sb.netOff': ['Сервер обновлений был недоступен: {0}', 'The update server was not reachable: {0}'],
  'sb.netUnknown': ['Связь ещё не проверялась', 'Not checked yet'],
  'sb.aiOn': ['ИИ вкл.', 'AI on'],
  'sb.aiOff': ['ИИ выкл.', 'AI off'],
  'sb.aiDemo': ['демо-ИИ (без ключа)', 'demo AI (no key)'],
  'src.mail': ['почта', 'e-mail'],
  'src.manual': ['вручную', 'manual'],
  'src.report': ['отчёт', 'report'],
  'nc.new': ['Новое', 'New'],
  'nc.legend': ['Новое с вашего прошлого визита; просмотренное отмечается само.',
    'New since your last visit; seen items are marked by themselves.'],
  'nc.update': ['Обновление', 'Update'],
  'nc.rems': ['Напоминания', 'Reminders'],
  'nc.warns': ['Предупреждения', 'Warnings'],
  'nc.tips': ['Советы', 'Tips'],
  'nc.quiet': ['Всё спокойно — уведомлений нет.', 'All quiet — no notifications.'],
  'nc.readAll': ['Отметить всё прочитанным', 'Mark all read'],
  'nc.more': ['ещё {0}', '{0} more'],
  'nc.tipNotif': ['Включите уведомления браузера, чтобы напоминания приходили, даже когда окно свёрнуто.',
    'Turn on browser notifications so that reminders reach you while the window is minimised.'],
  'nc.tipNotifBtn': ['Включить', 'Turn on'],
  'nc.tipCtrlK': ['Ctrl+K — поиск по экранам, экипажу, сертификатам и почте.',
    'Ctrl+K searches screens, crew, certificates and mail.'],
  'nc.tipNight': ['На мостике ночью включайте ночную красную тему.',
    'On the bridge at night, switch to the night red theme.'],
  'pa.fillAll': ['Заполнить всё', 'Fill everything'],
  'pa.prepare': ['Подготовить письмо', 'Prepare e-mail'],
  'pa.noSave': ['На этом экране нечего сохранять', 'Nothing to save on this screen'],
  'pa.noMain': ['На этом экране нет главного действия', 'No main action on this screen'],
  'pal.ph': ['Экран, команда, член экипажа, сертификат, письмо…', 'Screen, command, crew member, certificate, e-mail…'],
  'pal.searching': ['Поиск…', 'Searching…'],
  'pal.none': ['Ничего не найдено', 'Nothing found'],
  'pal.history': ['История отчётов', 'Report history'],
  'pal.reportWord': ['отчёт', 'report'],
  'pal.fillNoon': ['Заполнить полуденный отчёт', 'Fill the noon report'],
  'pal.update': ['Проверить обновления', 'Check for updates'],
  'pal.checkMail': ['Проверить почту', 'Check mail'],
  'pal.certPack': ['Пакет сертификатов для агента', 'Certificates package for the agent'],
  'pal.setup': ['Мастер настройки судна', 'Ship set-up wizard'],
  'pal.diag': ['Проверка связи с Outlook', 'Outlook connection check'],
  'pal.guide': ['Пошаговое руководство', 'Step-by-step guide'],
  'pal.tour': ['Подсказки для этого экрана', 'Tips for this screen'],
  'pal.keys': ['Сочетания клавиш', 'Keyboard shortcuts'],
  'pal.lang': ['Сменить язык (RU/EN)', 'Switch language (RU/EN)'],
  'pal.theme': ['Тема: {0}', 'Theme: {0}'],
  'pal.role': ['Меню для: {0}', 'Menu for: {0}'],
  'pal.w.noon': ['полдень позиция noon', 'noon position midday'],
  'pal.w.mail': ['входящие сканировать', 'inbox scan refresh'],
  'pal.w.agent': ['агент порт', 'agent port'],
  'pal.w.outlook': ['диагностика связь', 'diagnostics connection'],
  'pal.w.lang': ['язык русский английский', 'language russian english'],
  'pal.w.role': ['должность роль', 'position role'],
  'pal.k.action': ['Действия', 'Actions'],
  'pal.k.screen': ['Экраны', 'Screens'],
  'pal.k.crew': ['Экипаж', 'Crew'],
  'pal.k.cert': ['Сертификаты', 'Certificates'],
  'pal.k.deadline': ['Сроки', 'Deadlines'],
  'pal.k.mail': ['Почта', 'Mail'],
  'pal.k.port': ['Судозаходы', 'Port calls'],
  'pal.k.doc': ['Документы', 'Documents'],
  'pal.k.reply': ['Ответы', 'Replies'],
  'pal.k.report': ['Отчёты', 'Reports'],
  'pal.k.setting': ['Настройки', 'Settings'],
  'rep.noon': ['Полуденный отчёт', 'Noon report'],
  'rep.arrival': ['Отчёт о прибытии', 'Arrival report'],
  'rep.departure': ['Отчёт об отходе', 'Departure report'],
  'rep.nor': ['Нотис о готовности (NOR)', 'Notice of readiness (NOR)'],
  'rep.eta': ['Уведомление ETA', 'ETA notice'],
  'rep.bunker': ['Отчёт о бункеровке', 'Bunkering report'],
  'rep.anchor': ['Отчёт о постановке на якорь', 'Anchoring report'],
  'keys.title': ['Сочетания клавиш', 'Keyboard shortcuts'],
  'keys.search': ['открыть или закрыть поиск', 'open or close the search'],
  'keys.save': ['кнопка «Сохранить» экрана', "the screen's save button"],
  'keys.main': ['главная кнопка экрана', "the screen's main button"],
  'keys.menu': ['пункты меню по порядку', 'the menu items in order'],
  'keys.tabs': ['предыдущая / следующая вкладка', 'previous / next tab'],
  'keys.esc': ['закрыть меню, поиск или окно', 'close menus, the search or the dialog'],
  'keys.help': ['этот список', 'this list'],
});
