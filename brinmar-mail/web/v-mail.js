// The mail views: deadlines with the reply dialog, quick replies, mailbox and search. Every text
// that comes from mail, files or the server is set as text, never as markup.
'use strict';

const DAY_MS = 86400000;
const DL_FILTERS = ['open', 'overdue', 'soon', 'done', 'snoozed', 'all'];
const TPL_TOKENS = ['NAME', 'VESSEL', 'MASTER', 'SIGNATURE', 'PORT', 'ETA', 'NOR', 'IMO', 'CALLSIGN', 'DATE'];
const GB = 1073741824;

var DL = {data: null, filter: 'open', tr: {}, timer: null, err: null};
var TPLS = null;  // the page's cached template list
var TPV = {sel: null, edit: null, q: ''};
var MB = {data: null, err: null, advice: null};
var SE = {seq: 0, q: '', hits: null, err: null, answer: null};

// ---- pure helpers ----

// Where a task stands against `now`: open, and of open ones overdue (due before now) or soon
// (due from now to less than 24 hours ahead).
function dlBucket(task, now) {
  const open = task.state === 'open';
  const d = toMs(task.due);
  return {open, overdue: open && d !== null && d < now,
    soon: open && d !== null && d >= now && d - now < DAY_MS};
}

function dlCounts(tasks, now) {
  const c = {open: 0, overdue: 0, soon: 0, done: 0, snoozed: 0, all: 0};
  for (const task of tasks || []) {
    const b = dlBucket(task, now);
    c.all++;
    if (b.open) c.open++;
    if (b.overdue) c.overdue++;
    if (b.soon) c.soon++;
    if (task.state === 'done') c.done++;
    if (task.state === 'snoozed') c.snoozed++;
  }
  return c;
}

function dlShown(tasks, filter, now) {
  return (tasks || []).filter((task) => {
    if (filter === 'all') return true;
    if (filter === 'done' || filter === 'snoozed') return task.state === filter;
    return dlBucket(task, now)[filter];
  });
}

// The menu badge: overdue as a warning, else open, else none.
function dlBadge(c) {
  if (c.overdue > 0) return {n: c.overdue, bad: true};
  if (c.open > 0) return {n: c.open, bad: false};
  return null;
}

// Hours from now to 08:00 ship time of the next calendar day.
function snoozeTomorrow(now, tz) {
  const c = civil(now, tz);
  const at = Date.UTC(c.y, c.mo, c.d + 1, 8, 0) - tz * 60000;
  return (at - now) / 3600000;
}

