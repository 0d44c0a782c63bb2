// Screen tabs and the marking of new items since the user's last visit.
//
// A tab's blocks are the elements its selectors find in the screen, plus any element the screen
// marks itself with data-tab="<tab id>". The bar goes after the element `after` names (else
// first); screens set problem counters in TABCNT under "screen/tab".
'use strict';

var TABS = {
  today: {after: '[data-tab-after]', tabs: [
    {id: 'now', label: 'tab.today.now'}, {id: 'mail', label: 'tab.today.mail'},
    {id: 'voyage', label: 'tab.today.voyage'}]},
  portcall: {tabs: [{id: 'overview', label: 'tab.portcall.overview'},
    {id: 'docs', label: 'tab.portcall.docs'}, {id: 'mail', label: 'tab.portcall.mail'},
    {id: 'others', label: 'tab.portcall.others'}]},
  sof: {after: '[data-tab-after]', tabs: [{id: 'events', label: 'tab.sof.events'},
    {id: 'head', label: 'tab.sof.head'}, {id: 'sum', label: 'tab.sof.sum'}]},
  passage: {tabs: [{id: 'now', label: 'tab.passage.now'}, {id: 'src', label: 'tab.passage.src'},
    {id: 'fuel', label: 'tab.passage.fuel'}, {id: 'log', label: 'tab.passage.log'}]},
  crew: {tabs: [{id: 'list', label: 'tab.crew.list'}, {id: 'docs', label: 'tab.crew.docs'},
    {id: 'fal', label: 'tab.crew.fal'}]},
  lsa: {after: '[data-tab-after]', tabs: [{id: 'insp', label: 'tab.lsa.insp'},
    {id: 'reg', label: 'tab.lsa.reg'}]},
  drills: {tabs: [{id: 'plan', label: 'tab.drills.plan'}, {id: 'who', label: 'tab.drills.who'},
    {id: 'hist', label: 'tab.drills.hist'}]},
  rest: {after: '[data-tab-after]', tabs: [{id: 'month', label: 'tab.rest.month'},
    {id: 'today', label: 'tab.rest.today'}, {id: 'tpl', label: 'tab.rest.tpl'},
    {id: 'docs', label: 'tab.rest.docs'}]},
  sources: {tabs: [{id: 'folder', label: 'tab.sources.folder'},
    {id: 'system', label: 'tab.sources.system'}, {id: 'tables', label: 'tab.sources.tables'}]},
  settings: {after: '[data-tab-after]', tabs: [{id: 'ship', label: 'tab.settings.ship'},
    {id: 'mail', label: 'tab.settings.mail'}, {id: 'pos', label: 'tab.settings.pos'},
    {id: 'ai', label: 'tab.settings.ai'}, {id: 'prog', label: 'tab.settings.prog'}]},
};
var TABCNT = {};
var NEWS = null;

const TAB_CHOSEN = {};  // tab chosen before in this page, by screen
let tabUrlUsed = '';    // the navigation whose `tab` parameter was taken

// The current tab among those present.
function tabPick(present, urlTab, chosen, pref) {
  for (const id of [urlTab, chosen, pref]) if (id && present.indexOf(id) >= 0) return id;
  return present[0] || '';
}

function tabBlocks(root, def) {
  for (const tab of def.tabs) {
    for (const sel of tab.blocks || []) root.querySelectorAll(sel).forEach((n) => {
      if (n.dataset.tab !== tab.id) n.dataset.tab = tab.id;
    });
  }
  return Array.from(root.querySelectorAll('[data-tab]'));
}

function setHidden(n, off) {
  if (n.hidden !== off) n.hidden = off;
  if (off && !n.hasAttribute('data-tab-off')) n.setAttribute('data-tab-off', '');
  if (!off && n.hasAttribute('data-tab-off')) n.removeAttribute('data-tab-off');
}