// The name after "Dear": the mail's salutation name, else the first of two or three capitalised
// words of the sender's name, else "Sirs".
function greetName(task) {
  if (task.greet) return task.greet;
  const words = String(task.senderName || '').replace(/["'«»]/g, '').trim().split(/\s+/).filter(Boolean);
  const cap = /^[A-ZА-ЯЁ][a-zа-яё-]+$/;
  if (words.length >= 2 && words.length <= 3 && words.every((w) => cap.test(w))) return words[0];
  return 'Sirs';
}

function reSubject(subject) {
  return 'RE: ' + String(subject || '').replace(/^\s*(re|fwd?)\s*:\s*/i, '');
}

// The values of the placeholders: the state's tokens and NAME.
function tplCtx(name) {
  return Object.assign({}, (STATE && STATE.tokens) || {}, {NAME: name});
}

function fillTpl(text, ctx) {
  return String(text || '').replace(/\{([A-Z_]+)\}/g, (m, k) =>
    ctx && ctx[k] !== undefined && ctx[k] !== null && String(ctx[k]) !== '' ? String(ctx[k]) : m);
}

// The placeholders still in a text, each once.
function tplLeft(text) {
  return [...new Set(String(text || '').match(/\{[A-Z_]+\}/g) || [])];
}

function withSig(text) {
  const s = String(text || '');
  return s.includes('{SIGNATURE}') ? s : s.replace(/\s+$/, '') + '\n{SIGNATURE}';
}

function tplTitle(tp) {
  const ru = tp.titleRu || '', en = tp.titleEn || '';
  return (L === 'ru' ? ru || en : en || ru) || '—';
}

// The first line that is neither blank nor a greeting.
function tplFirstLine(text) {
  const line = String(text || '').split('\n').map((l) => l.trim())
    .find((l) => l && !/^(dear|good day)/i.test(l));
  return line || '';
}

// The titles a saved template gets when both are left empty: the text's first line, cut to 60.
function tplAutoTitle(text) {
  const first = String(text || '').trim().split('\n')[0].trim();
  return Array.from(first || t('tp.newTitle')).slice(0, 60).join('');
}

// A data file's mark: bad over 40 GB, a warning over 10 GB.
function storeMark(size) {
  if (size > 40 * GB) return 'bad';
  if (size > 10 * GB) return 'warn';
  return '';
}

// ---- shared parts ----

// A text with the characters [hl[0], hl[1]) (code points) marked.
function markedText(text, hl, cls) {
  const chars = Array.from(String(text || ''));
  const a = hl && hl[0] | 0, b = hl && hl[1] | 0;
  const node = el('span', {class: cls || 'snip'});
  if (!(b > a)) {
    node.textContent = chars.join('');
    return node;
  }
  node.append(chars.slice(0, a).join(''), el('mark', {text: chars.slice(a, b).join('')}), chars.slice(b).join(''));
  return node;
}

function fileMode() {
  return !!(STATUS && STATUS.mode === 'file');
}

// Writes the view's address without drawing it again.
function setAddress(hash) {
  if (curHash() === hash) return;
  history.replaceState(null, '', hash);
  ROUTE = parseHash(hash);
}

async function loadTemplates(force) {
  if (!TPLS || force) TPLS = (await api('/api/templates')) || [];
  return TPLS;
}

// A toast that stays `ms` milliseconds, past the shell's usual limit.
function toastHold(msg, ms) {
  toast(msg);
  const root = $('toastRoot');
  const node = root && root.lastChild;
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => node && node.remove(), ms);
}

async function taskAction(key, action, hours) {
  const body = {key, action};
  if (hours !== undefined) body.hours = hours;
  const d = await api('/api/tasks', {body});
  if (d) DL.data = d;
  return d;
}

// ---- deadlines ----

function dlTitleLine(task) {
  return el('div', {class: 'dl-subj', text: task.subject || '—'});
}

function kindText(kind) {
  return has('k.' + kind) ? t('k.' + kind) : kind || '';
}

function eventText(task) {
  const ev = task.event || 'arrival';
  let s = has('ev.' + ev) ? t('ev.' + ev) : ev;
  if (task.offsetH) s += ' · ' + t('dl.etaOff', task.offsetH);
  return s;
}

function dlDue(task, now) {
  const d = toMs(task.due);
  const box = el('div', {class: 'dl-due'});
  if (d !== null) {
    box.appendChild(el('b', {text: task.dateOnly ? fmtDate(task.due) : fmtDateTime(task.due) + ' LT'}));
    let second;
    if (d < now) second = t('dl.overdueBy', fmtDur((now - d) / 60000));
    else if (task.kind === 'event') second = eventText(task) + ' · ' + fmtRel(task.due);
    else second = fmtRel(task.due) + (task.dateOnly ? ' · ' + t('dl.dateOnly') : '');
    box.appendChild(el('div', {class: 'muted', text: second}));
  } else if (task.kind === 'asap' || task.kind === 'urgent') {
    box.append(el('b', {text: kindText(task.kind).toUpperCase()}),
      el('div', {class: 'muted', text: fmtRel(task.received)}));
  } else if (task.kind === 'event') {
    box.appendChild(el('b', {text: eventText(task)}));
  } else box.appendChild(el('b', {text: kindText(task.kind)}));
  return box;
}

function dlBadges(task, b) {
  const tags = [];
  const cls = b.overdue ? ' need' : b.soon ? ' soon' : task.kind === 'asap' || task.kind === 'urgent' ? ' urgent' : '';
  if (task.kind) tags.push(el('span', {class: 'tag' + cls, text: kindText(task.kind)}));
  if (task.portLT) tags.push(el('span', {class: 'tag', text: t('dl.portLT')}));
  if (task.priority) tags.push(el('span', {class: 'tag', text: t('k.priority')}));
  if (task.important && task.kind !== 'important') tags.push(el('span', {class: 'tag', text: t('k.important')}));
  if (task.unread) tags.push(el('span', {class: 'tag', text: t('dl.unread')}));
  if (task.noBody) tags.push(el('span', {class: 'tag', text: t('dl.noBody')}));
  if (task.answered === 'draft' || task.answered === 'sent') {
    tags.push(el('span', {class: 'tag ok', text: t('dl.ans.' + task.answered)}));
  }
  if (task.state === 'snoozed' && toMs(task.until) !== null) {
    tags.push(el('span', {class: 'tag', text: t('dl.snoozedTill', fmtDateTime(task.until))}));
  }
  if (task.others && task.others.length) {
    tags.push(el('span', {class: 'tag', text: t('dl.also', task.others.map((o) => '«' + o + '»').join(', '))}));
  }
  return el('div', {class: 'dl-tags'}, tags);
}

function snoozeMenu(task) {
  const menu = el('div', {class: 'menu dl-sn', role: 'menu', hidden: true});
  const pick = (hours) => async () => {
    menu.hidden = true;
    try {
      await taskAction(task.key, 'snooze', hours);
    } catch (e) {
      toastErr(e);
    }
    dlDraw();
  };
  menu.append(
    el('button', {type: 'button', role: 'menuitem', text: t('sn.2'), onclick: pick(2)}),
    el('button', {type: 'button', role: 'menuitem', text: t('sn.6'), onclick: pick(6)}),
    el('button', {type: 'button', role: 'menuitem', text: t('sn.tom'),
      onclick: () => pick(snoozeTomorrow(nowMs(), shipTz()))()}));
  const btn = el('button', {type: 'button', class: 'btn sm', text: t('dl.snooze'), 'aria-haspopup': 'menu',
    onclick: () => (menu.hidden = !menu.hidden)});
  return el('span', {class: 'menu-wrap'}, btn, menu);
}

function dlRow(task, now) {
  const b = dlBucket(task, now);
  const extra = el('div', {class: 'dl-extra'});
  const sumBox = el('div', {}), exBox = el('div', {});
  const tr = DL.tr[task.key + '|' + myLang()];
  const fromLine = (task.senderName || '') + (task.senderAddr ? ' <' + task.senderAddr + '>' : '');
  const body = el('div', {class: 'dl-body'},
    dlBadges(task, b), dlTitleLine(task),
    el('div', {class: 'muted', text: t('dl.from', fromLine.trim(), fmtDateTime(task.received))}),
    markedText(task.snippet, task.hl),
    tr ? el('div', {class: 'dl-tr'}, el('span', {class: 'tag', text: langShort(tr.from) + '→' + langShort(myLang())}),
      el('b', {text: tr.subject}), el('div', {text: tr.snippet})) : null);
  const exBtn = el('button', {type: 'button', class: 'btn sm ai', text: t('dl.ex')});
  exBtn.addEventListener('click', () => explainInto(exBox, task.itemId, exBtn));
  const trBtn = el('button', {type: 'button', class: 'btn sm', text: t('dl.tr')});
  trBtn.addEventListener('click', () => openTranslateMail(task.itemId));
  const acts = el('div', {class: 'row dl-acts'},
    el('button', {type: 'button', class: 'btn sm', text: t('dl.sum'), onclick: () => fullSummaryInto(sumBox, task.itemId)}),
    trBtn, exBtn,
    el('button', {type: 'button', class: 'btn sm primary', text: t('dl.reply'), onclick: () => replyDialog(task, {})}),
    el('button', {type: 'button', class: 'btn sm', text: t(task.source === 'file' ? 'dl.openFile' : 'dl.open'),
      onclick: () => api('/api/open', {body: {id: task.itemId, store: task.store || '', source: task.source}})
        .catch(toastErr)}),
    el('button', {type: 'button', class: 'btn sm', text: t(task.state === 'open' ? 'dl.done' : 'dl.undone'),
      onclick: async () => {
        const done = task.state === 'open';
        try {
          await taskAction(task.key, done ? 'done' : 'open');
          if (done) toast(t('dl.marked'));
        } catch (e) {
          toastErr(e);
        }
        dlDraw();
        pollReminders().catch(() => {});
      }}),
    snoozeMenu(task));
  extra.append(sumBox, exBox);
  return el('div', {class: 'dl-row' + (b.overdue ? ' overdue' : b.soon ? ' soon' : ''),
    dataset: {dlId: task.key}, 'data-tip': 'row'}, dlDue(task, now), el('div', {}, body, acts, extra));
}

function dlSetBadge() {
  const c = dlCounts((DL.data && DL.data.tasks) || [], nowMs());
  NAVCNT.cntDl = dlBadge(c) || {n: 0, bad: false};
  renderNav();
}

async function dlLoad(refresh) {
  try {
    DL.data = await api('/api/tasks' + (refresh ? '?refresh=1' : ''));
    DL.err = null;
  } catch (e) {
    DL.err = e;
  }
  dlSetBadge();
}

function dlPoll() {
  clearTimeout(DL.timer);
  DL.timer = null;
  if (!DL.data || !DL.data.scanning) return;
  DL.timer = setTimeout(async () => {
    DL.timer = null;
    if (ROUTE.name !== 'deadlines') return;
    await dlLoad(false);
    if (ROUTE.name === 'deadlines') dlDraw();
  }, 2500);
}

// Immediate translation of the rows whose language pair has a pack.
async function dlAutoTranslate() {
  if (!P().autoTr || !DL.data) return;
  const to = myLang();
  let changed = false;
  for (const task of DL.data.tasks || []) {
    const key = task.key + '|' + to;
    if (DL.tr[key]) continue;
    const text = (task.subject || '') + '\n' + (task.snippet || '');
    const from = detectLang(text);
    if (!from || from === to) continue;
    if ((await mtMissing(from, to)).length) continue;
    try {
      const r = await mtTranslate(text, from, to);
      const lines = String(r.text || '').split('\n');
      DL.tr[key] = {from, subject: lines[0] || '', snippet: lines.slice(1).join(' ')};
      changed = true;
    } catch (e) {
      /* a failed translation is skipped */
    }
  }
  if (changed && ROUTE.name === 'deadlines') dlDraw();
}

function dlDrop() {
  const input = el('input', {type: 'file', multiple: true, accept: '.eml,.msg', class: 'offscreen', id: 'dlFile'});
  const send = async (files) => {
    const list = Array.from(files || []).filter((f) => /\.(eml|msg)$/i.test(f.name));
    if (!list.length) return;
    const fd = new FormData();
    for (const f of list) fd.append('file', f, f.name);
    try {
      const r = await api('/api/inbox/import', {form: fd});
      const bad = (r && r.bad) || [];
      if (bad.length) toast(t('eml.bad', bad.join(', ')), {err: true});
      else toast(t('eml.added', (r && r.added) || 0));
    } catch (e) {
      toastErr(e);
    }
    await dlLoad(false);
    dlDraw();
  };
  input.addEventListener('change', () => send(input.files));
  const zone = el('label', {class: 'dl-drop', for: 'dlFile', id: 'dlDrop'}, el('span', {text: t('eml.drop')}), input);
  zone.addEventListener('dragover', (ev) => {
    ev.preventDefault();
    zone.classList.add('over');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('over'));
  zone.addEventListener('drop', (ev) => {
    ev.preventDefault();
    zone.classList.remove('over');
    send(ev.dataTransfer && ev.dataTransfer.files);
  });
  const n = (DL.data && DL.data.files) || 0;
  return el('div', {class: 'row'}, zone, n ? el('span', {class: 'muted', text: t('eml.count', n)}) : null,
    n ? el('button', {type: 'button', class: 'btn sm', text: t('eml.clear'), onclick: async () => {
      try {
        await api('/api/inbox/files', {body: {remove: '*'}});
      } catch (e) {
        toastErr(e);
      }
      await dlLoad(false);
      dlDraw();
    }}) : null);
}

function dlHead(c) {
  const d = DL.data || {};
  const filters = el('div', {class: 'row dl-filters', role: 'group'}, DL_FILTERS.map((f) =>
    el('button', {type: 'button', class: 'btn sm' + (DL.filter === f ? ' primary' : ''), dataset: {filter: f},
      'aria-pressed': DL.filter === f ? 'true' : 'false', onclick: () => {
        DL.filter = f;
        setAddress(f === 'open' ? '#/deadlines' : '#/deadlines?filter=' + f);
        dlDraw();
      }}, t('f.' + f) + ' ', el('span', {class: 'cnt', text: String(c[f])}))));
  const dg = d.digest || {};
  const at = toMs(d.at);
  const auto = el('input', {type: 'checkbox', id: 'dlAuto'});
  auto.checked = !!P().autoTr;
  auto.addEventListener('change', async () => {
    try {
      const p = await api('/api/profile/lang', {body: {autoTr: auto.checked}});
      if (p && STATE) STATE.profile = p;
    } catch (e) {
      auto.checked = !!P().autoTr;  // the list keeps the old setting
    }
    if (!P().autoTr) DL.tr = {};
    dlDraw();
    dlAutoTranslate();
  });
  const scan = el('button', {type: 'button', class: 'btn', id: 'btnScan', text: t('dl.scan')});
  scan.addEventListener('click', async () => {
    scan.disabled = true;
    scan.textContent = t('dl.scanning');
    await dlLoad(true);
    refreshStatus(true).catch(() => {});
    dlDraw();
  });
  const err = d.err ? el('div', {class: 'card err dl-err'}, el('span', {text: t('dl.err', errText(d.err)) + ' '}),
    el('a', {href: '#/diag', text: t('nav.diag')})) : null;
  return el('div', {class: 'card dl-head'}, filters,
    el('div', {class: 'row'},
      at !== null ? el('span', {class: 'muted', id: 'dlScanInfo',
        text: t('dl.scanInfo', dg.scanned || 0, d.days || dg.days || 0, fmtRel(d.at))}) : null,
      el('label', {class: 'chk', title: t('dl.autoT')}, auto, ' ' + t('dl.auto') + ' (' + langName(myLang()) + ')'),
      scan),
    d.scanning ? el('p', {class: 'muted', text: t('dl.scanningLong')}) : null,
    err,
    d.guard === 'limited' ? el('div', {class: 'card warn', text: t('dl.guard')}) : null,
    dlDrop());
}

function dlDraw() {
  const root = $('v-deadlines');
  if (!root) return;
  if (DL.err) {
    put(root, el('div', {class: 'card err', id: 'dlList', text: errText(DL.err)}));
    return;
  }
  const now = nowMs();
  const tasks = (DL.data && DL.data.tasks) || [];
  const c = dlCounts(tasks, now);
  const shown = dlShown(tasks, DL.filter, now);
  put(root, dlHead(c), el('div', {class: 'card dl-list', id: 'dlList', 'data-tip': 'list'},
    shown.length ? shown.map((task) => dlRow(task, now)) : el('p', {class: 'muted', text: t('dl.empty')})));
  dlPoll();
}

VIEWS.deadlines = {
  title: () => t('dl.t'),
  sub: () => t('dl.sub'),
  async render(root, r, stale) {
    const f = r.q.get('filter');
    DL.filter = DL_FILTERS.includes(f) ? f : 'open';
    put(root, el('p', {class: 'muted', text: t('dl.scanning')}));
    await dlLoad(r.q.has('refresh'));
    if (stale()) return;
    const want = r.q.get('task');
    const tasks = (DL.data && DL.data.tasks) || [];
    const target = want ? tasks.find((x) => x.key === want) : null;
    if (target && DL.filter !== 'all' && !dlShown([target], DL.filter, nowMs()).length) {
      DL.filter = 'all';
    }
    dlDraw();
    if (target) {
      const row = Array.from(root.querySelectorAll('[data-dl-id]')).find((n) => n.dataset.dlId === want);
      if (row) {
        row.scrollIntoView({block: 'center'});
        row.classList.add('flash');
      }
    }
    const rep = r.q.get('reply');
    const rt = rep ? tasks.find((x) => x.key === rep) : null;
    if (rt) replyDialog(rt, {});
    dlAutoTranslate();
  },
  relang() {
    dlDraw();
  },
  leave() {
    clearTimeout(DL.timer);
    DL.timer = null;
  },
};

// ---- reply dialog ----

// The reply dialog for a task; o: {tpl (a template id), mode ("tpl" or "own")}.
async function replyDialog(task, o) {
  const opts = o || {};
  let tpls = [], smart = null;
  try {
    tpls = (await loadTemplates(false)).slice();
  } catch (e) {
    toastErr(e);
  }
  await aiState(false);
  try {
    smart = await api('/api/reply/smart?id=' + encodeURIComponent(task.itemId));
  } catch (e) {
    smart = null;  // the dialog goes on without the ship's data
  }
  const items = (smart && smart.items) || [];
  if (items.length) {
    tpls.unshift({id: 'smart', titleRu: 'Ответ с данными судна (' + items.length + ')',
      titleEn: 'Reply with the ship’s data (' + items.length + ')', text: smart.text || ''});
  }
  const name = greetName(task);
  const ctx = tplCtx(name);
  const subject = reSubject(task.subject);
  const named = opts.tpl && tpls.find((x) => x.id === opts.tpl);
  const first = named || (items.length ? tpls[0] : tpls.find((x) => x.id === 'noted') || tpls[0]);

  const text = el('textarea', {class: 'inp rp-text', id: 'rpText', rows: 10});
  const left = el('div', {class: 'muted rp-left', id: 'rpLeft'});
  const extra = el('div', {class: 'rp-extra'});
  const showLeft = () => {
    const l = tplLeft(text.value);
    put(left, l.length ? el('span', {class: 'warn', text: t('tp.left', l.join(', '))}) : null);
  };
  const setText = (s) => {
    text.value = fillTpl(s, ctx);
    showLeft();
  };
  text.addEventListener('input', showLeft);

  const sel = el('select', {class: 'inp', id: 'rpTpl'}, tpls.map((x) =>
    el('option', {value: x.id, text: tplTitle(x)})));
  if (first) {
    sel.value = first.id;
    setText(first.text);
  }
  sel.addEventListener('change', () => {
    const x = tpls.find((y) => y.id === sel.value);
    if (x) setText(x.text);
  });
  const smartList = items.length ? el('div', {class: 'rp-smart'}, el('div', {class: 'muted', text: t('rp.smartT')}),
    el('ul', {}, items.map((it) => el('li', {class: it.miss ? 'warn' : ''},
      el('b', {text: it.label || ''}), it.from ? ' — ' + it.from : '')))) : null;
  const tplPane = el('div', {class: 'rp-pane'}, el('label', {class: 'fld-l', for: 'rpTpl', text: t('rp.tpl')}), sel, smartList);

  const own = el('textarea', {class: 'inp', id: 'rpOwn', rows: 3, placeholder: t('rp.ownPh')});
  const tone = el('select', {class: 'inp', id: 'rpTone'}, ['short', 'polite', 'firm'].map((x) =>
    el('option', {value: x, text: t('tone.' + x)})));
  tone.value = 'polite';
  const mtBtn = el('button', {type: 'button', class: 'btn sm', text: t('rp.mt')});
  mtBtn.addEventListener('click', async () => {
    try {
      const r = await mtTranslate(own.value, 'auto', 'en');
      setText(withSig('Dear ' + name + ',\n\n' + String(r.text || '').trim() + '\n\nBest regards,'));
      const miss = typeof numCheck === 'function' ? numCheck(own.value, r.text).miss || [] : [];
      put(extra, el('p', {class: 'muted', text: t('rp.mtNote')}),
        miss.length ? el('p', {class: 'warn', text: miss.join(', ')}) : null);
    } catch (e) {
      if (e && e.message === 'nopack') noPackBox(extra, e, e.from, 'en', () => mtBtn.click(), () => aiBtn.click());
      else toastErr(e);
    }
  });
  const aiBtn = el('button', {type: 'button', class: 'btn sm ai', text: t('rp.aiWrite')});
  aiBtn.addEventListener('click', async () => {
    const r = await aiRun('reply', {id: task.itemId, text: own.value, tone: tone.value, mode: 'write'}, aiBtn);
    if (!r) return;
    const d = aiData(r);
    setText(withSig(d.reply || ''));
    const meta = el('div');
    meta.innerHTML = aiMetaHTML(r.res);
    put(extra, d.back ? el('div', {}, el('b', {text: t('rp.backT')}), el('p', {text: d.back})) : null,
      d.notes && d.notes.length ? el('div', {}, el('b', {text: t('rp.notes')}),
        el('ul', {}, [].concat(d.notes).map((n) => el('li', {text: String(n)})))) : null, meta);
  });
  const ownPane = el('div', {class: 'rp-pane', hidden: true},
    el('label', {class: 'fld-l', for: 'rpOwn', text: t('rp.own')}), own,
    el('div', {class: 'row'}, el('label', {class: 'fld-l', for: 'rpTone', text: t('rp.tone')}), tone, mtBtn, aiBtn));
  const modeBtns = ['tpl', 'own'].map((m) => el('button', {type: 'button', class: 'btn sm', dataset: {mode: m},
    text: t(m === 'tpl' ? 'rp.mTpl' : 'rp.mOwn'), onclick: () => setMode(m)}));
  const setMode = (m) => {
    tplPane.hidden = m !== 'tpl';
    ownPane.hidden = m !== 'own';
    for (const b of modeBtns) b.classList.toggle('primary', b.dataset.mode === m);
  };
  setMode(opts.mode === 'own' ? 'own' : 'tpl');

  const polish = el('button', {type: 'button', class: 'btn sm ai', text: t('rp.polish')});
  polish.addEventListener('click', async () => {
    const body = text.value.split(/Best regards,/)[0].trim();
    const r = await aiRun('reply', {id: task.itemId, text: body, tone: tone.value, mode: 'polish'}, polish);
    if (r) setText(withSig(aiData(r).reply || body));
  });
  const back = el('button', {type: 'button', class: 'btn sm', text: t('rp.back')});
  back.addEventListener('click', async () => {
    const to = myLang() === 'en' ? 'ru' : myLang();
    try {
      const r = await mtTranslate(text.value, 'en', to);
      put(extra, el('b', {text: t('rp.backT')}), el('p', {text: r.text || ''}));
    } catch (e) {
      if (e && e.message === 'nopack') noPackBox(extra, e, 'en', to, () => back.click(), null);
      else toastErr(e);
    }
  });

  const body = el('div', {class: 'rp'},
    el('div', {class: 'muted', text: t('pv.to') + ': ' + (task.senderName || '') +
      (task.senderAddr ? ' <' + task.senderAddr + '>' : '')}),
    el('div', {class: 'rp-subj', id: 'rpSubj', text: subject}),
    markedText(task.snippet, task.hl, 'snip rp-snip'),
    el('div', {class: 'row'}, modeBtns), tplPane, ownPane,
    el('label', {class: 'fld-l', for: 'rpText', text: t('rp.text')}), text, left,
    el('div', {class: 'row'}, polish, back), extra);

  const go = async (h) => {
    const main = h.el.querySelector('[data-primary]');
    const reply = text.value;
    if (!reply.trim()) {
      text.focus();
      return false;
    }
    if (main) main.disabled = true;
    const ok = await precheck({to: task.senderAddr ? [task.senderAddr] : [], cc: [], subject: reSubject(task.subject),
      body: reply, kind: 'reply', files: [], bytes: 0});
    if (!ok) {
      if (main) main.disabled = false;
      return false;
    }
    await copyText(reply);
    let res;
    try {
      res = await api('/api/reply', {body: {id: task.itemId, store: task.store || '', source: task.source,
        text: reply, taskKey: task.key}});
    } catch (e) {
      if (main) main.disabled = false;
      toastErr(e);
      return false;
    }
    replyDone(task, res || {});
    return true;
  };
  modal({title: t('rp.t'), body, wide: true, buttons: [
    {label: t('ml.copy'), keep: true, fn: async () => {
      await copyText(text.value);
      toast(t('ml.copied'));
    }},
    {label: t(fileMode() ? 'rp.goFile' : 'rp.go'), primary: true, fn: go},
  ]});
}

function replyDone(task, res) {
  if (res.mode === 'outlook' && res.inserted === false) toastHold(t('rp.guard'), 12000);
  else draftToast(res, 1);
  if (res.task) {
    setTimeout(() => toast(t('dl.ans.auto'), {action: {label: t('dl.undone'), fn: async () => {
      try {
        await taskAction(res.task, 'open');
      } catch (e) {
        toastErr(e);
      }
      if (ROUTE.name === 'deadlines') dlDraw();
    }}}), 3500);
    setTimeout(async () => {
      if (ROUTE.name !== 'deadlines') return;
      await dlLoad(false);
      dlDraw();
    }, 400);
  } else if (task.key) {
    setTimeout(() => toast(t('dr.outlook'), {action: {label: t('rp.markDone'), fn: () =>
      taskAction(task.key, 'done').then(() => ROUTE.name === 'deadlines' && dlDraw()).catch(toastErr)}}), 3500);
  }
}

// ---- quick replies ----

function tpSelected() {
  const list = TPLS || [];
  return list.find((x, i) => tpKey(x, i) === TPV.sel) || list[0] || null;
}

function tpKey(x, i) {
  return x.id || '#' + i;
}

// The selected template with the unsaved edits of the form.
function tpEdited() {
  const x = tpSelected();
  return x ? Object.assign({}, x, TPV.edit || {}) : null;
}

async function tpPost(list) {
  TPLS = (await api('/api/templates', {body: list})) || [];
  TPV.edit = null;
  return TPLS;
}

function tpPreview(box, text) {
  const filled = fillTpl(text, tplCtx('Sirs'));
  const parts = filled.split(/(\{[A-Z_]+\})/);
  put(box, ...parts.map((p, i) => (i % 2 ? el('mark', {text: p}) : p)));
}

function tpDraw() {
  const root = $('v-replies');
  if (!root) return;
  const list = TPLS || [];
  const search = el('input', {class: 'inp', type: 'search', id: 'tplSearch', placeholder: t('tp.search')});
  search.value = TPV.q;
  search.addEventListener('input', () => {
    TPV.q = search.value;
    drawList();
  });
  const listBox = el('div', {class: 'tp-list', id: 'tplList', 'data-tip': 'list'});
  const drawList = () => {
    const qq = TPV.q.toLowerCase();
    const sh = list.map((x, i) => [x, i]).filter(([x]) =>
      !qq || [x.titleRu, x.titleEn, x.text].join(' ').toLowerCase().includes(qq));
    const cur = tpSelected();
    put(listBox, sh.length ? sh.map(([x, i]) => el('button', {type: 'button',
      class: 'tp-i' + (x === cur ? ' on' : ''), dataset: {tpl: tpKey(x, i)}, onclick: () => {
        TPV.sel = tpKey(x, i);
        TPV.edit = null;
        tpDraw();
      }}, el('b', {text: tplTitle(x)}), x.builtin ? null : el('span', {class: 'tag', text: t('tp.mine')}),
    el('div', {class: 'muted', text: tplFirstLine(x.text)}))) : el('p', {class: 'muted', text: t('tp.noFound')}));
  };
  drawList();
  const add = el('button', {type: 'button', class: 'btn sm', text: t('tp.add'), onclick: () => tpAdd()});
  const reset = el('button', {type: 'button', class: 'btn sm ghost', text: t('tp.reset'), onclick: () => tpReset()});
  put(root, el('div', {class: 'tp-wrap'},
    el('div', {class: 'card tp-side'}, search, listBox, el('div', {class: 'row'}, add, reset)),
    tpForm()));
}

function tpForm() {
  const x = tpEdited();
  if (!x) return el('div', {class: 'card', id: 'tplForm'}, el('p', {class: 'muted', text: t('tp.noFound')}));
  const keep = () => {
    TPV.edit = {titleRu: ru.value, titleEn: en.value, text: text.value};
  };
  const ru = el('input', {class: 'inp', id: 'tpRu'});
  const en = el('input', {class: 'inp', id: 'tpEn'});
  const text = el('textarea', {class: 'inp', id: 'tpText', rows: 10});
  ru.value = x.titleRu || '';
  en.value = x.titleEn || '';
  text.value = x.text || '';
  const prev = el('div', {class: 'tp-prev', id: 'tpPrev'});
  tpPreview(prev, text.value);
  for (const f of [ru, en, text]) f.addEventListener('input', () => {
    keep();
    tpPreview(prev, text.value);
  });
  const tokens = el('div', {class: 'row'}, el('span', {class: 'muted', text: t('tp.tokens')}),
    TPL_TOKENS.map((k) => el('button', {type: 'button', class: 'btn sm ghost', text: '{' + k + '}', onclick: () => {
      const a = text.selectionStart, b = text.selectionEnd;
      text.setRangeText('{' + k + '}', a, b, 'end');
      text.focus();
      keep();
      tpPreview(prev, text.value);
    }})));
  const save = el('button', {type: 'button', class: 'btn primary', id: 'btnTplSave', text: t('tp.save')});
  save.addEventListener('click', () => once(save, () => tpSave(ru.value, en.value, text)));
  const del = el('button', {type: 'button', class: 'btn danger', text: t('gc.del'), onclick: () => tpDelete(x)});
  const copy = el('button', {type: 'button', class: 'btn', text: t('tp.copy'), onclick: async () => {
    await copyText(fillTpl(text.value, tplCtx('Sirs')));
    toast(t('ml.copied'));
  }});
  const polish = el('button', {type: 'button', class: 'btn ai', text: t('rp.polish')});
  polish.addEventListener('click', async () => {
    const old = text.value;
    const r = await aiRun('en_text', {text: old, purpose: 'template'}, polish);
    if (!r) return;
    const got = String((r.res && r.res.text) || '');
    if (got.trim() === old.trim()) return toast(t('tp.polishSame'));
    text.value = got;
    keep();
    tpPreview(prev, got);
    toast(t('tp.polishT'), {action: {label: t('tp.undo'), fn: () => {
      text.value = old;
      keep();
      tpPreview(prev, old);
    }}});
  });
  const newMail = el('button', {type: 'button', class: 'btn', id: 'btnTplNew', text: t('tp.new'),
    onclick: () => tpNewMail(text.value)});
  const replyAll = el('button', {type: 'button', class: 'btn', id: 'btnTplReplyAll', text: t('tp.replyAll'),
    onclick: () => tpPickMail(x.id)});
  return el('div', {class: 'card tp-form', id: 'tplForm', 'data-tip': 'form'},
    el('label', {class: 'fld-l', for: 'tpRu', text: t('tp.titleRu')}), ru,
    el('label', {class: 'fld-l', for: 'tpEn', text: t('tp.titleEn')}), en,
    el('label', {class: 'fld-l', for: 'tpText', text: t('tp.text')}), text, tokens,
    el('div', {class: 'fld-l', text: t('tp.filled')}), prev,
    el('div', {class: 'row'}, save, copy, newMail, replyAll, polish, del));
}

async function tpSave(ruIn, enIn, textField) {
  const text = textField.value;
  if (!text.trim()) {
    textField.focus();
    toast(t('tp.emptyText'), {err: true});
    return;
  }
  let titleRu = ruIn.trim(), titleEn = enIn.trim();
  if (!titleRu && !titleEn) titleRu = titleEn = tplAutoTitle(text);
  const cur = tpSelected();
  const list = (TPLS || []).map((x) => (x === cur ? Object.assign({}, x, {titleRu, titleEn, text, builtin: false}) : x));
  try {
    const idx = (TPLS || []).indexOf(cur);
    const got = await tpPost(list);
    if (got[idx]) TPV.sel = tpKey(got[idx], idx);
    toast(t('tp.saved'));
  } catch (e) {
    toastErr(e);
  }
  tpDraw();
}

async function tpAdd() {
  const list = (TPLS || []).concat([{id: '', titleRu: 'Мой шаблон', titleEn: 'My template',
    text: 'Dear {NAME},\n\n\n\nBest regards,\n{SIGNATURE}'}]);
  try {
    const got = await tpPost(list);
    TPV.sel = tpKey(got[got.length - 1], got.length - 1);
  } catch (e) {
    toastErr(e);
  }
  tpDraw();
  const f = $('tpText');
  if (f) f.focus();
}

async function tpDelete(x) {
  if (!(await confirmBox(t('tp.t'), t('tp.delQ', tplTitle(x)), t('gc.del'), true))) return;
  try {
    const got = await tpPost((TPLS || []).filter((y) => y !== tpSelected()));
    TPV.sel = got[0] ? tpKey(got[0], 0) : null;
  } catch (e) {
    toastErr(e);
  }
  tpDraw();
}

async function tpReset() {
  if (!(await confirmBox(t('tp.reset'), t('tp.resetQ'), t('tp.reset'), true))) return;
  try {
    TPLS = (await api('/api/templates?reset=1')) || [];
    TPV.edit = null;
    TPV.sel = TPLS[0] ? tpKey(TPLS[0], 0) : null;
  } catch (e) {
    toastErr(e);
  }
  tpDraw();
}

// The open tasks to reply to with template `tplId`.
async function tpPickMail(tplId) {
  let tasks;
  try {
    tasks = ((await api('/api/tasks')) || {}).tasks || [];
  } catch (e) {
    return toastErr(e);
  }
  const open = tasks.filter((x) => x.state === 'open');
  const h = modal({title: t('tp.pick'), wide: true, body: open.length ? el('div', {class: 'tp-pick'},
    open.map((x) => el('button', {type: 'button', class: 'tp-i', dataset: {task: x.key}, onclick: () => {
      h.close();
      replyDialog(x, {tpl: tplId});
    }}, el('span', {class: 'muted', text: fmtDateTime(x.received)}), ' ', el('b', {text: x.subject || '—'}),
    el('div', {class: 'muted', text: (x.senderName || '') + (x.phrase ? ' «' + x.phrase + '»' : '')}))))
    : el('p', {class: 'muted', id: 'tpPickNone', text: t('tp.pickNone')})});
}

function tpNewMail(tplText) {
  const rcpBox = el('div', {class: 'rcp'});
  const ed = RcpEditor(rcpBox, {to: [], cc: []}, {port: () => (STATE && STATE.curPort && STATE.curPort.port) || ''});
  const subj = el('input', {class: 'inp', id: 'tpSubj'});
  subj.value = vesselShown() + ' / ';
  const body = el('textarea', {class: 'inp', id: 'tpBody', rows: 10});
  body.value = fillTpl(tplText, tplCtx('Sirs'));
  modal({title: t('tp.newMail'), wide: true,
    body: el('div', {}, rcpBox, el('label', {class: 'fld-l', for: 'tpSubj', text: t('tp.subject')}), subj, body),
    buttons: [{label: t('c.cancel'), value: false},
      {label: t(fileMode() ? 'tp.goFile' : 'tp.goOutlook'), primary: true, fn: async (h) => {
        const main = h.el.querySelector('[data-primary]');
        if (main) main.disabled = true;
        const r = ed.get();
        const ok = await precheck({to: r.to, cc: r.cc, subject: subj.value, body: body.value, kind: 'draft',
          files: [], bytes: 0}, {remove: (a) => ed.removeAddr(a), subject: (s) => (subj.value = s)});
        if (!ok) {
          if (main) main.disabled = false;
          return false;
        }
        const rr = ed.get();
        try {
          const res = await api('/api/draft', {body: {to: rr.to, cc: rr.cc, subject: subj.value.trim(),
            body: body.value, kind: 'reply'}});
          draftToast(res, 1);
          return true;
        } catch (e) {
          if (main) main.disabled = false;
          toastErr(e);
          return false;
        }
      }}]});
}

VIEWS.replies = {
  title: () => t('tp.t'),
  sub: () => t('tp.sub'),
  async render(root, r, stale) {
    put(root, el('div', {class: 'spinner'}));
    try {
      await loadTemplates(true);
    } catch (e) {
      if (!stale()) put(root, el('div', {class: 'card err', id: 'tplList', text: errText(e)}));
      return;
    }
    if (stale()) return;
    const want = r.q.get('tpl');
    if (want) TPV.sel = want;
    TPV.edit = null;
    tpDraw();
    const rep = r.q.get('reply');
    if (rep) {
      try {
        const tasks = ((await api('/api/tasks')) || {}).tasks || [];
        const task = tasks.find((x) => x.key === rep);
        if (task && !stale()) replyDialog(task, {tpl: want || undefined});
      } catch (e) {
        toastErr(e);
      }
    }
  },
  relang() {
    tpDraw();  // the edits live in TPV.edit
  },
};

// ---- mailbox ----

function mbDraw() {
  const root = $('v-mailbox');
  if (!root) return;
  if (MB.err) return put(root, el('div', {class: 'card err', text: errText(MB.err)}));
  const d = MB.data || {};
  const tariff = hasTariff();
  const est = (secs, cost) => '≈ ' + fmtSecs(secs) + (tariff ? ' · ≈ ' + fmtMoney(cost, P().currency) : '');
  const out = d.outbox || [];
  const outCard = el('div', {class: 'card mb-out'}, el('h3', {}, t('mb.outbox') + ' ', el('span', {class: 'cnt', text: String(out.length)})),
    out.length ? out.map((x) => el('div', {class: 'mb-row'},
      el('div', {}, el('b', {text: x.subject || '—'}), el('div', {class: 'muted', text: x.who || ''}),
        el('div', {class: 'muted', text: (x.attach || []).map((a) => a.name).join(', ')})),
      el('div', {}, fmtSize(x.size), x.over ? el('span', {class: 'tag need', text: t('mb.overLimit')}) : null,
        el('div', {class: 'muted', text: est(x.seconds, x.cost)})))) : el('p', {class: 'muted', text: t('mb.outEmpty')}),
    el('p', {class: 'muted', id: 'mbTotal', text: tariff
      ? t('mb.outTot', fmtSize(d.outboxBytes), fmtSecs(d.outboxSeconds), fmtMoney(d.outboxCost, P().currency))
      : t('mb.outTotT', fmtSize(d.outboxBytes), fmtSecs(d.outboxSeconds))}));
  const largest = d.largest || [];
  const adv = (MB.advice && MB.advice.items) || [];
  const aiBtn = el('button', {type: 'button', class: 'btn sm ai', text: t('mb.ai')});
  aiBtn.addEventListener('click', () => mbAdvice(aiBtn));
  const bigCard = el('div', {class: 'card mb-big'},
    el('div', {class: 'row'}, el('h3', {text: t('mb.largest')}),
      el('button', {type: 'button', class: 'btn sm ghost', text: t('mb.saved'), onclick: () =>
        api('/api/openfolder', {body: {which: 'saved'}}).catch(toastErr)}),
      largest.length ? aiBtn : null),
    largest.map((x, i) => {
      const a = adv.find((v) => v && v.i === i);
      const strip = x.stripped ? el('span', {class: 'tag ok', text: t('mb.done')}) : (x.attach || []).length
        ? el('button', {type: 'button', class: 'btn sm', dataset: {strip: String(i)}, text: t('mb.strip')}) : null;
      if (strip && strip.tagName === 'BUTTON') strip.addEventListener('click', () => mbStrip(x, strip));
      return el('div', {class: 'mb-row'},
        el('div', {}, el('b', {text: x.subject || '—'}),
          el('div', {class: 'muted', text: (x.who || '') + ' · ' + fmtDateTime(x.when)}),
          el('div', {class: 'muted', text: (x.attach || []).map((f) => f.name + ' (' + fmtSize(f.size) + ')').join(', ')}),
          a ? el('div', {class: 'mb-adv'}, el('span', {class: 'tag', text: has('mb.a.' + a.action) ? t('mb.a.' + a.action) : a.action}),
            ' ' + (a.why || '')) : null),
        el('div', {}, fmtSize(x.size), strip));
    }),
    MB.advice && MB.advice.tips && MB.advice.tips.length ? el('div', {}, el('b', {text: t('mb.tips')}),
      el('ul', {}, [].concat(MB.advice.tips).map((s) => el('li', {text: String(s)})))) : null);
  const stores = d.stores || [];
  const storeCard = el('div', {class: 'card mb-stores'}, el('h3', {text: t('mb.stores')}),
    stores.map((x) => {
      const mark = storeMark(x.size);
      return el('div', {class: 'mb-row', dataset: {mark: mark || 'ok'}},
        el('div', {}, el('b', {text: x.name || ''}), el('div', {class: 'muted', text: x.path || ''}),
          mark ? el('div', {class: mark === 'bad' ? 'err' : 'warn', text: t(mark === 'bad' ? 'mb.pstWarn' : 'mb.bigWarn')}) : null),
        el('div', {}, fmtSize(x.size), ' ', el('span', {class: 'tag' + (mark ? ' need' : ''),
          text: mark ? String(x.kind || '').toUpperCase() : t('mb.ok')})));
    }));
  put(root, d.err ? el('div', {class: 'card warn', text: errText(d.err)}) : null, outCard, bigCard, storeCard);
}

async function mbLoad() {
  try {
    MB.data = await api('/api/health');
    MB.err = null;
  } catch (e) {
    MB.err = e;
  }
}

async function mbStrip(x, btn) {
  if (!(await confirmBox(t('mb.strip'), t('mb.stripQ', x.subject || ''), t('mb.strip')))) return;
  btn.disabled = true;
  try {
    const r = await api('/api/health/strip', {body: {id: x.id, store: x.store || '', subject: x.subject || ''}});
    toast(t('mb.stripped', ((r && r.files) || []).length), {action: {label: t('mb.saved'), fn: () =>
      api('/api/openfolder', {body: {which: 'saved'}}).catch(toastErr)}});
    await mbLoad();
    mbDraw();
  } catch (e) {
    btn.disabled = false;
    toastErr(e);
  }
}

async function mbAdvice(btn) {
  const items = ((MB.data && MB.data.largest) || []).map((x) => ({subject: x.subject, who: x.who, when: x.when,
    size: fmtSize(x.size), attach: (x.attach || []).map((f) => f.name + ' (' + fmtSize(f.size) + ')')}));
  const r = await aiRun('mailbox', {items}, btn);
  if (!r) return;
  MB.advice = aiData(r);
  mbDraw();
}

VIEWS.mailbox = {
  title: () => t('mb.t'),
  sub: () => t('mb.sub'),
  async render(root, r, stale) {
    put(root, el('p', {class: 'muted', text: t('mb.loading')}));
    MB.advice = null;
    await mbLoad();
    if (!stale()) mbDraw();
  },
  relang() {
    mbDraw();
  },
};

// ---- search ----

function seOpen(hit) {
  if (hit.kind === 'report') return go('#/reports/history');
  if (hit.kind === 'cert') return go('#/certs');
  if (hit.kind === 'crew') return go('#/crew');
  api('/api/open', {body: {id: hit.id, store: hit.store || '', source: hit.source || ''}}).catch(toastErr);
}

function seResults() {
  if (SE.err) return el('div', {class: 'card err', text: errText(SE.err)});
  if (SE.answer) return seAnswer();
  if (!SE.hits) return null;
  if (!SE.hits.length) return el('p', {class: 'muted', id: 'seNone', text: t('se.none')});
  return el('div', {class: 'card se-list', id: 'seList'}, SE.hits.map((h) =>
    el('button', {type: 'button', class: 'se-hit', dataset: {kind: h.kind}, onclick: () => seOpen(h)},
      el('div', {}, el('span', {class: 'tag', text: has('sk.' + h.kind) ? t('sk.' + h.kind) : h.kind}), ' ',
        el('b', {class: 'se-title', text: h.title || '—'})),
      el('div', {class: 'muted', text: [h.who, toMs(h.when) !== null ? fmtDateTime(h.when) : ''].filter(Boolean).join(' · ')}),
      markedText(h.snippet, h.hl))));
}

// The AI's answer with each "[S<n>]" made a link to its source.
function seAnswer() {
  const a = SE.answer;
  const srcs = a.sources || [];
  const text = String(a.text || '');
  const named = new Set();
  const para = el('p', {class: 'se-ans'});
  for (const part of text.split(/(\[S\d+\])/)) {
    const m = /^\[S(\d+)\]$/.exec(part);
    const s = m ? srcs[Number(m[1]) - 1] : null;
    if (s) {
      named.add(s);
      para.appendChild(el('a', {href: '#', text: part, onclick: (ev) => {
        ev.preventDefault();
        seSource(s);
      }}));
    } else para.append(part);
  }
  // The sources the answer lists or cites; all of them when it lists none.
  const used = a.used || [];
  const list = used.length ? srcs.filter((s, i) => named.has(s) || used.includes('S' + (i + 1))) : srcs;
  const meta = el('div');
  meta.innerHTML = aiMetaHTML(a.res);
  return el('div', {class: 'card', id: 'seAnswer'}, el('h3', {text: t('se.answer')}), para, meta,
    list.length ? el('div', {}, el('b', {text: t('se.src')}), list.map((s) =>
      el('div', {}, el('a', {href: '#', text: '[S' + (srcs.indexOf(s) + 1) + '] ' + (s.title || ''), onclick: (ev) => {
        ev.preventDefault();
        seSource(s);
      }}), el('span', {class: 'muted', text: ' ' + [s.who, toMs(s.when) !== null ? fmtDateTime(s.when) : ''].filter(Boolean).join(' · ')})))) : null);
}

function seSource(s) {
  if (s.kind === 'report') return go('#/reports/history');
  if (typeof openTranslate === 'function') return openTranslate(s.id);
  seOpen(s);
}

async function seRun(q) {
  const seq = ++SE.seq;
  SE.q = q;
  SE.answer = null;
  SE.err = null;
  if (!q.trim()) {
    SE.hits = null;
    return seDrawResults();
  }
  try {
    const hits = await api('/api/search?q=' + encodeURIComponent(q));
    if (seq !== SE.seq) return;
    SE.hits = hits || [];
  } catch (e) {
    if (seq !== SE.seq) return;
    SE.err = e;
  }
  seDrawResults();
}

function seDrawResults() {
  const box = $('seResults');
  if (box) put(box, seResults());
}

function seDraw() {
  const root = $('v-search');
  if (!root) return;
  const input = el('input', {class: 'inp', type: 'search', id: 'seQ', placeholder: t('se.ph')});
  input.value = SE.q;
  const ask = el('button', {type: 'button', class: 'btn ai', id: 'seAsk', text: t('se.ask')});
  ask.addEventListener('click', async () => {
    const q = input.value.trim();
    if (!q) {
      input.placeholder = t('se.askPh');
      input.focus();
      return;
    }
    const seq = ++SE.seq;
    const r = await aiRun('ask', {text: q}, ask);
    if (!r || seq !== SE.seq) return;
    const d = aiData(r);
    SE.answer = {text: String(d.answer || ''), sources: (r.extra && r.extra.sources) || [],
      used: Array.isArray(d.sources) ? d.sources.map(String) : [], res: r.res};
    seDrawResults();
  });
  const form = el('form', {class: 'card se-form', role: 'search'},
    el('div', {class: 'row'}, input, el('button', {type: 'submit', class: 'btn primary', text: t('se.t')}), ask),
    el('p', {class: 'muted', text: t('se.hint', P().scanDays || 14)}));
  form.addEventListener('submit', (ev) => {
    ev.preventDefault();
    const q = input.value.trim();
    setAddress(q ? '#/search?q=' + encodeURIComponent(q) : '#/search');
    seRun(q);
  });
  put(root, form, el('div', {id: 'seResults'}, seResults()));
}

VIEWS.search = {
  title: () => t('se.t'),
  sub: () => t('se.sub'),
  async render(root, r) {
    SE.q = r.q.get('q') || r.q.get('ask') || '';
    SE.hits = null;
    SE.answer = null;
    SE.err = null;
    seDraw();
    if (r.q.get('q')) await seRun(SE.q);
    else if (r.q.get('ask')) {
      const b = $('seAsk');
      if (b) b.click();
    }
  },
  relang() {
    seDraw();
  },
};

addI18n({
  'f.open': ['Нужно действие', 'Need action'],
  'f.overdue': ['Просрочено', 'Overdue'],
  'f.soon': ['24 часа', 'Next 24 h'],
  'f.done': ['Сделано', 'Done'],
  'f.snoozed': ['Отложено', 'Snoozed'],
  'f.all': ['Все', 'All'],
  'k.due': ['Срок', 'Deadline'],
  'k.within': ['В течение', 'Within'],
  'k.event': ['К событию', 'Before event'],
  'k.asap': ['Срочно', 'ASAP'],
  'k.urgent': ['Срочно', 'Urgent'],
  'k.request': ['Ждут ответа', 'Reply needed'],
  'k.priority': ['Важный отправитель', 'Priority sender'],
  'k.important': ['Высокая важность', 'High importance'],
  'ev.arrival': ['До прихода', 'Before arrival'],
  'ev.berthing': ['До швартовки', 'Before berthing'],
  'ev.departure': ['До отхода', 'Before departure'],
  'ev.nor': ['До NOR', 'Before NOR'],
  'ev.cargo': ['До грузовых операций', 'Before cargo ops'],
  'sn.2': ['на 2 часа', 'for 2 hours'],
  'sn.6': ['на 6 часов', 'for 6 hours'],
  'sn.tom': ['до завтра 08:00', 'until tomorrow 08:00'],
  'dl.ans.draft': ['ответ подготовлен', 'reply drafted'],
  'dl.ans.sent': ['ответ отправлен ✓', 'reply sent ✓'],
  'dl.t': ['Сроки', 'Deadlines'],
  'dl.sub': ['Что просят сделать — найдено правилами, без интернета', 'What you are asked to do — found by rules, offline'],
  'dl.scanInfo': ['Прочитано писем: {0} за {1} дн. · {2}', 'Read {0} {0|e-mail|e-mails} from the last {1} {1|day|days} · {2}'],
  'dl.scan': ['Проверить почту', 'Check mail'],
  'dl.scanning': ['Читаю почту…', 'Reading mail…'],
  'dl.scanningLong': ['Читаю почту в Outlook… Если Outlook показал окно безопасности — отметьте «Разрешить доступ на 10 минут» и нажмите «Разрешить». Список обновится сам.',
    'Reading mail in Outlook… If Outlook shows a security window, tick “Allow access for 10 minutes” and press Allow. The list updates by itself.'],
  'dl.empty': ['Здесь пусто — новых просьб и сроков нет.', 'Nothing here — no new requests or deadlines.'],
  'dl.guard': ['Outlook не дал прочитать текст писем (окно «Программа пытается получить доступ…»). Сроки найдены только по темам. Нажмите «Проверить почту» и в окне Outlook отметьте «Разрешить доступ на 10 минут» → «Разрешить».',
    'Outlook did not allow reading message text (the “A program is trying to access…” window). Deadlines were found from subjects only. Press “Check mail”, then in Outlook tick “Allow access for 10 minutes” → “Allow”.'],
  'dl.err': ['Почта не прочитана: {0}', 'Mail not read: {0}'],
  'dl.open': ['Открыть в Outlook', 'Open in Outlook'],
  'dl.openFile': ['Открыть письмо', 'Open e-mail'],
  'dl.reply': ['Ответить', 'Reply'],
  'dl.done': ['Сделано', 'Done'],
  'dl.undone': ['Вернуть', 'Reopen'],
  'dl.snooze': ['Отложить', 'Snooze'],
  'dl.snoozedTill': ['отложено до {0}', 'snoozed until {0}'],
  'dl.marked': ['Отмечено как сделанное', 'Marked as done'],
  'dl.overdueBy': ['просрочено на {0}', 'overdue by {0}'],
  'dl.dateOnly': ['до конца дня', 'end of day'],
  'dl.etaOff': ['ETA − {0} ч', 'ETA − {0} h'],
  'dl.portLT': ['LT порта → судовое', 'port LT → ship time'],
  'dl.also': ['ещё: {0}', 'also: {0}'],
  'dl.noBody': ['только тема', 'subject only'],
  'dl.unread': ['не прочитано', 'unread'],
  'dl.from': ['{0} · получено {1}', '{0} · received {1}'],
  'dl.sum': ['Кратко', 'Summary'],
  'dl.tr': ['Перевести', 'Translate'],
  'dl.ex': ['Суть (ИИ)', 'Gist (AI)'],
  'dl.auto': ['Сразу переводить', 'Translate at once'],
  'dl.autoT': ['Письма не на вашем языке переводятся без интернета прямо в списке',
    'E-mails in other languages are translated offline right in the list'],
  'dl.orig': ['оригинал', 'original'],
  'eml.drop': ['Письма из файла: перетащите сюда .eml или .msg — найду сроки и в них',
    'E-mails from files: drop .eml or .msg here — I will check them too'],
  'eml.added': ['Добавлено писем: {0}', 'E-mails added: {0}'],
  'eml.bad': ['Не удалось прочитать: {0}', 'Couldn\'t read: {0}'],
  'eml.count': ['Писем из файлов: {0}', 'E-mails from files: {0}'],
  'eml.clear': ['Убрать', 'Remove'],
  'dl.ans.auto': ['Черновик создан — срок отмечен «ответ подготовлен». Когда письмо уйдёт, отметка подтвердится по «Отправленным».',
    'Draft created — the deadline is marked “reply drafted”. Once it is sent, Sent Items confirm it.'],
  'rp.t': ['Ответить всем', 'Reply all'],
  'rp.tpl': ['Шаблон', 'Template'],
  'rp.text': ['Текст ответа (по-английски) — встанет над цитатой', 'Reply text (in English) — goes above the quote'],
  'rp.go': ['Создать черновик «Ответить всем»', 'Create Reply All draft'],
  'rp.goFile': ['Создать ответ (.eml)', 'Create reply (.eml)'],
  'rp.guard': ['Черновик открыт, но Outlook не дал вставить текст. Он в буфере обмена — нажмите Ctrl+V в письме.',
    'Draft opened, but Outlook blocked inserting the text. It is on the clipboard — press Ctrl+V in the e-mail.'],
  'rp.markDone': ['Отметить сделанным', 'Mark done'],
  'rp.mTpl': ['Шаблон', 'Template'],
  'rp.mOwn': ['Своими словами', 'In my own words'],
  'rp.own': ['Что ответить — своими словами, на любом языке', 'What to reply — in your own words, any language'],
  'rp.ownPh': ['Например: сообщи, что ETA Сингапур 10 ноября 06:00 местного, документы агенту отправим сегодня вечером',
    'E.g.: tell them ETA Singapore 10 Nov 0600 LT, documents to the agent tonight'],
  'rp.tone': ['Тон', 'Tone'],
  'tone.short': ['Коротко', 'Short'],
  'tone.polite': ['Вежливо', 'Polite'],
  'tone.firm': ['Твёрдо', 'Firm'],
  'rp.mt': ['Перевести на английский', 'Translate to English'],
  'rp.aiWrite': ['Составить ответ (ИИ)', 'Write the reply (AI)'],
  'rp.polish': ['Улучшить английский (ИИ)', 'Improve the English (AI)'],
  'rp.back': ['Проверить смысл', 'Check the meaning'],
  'rp.backT': ['Обратный перевод — так это прочтут:', 'Back-translation — this is how it reads:'],
  'rp.notes': ['На что обратить внимание', 'Things to check'],
  'rp.mtNote': ['Переведено без интернета — проверьте текст перед отправкой.', 'Translated offline — check the text before sending.'],
  'rp.smartT': ['Вписано из данных судна (проверьте; {…} — допишите):', 'Inserted from the ship’s data (check; fill in any {…}):'],
  'ml.copy': ['Копировать', 'Copy'],
  'ml.copied': ['Скопировано', 'Copied'],
  'tp.left': ['Не заполнено: {0} — допишите вручную', 'Not filled: {0} — complete by hand'],
  'pv.to': ['Кому', 'To'],
  'tp.t': ['Быстрые ответы', 'Quick replies'],
  'tp.sub': ['Стандартные морские фразы; поля подставятся из профиля', 'Standard maritime phrases; fields are filled from your profile'],
  'tp.search': ['Найти шаблон…', 'Find a template…'],
  'tp.titleRu': ['Название (рус.)', 'Title (Russian)'],
  'tp.titleEn': ['Название (англ.)', 'Title (English)'],
  'tp.text': ['Текст шаблона (по-английски)', 'Template text (in English)'],
  'tp.filled': ['Так будет в письме', 'As it will appear'],
  'tp.tokens': ['Поля:', 'Fields:'],
  'tp.copy': ['Копировать', 'Copy'],
  'tp.new': ['Новое письмо с этим текстом', 'New e-mail with this text'],
  'tp.save': ['Сохранить шаблон', 'Save template'],
  'tp.add': ['Новый шаблон', 'New template'],
  'tp.reset': ['Вернуть стандартные', 'Restore defaults'],
  'tp.resetQ': ['Вернуть стандартный набор шаблонов? Ваши шаблоны будут удалены.',
    'Restore the standard templates? Your own templates will be removed.'],
  'tp.delQ': ['Удалить шаблон «{0}»?', 'Delete template “{0}”?'],
  'tp.newTitle': ['Мой шаблон', 'My template'],
  'tp.saved': ['Шаблон сохранён', 'Template saved'],
  'tp.mine': ['свой', 'custom'],
  'tp.noFound': ['Шаблонов с такими словами нет', 'No templates match'],
  'tp.emptyText': ['Текст шаблона пустой — напишите текст перед сохранением', 'The template text is empty — write it before saving'],
  'tp.polishT': ['Текст шаблона улучшен', 'Template text improved'],
  'tp.polishSame': ['ИИ не нашёл, что улучшить — текст оставлен как есть', 'AI found nothing to improve — the text is unchanged'],
  'tp.undo': ['Вернуть', 'Undo'],
  'tp.newMail': ['Новое письмо', 'New e-mail'],
  'tp.replyAll': ['Ответить всем на письмо…', 'Reply all to an e-mail…'],
  'tp.pick': ['На какое письмо ответить?', 'Which e-mail to reply to?'],
  'tp.pickNone': ['Писем, ждущих ответа, нет', 'No e-mails waiting for a reply'],
  'tp.subject': ['Тема', 'Subject'],
  'tp.goOutlook': ['Создать черновик в Outlook', 'Create draft in Outlook'],
  'tp.goFile': ['Создать черновик (.eml)', 'Create draft (.eml)'],
  'mb.t': ['Почтовый ящик', 'Mailbox'],
  'mb.sub': ['Исходящие, самые крупные письма и размер файлов Outlook', 'Outbox, largest e-mails and Outlook data file size'],
  'mb.loading': ['Читаю Outlook…', 'Reading Outlook…'],
  'mb.outbox': ['В «Исходящих»', 'In the Outbox'],
  'mb.outEmpty': ['«Исходящие» пусты — всё отправлено.', 'The Outbox is empty — everything has been sent.'],
  'mb.outTot': ['Всего {0} · ≈ {1} передачи · ≈ {2}', 'Total {0} · ≈ {1} on air · ≈ {2}'],
  'mb.outTotT': ['Всего {0} · ≈ {1} передачи', 'Total {0} · ≈ {1} on air'],
  'mb.overLimit': ['больше лимита', 'over limit'],
  'mb.largest': ['Самые крупные письма за 6 месяцев', 'Largest e-mails, last 6 months'],
  'mb.strip': ['Сохранить вложения на диск', 'Save attachments to disk'],
  'mb.stripQ': ['Вложения письма «{0}» будут сохранены в папку «Документы\\Brinmar Mail\\Saved attachments», затем удалены из письма; в письмо добавится заметка, где они лежат. Продолжить?',
    'Attachments of “{0}” will be saved to “Documents\\Brinmar Mail\\Saved attachments”, then removed from the e-mail; a note with their location is added to it. Continue?'],
  'mb.stripped': ['Сохранено файлов: {0}', 'Files saved: {0}'],
  'mb.done': ['вложения на диске', 'attachments on disk'],
  'mb.saved': ['Открыть папку', 'Open folder'],
  'mb.stores': ['Файлы данных Outlook', 'Outlook data files'],
  'mb.pstWarn': ['Почти предел 50 ГБ — Outlook может перестать принимать почту. Архивируйте старые письма.',
    'Close to the 50 GB limit — Outlook may stop receiving mail. Archive old e-mail.'],
  'mb.bigWarn': ['Большой файл — Outlook может работать медленнее.', 'Large file — Outlook may be slower.'],
  'mb.ok': ['в норме', 'OK'],
  'mb.ai': ['Советы ИИ', 'AI advice'],
  'mb.a.keep': ['оставить', 'keep'],
  'mb.a.disk': ['на диск', 'to disk'],
  'mb.a.delete': ['можно удалить', 'can delete'],
  'mb.tips': ['Советы', 'Tips'],
  'se.t': ['Поиск', 'Search'],
  'se.sub': ['По письмам, отчётам, сертификатам и экипажу — без интернета', 'E-mails, reports, certificates and crew — offline'],
  'se.ph': ['Например: ballast water circular', 'E.g. ballast water circular'],
  'se.none': ['Ничего не нашлось', 'Nothing found'],
  'se.hint': ['Ищу по прочитанным письмам (Входящие за {0} дн., Отправленные за 60 дн. и письма из файлов), отчётам, сертификатам и судовой роли. Текст вложений пока не ищется.',
    'Searching read e-mails (Inbox {0} {0|day|days}, Sent 60 days, files), reports, certificates and crew. Attachment text is not searched yet.'],
  'se.ask': ['Спросить ИИ', 'Ask AI'],
  'se.askPh': ['Например: когда бункеровка в Сингапуре и что нужно подтвердить?', 'E.g.: when is bunkering at Singapore and what must be confirmed?'],
  'se.answer': ['Ответ по вашей почте', 'Answer from your e-mail'],
  'se.src': ['Источники', 'Sources'],
  'sk.mail': ['Входящее', 'Inbox'],
  'sk.sent': ['Отправленное', 'Sent'],
  'sk.file': ['Из файла', 'File'],
  'sk.report': ['Отчёт', 'Report'],
  'sk.cert': ['Сертификат', 'Certificate'],
  'sk.crew': ['Экипаж', 'Crew'],
});