function tabsApply(r) {
  r = r || ROUTE;
  const def = Object.hasOwn(TABS, r.name) ? TABS[r.name] : null;
  const root = $('v-' + r.name);
  if (!def || !root) return;
  const blocks = tabBlocks(root, def);
  const present = def.tabs.filter((tab) => blocks.some((b) => b.dataset.tab === tab.id)).map((x) => x.id);
  let bar = root.querySelector('.tabbar');
  if (present.length < 2) {
    if (bar) bar.remove();
    blocks.forEach((b) => setHidden(b, false));
    return;
  }
  const nav = curHash();
  const urlTab = tabUrlUsed !== nav ? r.q.get('tab') : null;
  tabUrlUsed = nav;
  const cur = tabPick(present, urlTab, TAB_CHOSEN[r.name], (PREFS.tabs || {})[r.name]);
  TAB_CHOSEN[r.name] = cur;
  const sig = present.map((id) => id + ':' + tabBadge(r.name, id)).join(',') + '|' + cur + '|' + L;
  if (!bar || bar.dataset.sig !== sig) {
    const fresh = tabBar(r.name, def, present, cur);
    fresh.dataset.sig = sig;
    if (bar) bar.replaceWith(fresh);
    else {
      const after = def.after ? root.querySelector(def.after) : null;
      if (after && after.parentNode) after.parentNode.insertBefore(fresh, after.nextSibling);
      else root.prepend(fresh);
    }
    bar = fresh;
  }
  blocks.forEach((b) => setHidden(b, b.dataset.tab !== cur));
  // A wrapper whose children are all hidden tab blocks goes too.
  const wraps = new Set(blocks.map((b) => b.parentElement).filter((p) => p && p !== root && root.contains(p)));
  for (const w of wraps) {
    const kids = Array.from(w.children);
    const empty = kids.length > 0 && kids.every((k) => k.hidden);
    if (empty && !w.hidden) {
      w.hidden = true;
      w.dataset.tabWrap = '1';
    } else if (!empty && w.dataset.tabWrap) {
      w.hidden = false;
      delete w.dataset.tabWrap;
    }
  }
}

// "+N" new items and the problem counter of a tab, as text for the bar's signature.
function tabBadge(screen, id) {
  const c = TABCNT[screen + '/' + id];
  return newsCount(screen + '/' + id) + '/' + (c ? c.n + (c.bad ? '!' : '') : '');
}

function tabBar(screen, def, present, cur) {
  const bar = el('div', {class: 'tabbar', role: 'tablist'});
  for (const id of present) {
    const tab = def.tabs.find((x) => x.id === id);
    const nw = newsCount(screen + '/' + id);
    const c = TABCNT[screen + '/' + id];
    bar.appendChild(el('button', {type: 'button', role: 'tab', class: 'tab' + (id === cur ? ' on' : ''),
      'aria-selected': id === cur ? 'true' : 'false', tabindex: id === cur ? '0' : '-1',
      dataset: {tabId: id}, onclick: () => tabChoose(screen, id)},
      el('span', {text: t(tab.label)}),
      nw ? el('span', {class: 'nw-badge', text: '+' + nw}) : null,
      c && c.n ? el('span', {class: 'cnt' + (c.bad ? ' bad' : ''), text: String(c.n)}) : null));
  }
  bar.addEventListener('keydown', (ev) => {
    const ids = present, i = ids.indexOf(TAB_CHOSEN[screen]);
    let j = -1;
    if (ev.key === 'ArrowRight') j = (i + 1) % ids.length;
    else if (ev.key === 'ArrowLeft') j = (i - 1 + ids.length) % ids.length;
    else if (ev.key === 'Home') j = 0;
    else if (ev.key === 'End') j = ids.length - 1;
    if (j < 0) return;
    ev.preventDefault();
    tabChoose(screen, ids[j]);
    const b = $('v-' + screen) && $('v-' + screen).querySelector('.tabbar [data-tab-id="' + ids[j] + '"]');
    if (b) b.focus();
  });
  return bar;
}

// The page URL with `tab` replaced and `nw` dropped.
function tabHash(hash, id) {
  const r = parseHash(hash);
  r.q.set('tab', id);
  r.q.delete('nw');
  return '#/' + r.name + (r.sub ? '/' + r.sub : '') + '?' + r.q.toString();
}

function tabChoose(screen, id, noSave) {
  if (TAB_CHOSEN[screen] === id && !noSave) return;
  TAB_CHOSEN[screen] = id;
  if (ROUTE.name === screen) {
    const h = tabHash(curHash() || '#/' + screen, id);
    history.replaceState(null, '', h);
    ROUTE = parseHash(h);
    tabUrlUsed = h;
  }
  if (!noSave) uiSave({tabScreen: screen, tab: id});
  tabsApply(ROUTE);
  const bar = $('v-' + screen) && $('v-' + screen).querySelector('.tabbar');
  if (bar && bar.getBoundingClientRect && bar.getBoundingClientRect().top < 0) bar.scrollIntoView({block: 'start'});
  if (typeof pageActsDraw === 'function') pageActsDraw();
  newsVisit(ROUTE, screen + '/' + id);
}

// Opens the tab, and any closed collapsible block, that holds the element.
function tabReveal(node, noSave) {
  if (!node || !node.closest) return;
  for (let d = node.closest('details'); d; d = d.parentElement && d.parentElement.closest('details')) d.open = true;
  const block = node.closest('[data-tab]');
  const root = node.closest('.v');
  if (!block || !root || !root.id.startsWith('v-')) return;
  const screen = root.id.slice(2);
  if (block.hidden || block.hasAttribute('data-tab-off')) tabChoose(screen, block.dataset.tab, noSave);
}

function tabStep(dir) {
  const def = TABS[ROUTE.name];
  const root = $('v-' + ROUTE.name);
  const bar = root && root.querySelector('.tabbar');
  if (!def || !bar) return false;
  const ids = Array.from(bar.querySelectorAll('[data-tab-id]'), (b) => b.dataset.tabId);
  const i = ids.indexOf(TAB_CHOSEN[ROUTE.name]);
  tabChoose(ROUTE.name, ids[(i + dir + ids.length) % ids.length]);
  return true;
}

var tabsSoon = debounce(() => tabsApply(ROUTE), 120);

document.addEventListener('keydown', (ev) => {
  if (MODALS.length || (typeof PAL !== 'undefined' && PAL) || overlayOpen()) return;
  let dir = 0;
  if (ev.ctrlKey && ev.key === 'PageUp') dir = -1;
  else if (ev.ctrlKey && ev.key === 'PageDown') dir = 1;
  else if (ev.altKey && !ev.ctrlKey && ev.key === 'ArrowLeft') dir = -1;
  else if (ev.altKey && !ev.ctrlKey && ev.key === 'ArrowRight') dir = 1;
  if (dir && tabStep(dir)) ev.preventDefault();
});

// ---- what's new ----

function newsCount(key) {
  const n = NEWS && NEWS.count && NEWS.count[key];
  return Number(n) > 0 ? Number(n) : 0;
}

// The key of a visit: the screen, the screen and its tab, or the documents sub-route.
function newsKey(r, tabKey) {
  if (tabKey) return tabKey;
  if (r.name === 'docs') return 'd:' + (r.sub || 'home');
  const tab = TAB_CHOSEN[r.name];
  const root = $('v-' + r.name);
  return tab && root && root.querySelector('.tabbar') ? r.name + '/' + tab : r.name;
}

// New items grouped by screen for the notification centre, in their order of appearance.
function newsGroups() {
  const items = NEWS && Array.isArray(NEWS.items) ? NEWS.items : [];
  const groups = new Map();
  for (const it of items) {
    const key = it.screen || '';
    if (!groups.has(key)) {
      const info = navInfo(key);
      groups.set(key, {screen: key, label: info ? info.label : key, count: 0, items: []});
    }
    const g = groups.get(key);
    g.count++;
    g.items.push(it);
  }
  for (const g of groups.values()) g.items.sort((a, b) => (toMs(b.at) || 0) - (toMs(a.at) || 0));
  return Array.from(groups.values());
}

function newsTake(v) {
  if (!v || typeof v !== 'object') return;
  NEWS = v;
  if (typeof shellNav === 'function') shellNav();
  tabsApply(ROUTE);
  if (typeof renderBell === 'function') renderBell();
}

let newsBusy = false;

async function newsLoad() {
  if (newsBusy || !STATE || !P().setupDone) return;
  if (typeof document.visibilityState === 'string' && document.visibilityState !== 'visible') return;
  newsBusy = true;
  try {
    newsTake(await api('/api/ui/news'));
  } catch (e) {
    /* the old display stays */
  } finally {
    newsBusy = false;
  }
}

const NEWS_ROWS = ['task', 'cert', 'crewdoc', 'pmail', 'job', 'auto'];

// Items of one visit key.
function newsFor(key) {
  const items = NEWS && Array.isArray(NEWS.items) ? NEWS.items : [];
  return items.filter((it) => {
    if (key.startsWith('d:')) return it.screen === key;
    const k = it.tab ? it.screen + '/' + it.tab : it.screen;
    return k === key || (key.indexOf('/') < 0 && it.screen === key);
  });
}

function newsRow(root, it) {
  return root.querySelector('[data-nw="' + CSS.escape(String(it.ref || it.id)) + '"]');
}

// Marks the visit: new rows, once-dimmed rows seen last time, the strip; then reports it seen.
async function newsVisit(r, tabKey) {
  if (!NEWS) return;
  const key = newsKey(r, tabKey);
  const root = $('v-' + r.name);
  const items = newsFor(key).filter((it) => NEWS_ROWS.indexOf(it.kind) >= 0);
  if (root) {
    for (const it of items) {
      const row = newsRow(root, it);
      if (row && !row.classList.contains('nw-row')) {
        row.classList.add('nw-row');
        row.appendChild(el('span', {class: 'nw-tag', text: t('nw.tag')}));
      }
    }
    const fade = (NEWS.fade && NEWS.fade[key]) || [];
    for (const f of fade) {
      const id = f && typeof f === 'object' ? f.ref || f.id : f;
      const row = root.querySelector('[data-nw="' + CSS.escape(String(id)) + '"]');
      if (row) row.classList.add('nw-fade');
    }
    const old = root.querySelector('.nw-strip');
    if (old) old.remove();
    if (items.length) root.prepend(newsStrip(root, items));
    const want = r.q.get('nw');
    if (want) {
      const it = items.find((x) => String(x.id) === want);
      if (it) newsJump(root, it);
    }
  }
  if (!newsFor(key).length) return;
  try {
    newsTake(await api('/api/ui/seen', {body: {key}}));
  } catch (e) {
    console.error('seen', e);
  }
}

// The summary of new items by kind.
function newsSummary(items) {
  const by = {};
  for (const it of items) by[it.kind] = (by[it.kind] || 0) + 1;
  return Object.entries(by).map(([k, n]) => t('nw.k.' + k, n)).join(' · ');
}

function newsStrip(root, items) {
  let i = 0;
  const strip = el('div', {class: 'nw-strip', role: 'status'});
  const draw = () => put(strip,
    el('b', {text: t('nw.n', items.length)}), el('span', {class: 'muted', text: newsSummary(items)}),
    el('button', {type: 'button', class: 'btn sm', text: t('nw.show'), onclick: () => newsJump(root, items[i])}),
    items.length > 1 ? el('button', {type: 'button', class: 'btn sm ghost', 'aria-label': t('nw.prev'), text: '‹',
      onclick: () => {
        i = (i - 1 + items.length) % items.length;
        newsJump(root, items[i]);
      }}) : null,
    items.length > 1 ? el('button', {type: 'button', class: 'btn sm ghost', 'aria-label': t('nw.next'), text: '›',
      onclick: () => {
        i = (i + 1) % items.length;
        newsJump(root, items[i]);
      }}) : null,
    el('button', {type: 'button', class: 'btn sm ghost', 'aria-label': t('c.close'), onclick: () => strip.remove()},
      icon('close')));
  draw();
  return strip;
}

function newsJump(root, it, revealed) {
  const row = newsRow(root, it);
  if (!row || row.hidden || row.closest('[hidden]')) {
    if (row && !revealed) {
      tabReveal(row);
      return newsJump(root, it, true);
    }
    toast(t('nw.away'));
    if (it.href) go(it.href);
    return;
  }
  const still = typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
  row.scrollIntoView({behavior: still ? 'auto' : 'smooth', block: 'center'});
  if (typeof flash === 'function') flash(row);
}

setInterval(newsLoad, 60000);

addI18n({
  'tab.today.now': ['Сейчас', 'Now'],
  'tab.today.mail': ['Почта и план', 'Mail and plan'],
  'tab.today.voyage': ['Рейс и отчёты', 'Voyage and reports'],
  'tab.portcall.overview': ['Судозаход', 'Port call'],
  'tab.portcall.docs': ['Пакет документов', 'Documents package'],
  'tab.portcall.mail': ['Письма по порту', 'E-mails for this port'],
  'tab.portcall.others': ['Другие судозаходы', 'Other port calls'],
  'tab.sof.events': ['События', 'Events'],
  'tab.sof.head': ['Шапка SOF', 'SOF header'],
  'tab.sof.sum': ['Итоги', 'Summary'],
  'tab.passage.now': ['Позиция и план', 'Position and plan'],
  'tab.passage.src': ['Источники позиции', 'Position sources'],
  'tab.passage.fuel': ['Топливо и CO₂', 'Fuel and CO₂'],
  'tab.passage.log': ['Журнал позиций', 'Position log'],
  'tab.crew.list': ['Судовая роль', 'Crew list'],
  'tab.crew.docs': ['Истекающие документы', 'Expiring documents'],
  'tab.crew.fal': ['Для судозахода (FAL 5)', 'For the port call (FAL 5)'],
  'tab.lsa.insp': ['Проверки', 'Inspections'],
  'tab.lsa.reg': ['Реестр', 'Register'],
  'tab.drills.plan': ['План учений', 'Drill plan'],
  'tab.drills.who': ['Кто участвовал', 'Who took part'],
  'tab.drills.hist': ['Записи', 'Records'],
  'tab.rest.month': ['Месяц', 'Month'],
  'tab.rest.today': ['Экипаж сегодня', 'Crew today'],
  'tab.rest.tpl': ['Шаблоны', 'Templates'],
  'tab.rest.docs': ['Документы', 'Documents'],
  'tab.sources.folder': ['Судовая папка', 'Ship folder'],
  'tab.sources.system': ['Система компании', 'Company system'],
  'tab.sources.tables': ['Таблицы и автоматизация', 'Tables and automation'],
  'tab.settings.ship': ['Судно', 'Ship'],
  'tab.settings.mail': ['Почта и отчёты', 'Mail and reports'],
  'tab.settings.pos': ['Связь и позиция', 'Link and position'],
  'tab.settings.ai': ['ИИ, перевод, формы', 'AI, translation, forms'],
  'tab.settings.prog': ['Программа и данные', 'Program and data'],
  'nw.tag': ['Новое', 'New'],
  'nw.n': [(n) => `${n} ${ruPl(n, 'новый', 'новых', 'новых')}`, (n) => `${n} new`],
  'nw.k.task': ['задачи: {0}', 'tasks: {0}'],
  'nw.k.cert': ['сертификаты: {0}', 'certificates: {0}'],
  'nw.k.crewdoc': ['документы экипажа: {0}', 'crew documents: {0}'],
  'nw.k.pmail': ['письма по порту: {0}', 'port e-mails: {0}'],
  'nw.k.job': ['работы: {0}', 'jobs: {0}'],
  'nw.k.auto': ['автонастройка: {0}', 'automatic set-up: {0}'],
  'nw.k.form': ['формы: {0}', 'forms: {0}'],
  'nw.show': ['Показать', 'Show'],
  'nw.prev': ['Предыдущее', 'Previous'],
  'nw.next': ['Следующее', 'Next'],
  'nw.away': ['Запись ниже или на другой вкладке — открываю', 'The item is further down or on another tab — opening it'],
});
