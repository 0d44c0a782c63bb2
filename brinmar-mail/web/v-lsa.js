// The LSA / FFE screen: the summary strip, the weekly and monthly SOLAS III/20 inspections with
// their checklists and history, and the register of appliances with their service tasks. Every
// change replies with a fresh view, which is drawn again.
'use strict';

var LS = {v: null, cat: 'all', att: false};

const LS_LEVEL = {overdue: 'expired', due: 'd60', nodate: 'd30', never: 'd30'};
const LS_ATT = ['overdue', 'due', 'defect', 'ashore'];

// Overdue and due tasks over every item (an item counts once per task), items not in service.
function lsCounts(items) {
  let over = 0, due = 0, bad = 0;
  for (const it of items || []) {
    for (const tk of it.tasks || []) {
      if (tk.level === 'overdue') over++;
      else if (tk.level === 'due') due++;
    }
    if (it.status && it.status !== 'ok') bad++;
  }
  return {over, due, bad};
}

// The items shown: of the category, and with "need attention" only those that need it.
function lsShown(items, cat, att) {
  return (items || []).filter((it) => (cat === 'all' || it.cat === cat) && (!att || LS_ATT.indexOf(it.level) >= 0));
}

function lsTpl(key) {
  return ((LS.v && LS.v.templates) || []).find((x) => x.key === key) || null;
}

// A task's name: in Russian the template task's own while the task keeps its key and English name.
function lsTaskName(item, tk) {
  if (L === 'ru') {
    const tpl = lsTpl(item.type);
    const tt = tpl && (tpl.tasks || []).find((x) => x.key === tk.key);
    if (tt && tt.name === tk.name && tt.ru) return tt.ru;
  }
  return tk.name || '';
}

// "overdue 2 d" / "today" / "in 24 h"; durations are the shell's of days x 1440 minutes.
function lsRel(days) {
  const d = Number(days) || 0;
  if (d < 0) return t('ls.d.over', fmtDur(-d * 1440));
  return d === 0 ? t('ls.d.today') : t('ls.d.in', fmtDur(d * 1440));
}

function lsDays(tk) {
  return tk.level === 'nodate' ? t('ls.d.none') : lsRel(tk.days);
}

function lsLine(l) {
  return L === 'ru' && l.ru ? l.ru : l.text;
}

function lsSig(m) {
  return m.name + ', ' + m.rank;
}

function lsSum(v) {
  const c = lsCounts(v.items);
  NAVCNT.cntLsa = c.over ? {n: c.over, bad: true} : c.due ? {n: c.due, bad: false} : null;
  renderNav();
  const fig = (n, cls, text) => el('div', {class: 'ls-fig' + (n ? ' ' + cls : '')}, el('b', {text: String(n)}),
    el('span', {text}));
  return el('div', {class: 'ls-sum', id: 'lsaSum', 'data-tab-after': ''},
    fig(c.over, 'bad', t('ls.s.overdue')), fig(c.due, 'warn', t('ls.s.due', v.dueSoon)),
    fig(c.bad, 'warn', t('ls.s.defect')), fig((v.items || []).length, '', t('ls.s.total')));
}

function lsInspCard(v, kind) {
  const st = (v.insp || {})[kind] || {};
  const last = st.last
    ? [el('span', {text: t('ls.last', fmtDate(st.last, 0) + (st.by ? ' · ' + st.by : ''))}),
      st.defects ? el('span', {class: 'pill d60', text: t('ls.defects', st.defects)}) : null]
    : el('span', {class: 'muted', text: t('ls.never')});
  return el('div', {class: 'card sf-insp', id: 'lsaInsp-' + kind, dataset: {tab: 'insp'}},
    el('div', {class: 'sf-head'}, el('h3', {text: t('ls.' + kind)}),
      el('button', {type: 'button', class: 'btn sm link', text: t('ls.hist'), onclick: () => lsHistory(kind)})),
    el('p', {class: 'sf-small', text: t('ls.' + kind + 'Ref')}),
    el('div', {class: 'row'}, last),
    st.next ? el('div', {class: 'row'}, el('span', {text: t('ls.nextAt', fmtDate(st.next, 0))}), ' · ',
      el('span', {class: 'pill' + (LS_LEVEL[st.level] ? ' ' + LS_LEVEL[st.level] : ''), text: lsRel(st.days)})) : null,
    el('div', {class: 'row'}, el('button', {type: 'button', class: 'btn' + (st.level !== 'ok' ? ' primary' : ''),
      dataset: {insp: kind}, text: t('ls.do'), onclick: () => lsInspDialog(kind, null)})));
}

function lsRow(it) {
  const tpl = lsTpl(it.type);
  const st = it.status || 'ok';
  const stCls = st === 'ok' ? 'ok' : st === 'defect' ? 'expired' : 'd90';
  const tasks = (it.tasks || []).length ? it.tasks.map((tk) => el('div', {class: 'ls-task'},
    el('span', {class: 'pill' + (LS_LEVEL[tk.level] ? ' ' + LS_LEVEL[tk.level] : ''), text: lsDays(tk)}),
    el('span', {text: lsTaskName(it, tk)}), el('span', {class: 'sf-small', text: tk.next ? fmtDate(tk.next, 0) : ''})))
    : '—';
  return el('tr', {class: 'click', dataset: {id: it.id, level: it.level}, onclick: () => lsItemDialog(it)},
    el('td', {}, el('b', {text: it.name}), Number(it.qty) > 1 ? el('span', {class: 'pill perm ls-qty', text: '×' + it.qty}) : null,
      el('div', {class: 'sf-small', text: t('ls.cat.' + it.cat) + (L === 'ru' && tpl && tpl.ru ? ' · ' + tpl.ru : '')}),
      tpl && tpl.ref ? el('div', {class: 'sf-small', text: tpl.ref}) : null),
    el('td', {}, el('div', {text: it.location || ''}), el('div', {class: 'sf-small', text: it.serial || ''})),
    el('td', {}, tasks),
    el('td', {}, el('span', {class: 'pill ' + stCls, text: t('ls.st.' + st)}),
      it.notes ? el('div', {class: 'sf-small', text: it.notes}) : null));
}

function lsRegCard(v) {
  const items = v.items || [];
  const shown = lsShown(items, LS.cat, LS.att);
  const seg = el('div', {class: 'ls-seg', role: 'group'}, ['all', 'lsa', 'ffe', 'med'].map((c) =>
    el('button', {type: 'button', class: 'btn sm' + (LS.cat === c ? ' on' : ''), dataset: {cat: c},
      'aria-pressed': LS.cat === c ? 'true' : 'false', text: t('ls.f.' + c), onclick: () => {
        LS.cat = c;
        lsDraw();
      }})));
  const att = el('input', {type: 'checkbox', id: 'lsaAtt'});
  att.checked = LS.att;
  att.addEventListener('change', () => {
    LS.att = att.checked;
    lsDraw();
  });
  let body;
  if (!items.length) body = el('p', {class: 'muted', text: t('ls.empty')});
  else if (!shown.length) body = el('p', {class: 'muted', text: t('ls.none')});
  else {
    body = el('table', {class: 'sf-tbl', id: 'lsaTbl'},
      el('thead', {}, el('tr', {}, ['ls.c.item', 'ls.c.loc', 'ls.c.tasks', 'ls.c.st'].map((k) => el('th', {text: t(k)})))),
      el('tbody', {}, shown.map(lsRow)));
  }
  return el('div', {class: 'card', id: 'lsaReg', dataset: {tab: 'reg'}},
    el('div', {class: 'sf-head'}, el('h3', {text: t('ls.reg')}), seg,
      el('label', {class: 'row'}, att, el('span', {text: t('ls.f.att')})),
      el('button', {type: 'button', class: 'btn', id: 'btnLsaSet', text: t('ls.set'), onclick: lsListsDialog}),
      el('button', {type: 'button', class: 'btn', id: 'btnLsaXlsx', text: t('ls.xlsx'),
        onclick: () => download('/api/lsa/register.xlsx')}),
      el('button', {type: 'button', class: 'btn primary', id: 'btnLsaAdd', text: t('ls.add'), onclick: () => lsItemDialog(null)})),
    body);
}

function lsDraw() {
  const root = $('v-lsa');
  if (!root || !LS.v) return;
  put(root, lsSum(LS.v), el('div', {class: 'ls-cards'}, lsInspCard(LS.v, 'weekly'), lsInspCard(LS.v, 'monthly')),
    lsRegCard(LS.v));
  if (typeof tabsApply === 'function') tabsApply(ROUTE);
}

function lsTake(v) {
  LS.v = v;
  lsDraw();
}

// ---- item dialog ----

function lsItemDialog(shown) {
  const v = LS.v;
  const it = shown ? JSON.parse(JSON.stringify(shown)) : {id: '', type: '', cat: 'lsa', name: '', location: '',
    serial: '', qty: 0, status: 'ok', notes: '', tasks: []};
  const isNew = !shown;
  let prevTpl = lsTpl(it.type);
  const tplSel = el('select', {class: 'inp', id: 'lsaTpl'}, el('option', {value: '', text: '—'}),
    ['lsa', 'ffe', 'med'].map((c) => el('optgroup', {label: t('ls.cat.' + c)},
      (v.templates || []).filter((x) => x.cat === c).map((x) => el('option', {value: x.key,
        text: L === 'ru' && x.ru ? x.ru : x.name, selected: x.key === it.type})))));
  const hint = el('div', {class: 'sf-small', id: 'lsaTplHint'});
  const name = sfInput(it.name, {id: 'lsaName'});
  const loc = sfInput(it.location);
  const serial = sfInput(it.serial);
  const qty = sfInput(Number(it.qty) ? it.qty : '', {'data-kind': 'number', inputmode: 'numeric'});
  const status = el('select', {class: 'inp', id: 'lsaStatus'}, ['ok', 'defect', 'ashore'].map((s) =>
    el('option', {value: s, text: t('ls.st.' + s), selected: s === it.status})));
  const cat = el('select', {class: 'inp', id: 'lsaCat'}, ['lsa', 'ffe', 'med'].map((c) =>
    el('option', {value: c, text: t('ls.cat.' + c), selected: c === it.cat})));
  const notes = sfArea(it.notes, 2);
  const tbody = el('tbody', {id: 'lsaTasks'});

  const drawHint = () => {
    const tp = lsTpl(tplSel.value);
    const note = tp ? (L === 'ru' && tp.noteRu ? tp.noteRu : tp.note) : '';
    hint.textContent = tp ? (tp.ref || '') + (note ? ' — ' + note : '') : '';
  };
  const taskRow = (tk) => {
    const tp = lsTpl(tplSel.value);
    const tt = tp && (tp.tasks || []).find((x) => x.key === tk.key);
    const under = [];
    if (L === 'ru' && tt && tt.ru) under.push(tt.ru);
    if (tt && tt.expiry) under.push(t('ls.typical', tt.months));
    const n = sfInput(tk.name), m = sfInput(tk.months || '', {'data-kind': 'number', inputmode: 'numeric'});
    const last = sfInput(tk.last, {'data-kind': 'date'}), due = sfInput(tk.due, {'data-kind': 'date'});
    const ref = sfInput(tk.ref);
    const tr = el('tr', {},
      el('td', {}, n, under.length ? el('div', {class: 'sf-small', text: under.join(' · ')}) : null),
      el('td', {}, m), el('td', {}, last), el('td', {}, due), el('td', {}, ref),
      el('td', {}, el('button', {type: 'button', class: 'btn sm ghost', text: '×', 'aria-label': t('sf.delete'),
        onclick: () => tr.remove()})));
    tr.read = () => {
      const mo = parseInt(m.value, 10);
      return {id: tk.id || '', key: tk.key || '', name: n.value.trim(), months: Number.isFinite(mo) ? mo : 0,
        last: fval(last), due: fval(due), ref: ref.value.trim()};
    };
    return tr;
  };
  const drawTasks = (tasks) => {
    put(tbody, tasks.map(taskRow));
    bindInputs(tbody);
    tbody.querySelectorAll('[data-kind="date"]').forEach((f) => setFval(f, f.value));
  };
  tplSel.addEventListener('change', () => {
    const tp = lsTpl(tplSel.value);
    const cur = Array.from(tbody.children).map((tr) => tr.read());
    if (tp) {
      if (!name.value.trim() || (prevTpl && name.value.trim() === prevTpl.name)) name.value = tp.name;
      cat.value = tp.cat;
      const dated = cur.some((tk) => tk.last || tk.due);
      if (isNew || !dated) {
        drawTasks((tp.tasks || []).map((x) => ({id: '', key: x.key, name: x.name, months: x.months, ref: x.ref || '',
          last: '', due: ''})));
      } else drawTasks(cur);
    } else drawTasks(cur);
    prevTpl = tp;
    drawHint();
  });
  drawHint();
  drawTasks(it.tasks || []);

  const body = el('div', {},
    sfField(t('ls.tpl'), tplSel, hint),
    sfField(t('ls.name'), name),
    el('div', {class: 'sf-grid2'}, sfField(t('ls.loc'), loc), sfField(t('ls.serial'), serial),
      sfField(t('ls.qty'), qty), sfField(t('ls.status'), status), sfField(t('ls.c.item'), cat)),
    sfField(t('ls.notes'), notes),
    el('h4', {text: t('ls.tasks')}),
    el('table', {class: 'sf-tbl'}, el('thead', {}, el('tr', {}, ['ls.tk.name', 'ls.tk.months', 'ls.tk.last',
      'ls.tk.due', 'ls.tk.ref'].map((k) => el('th', {text: t(k)})), el('th', {}))), tbody),
    el('button', {type: 'button', class: 'btn sm', text: t('ls.addTask'), onclick: () => {
      tbody.appendChild(taskRow({id: '', key: '', name: '', months: 12, last: '', due: '', ref: ''}));
      bindInputs(tbody);
    }}),
    el('p', {class: 'sf-small', text: t('ls.taskHint')}));
  bindInputs(body);

  const buttons = [];
  if (!isNew) {
    buttons.push({label: t('sf.delete'), danger: true, fn: async () => {
      if (!(await confirmBox(t('sf.delete'), t('ls.delQ', it.name), t('sf.delete'), true))) return false;
      try {
        lsTake(await api('/api/lsa/item', {body: {delete: it.id}}));
      } catch (e) {
        toastErr(e);
        return false;
      }
      return true;
    }});
  }
  buttons.push({label: t('c.cancel')}, {label: t('c.save'), primary: true, fn: async () => {
    if (blockInvalid(body)) return false;
    if (!name.value.trim()) {
      name.classList.add('bad');
      name.focus();
      return false;
    }
    const q = parseInt(qty.value, 10);
    const item = {id: it.id, type: tplSel.value || (lsTpl(it.type) ? '' : it.type), cat: cat.value,
      name: name.value.trim(), location: loc.value.trim(), serial: serial.value.trim(),
      qty: Number.isFinite(q) ? q : 0, status: status.value, notes: notes.value.trim(),
      tasks: Array.from(tbody.children).map((tr) => tr.read())};
    try {
      lsTake(await api('/api/lsa/item', {body: {item}}));
    } catch (e) {
      toastErr(e);
      return false;
    }
    toast(t('ls.saved'));
    return true;
  }});
  modal({title: isNew ? t('ls.addItem') : it.name, wide: true, body, buttons});
}

// ---- inspections ----

function lsInspDialog(kind, stored) {
  const v = LS.v;
  const lines = v[kind] || [];
  const log = stored ? JSON.parse(JSON.stringify(stored)) : {id: '', kind, date: v.today, by: '', res: {}, notes: {},
    remarks: ''};
  log.res = log.res || {};
  log.notes = log.notes || {};
  for (const l of lines) if (!log.res[l.id]) log.res[l.id] = 'ok';
  const crew = v.crew || [];
  const third = crew.find((m) => /3rd officer/i.test(m.rank || ''));
  const date = sfInput(log.date, {'data-kind': 'date', id: 'lsaDate'});
  const list = el('datalist', {id: 'lsaBys'}, crew.filter((m) => /officer|master|engineer/i.test(m.rank || ''))
    .map((m) => el('option', {value: lsSig(m)})));
  const by = sfInput(log.by || (third ? lsSig(third) : ''), {id: 'lsaBy', list: 'lsaBys'});
  const rows = lines.map((l, i) => {
    const note = sfInput(log.notes[l.id] || '', {placeholder: t('ls.defNote'), class: 'inp ls-note'});
    const line = el('div', {class: 'ls-line', dataset: {line: l.id}});
    const pick = (val) => {
      log.res[l.id] = val;
      line.classList.toggle('defect', val === 'defect');
      note.hidden = val !== 'defect';
      for (const r of line.querySelectorAll('input[type=radio]')) r.checked = r.value === val;
    };
    const radios = el('div', {class: 'ls-res'}, ['ok', 'defect', 'na'].map((val) => {
      const r = el('input', {type: 'radio', name: 'lsr-' + l.id, value: val});
      r.addEventListener('change', () => {
        pick(val);
        if (val === 'defect') note.focus();
      });
      return el('label', {}, r, el('span', {text: t('ls.r.' + val)}));
    }));
    put(line, el('span', {text: i + 1 + '.'}),
      el('div', {}, el('div', {text: lsLine(l)}), l.ref ? el('div', {class: 'sf-small', text: l.ref}) : null, note),
      radios);
    pick(log.res[l.id]);
    return {l, note, line, pick};
  });
  const remarks = sfArea(log.remarks, 3);
  const body = el('div', {},
    el('div', {class: 'sf-grid2'}, sfField(t('ls.date'), date), sfField(t('ls.by'), by, list)),
    el('div', {class: 'sf-head'}, el('span', {class: 'sf-small', text: t('ls.' + kind + 'Ref')}),
      el('button', {type: 'button', class: 'btn sm link', id: 'lsaAllOk', text: t('ls.allOk'),
        onclick: () => rows.forEach((r) => r.pick('ok'))})),
    el('div', {id: 'lsaLines'}, rows.map((r) => r.line)),
    sfField(t('ls.remarks'), remarks));
  bindInputs(body);
  setFval(date, log.date);
  modal({title: t('ls.chkT', t('ls.' + kind), kind === 'weekly' ? 'SOLAS III/20.6' : 'SOLAS III/20.7'), wide: true,
    body, buttons: [{label: t('c.cancel')}, {label: t('c.save'), primary: true, fn: async () => {
      if (blockInvalid(body)) return false;
      const notes = {};
      for (const r of rows) {
        const n = r.note.value.trim();
        if (log.res[r.l.id] === 'defect' && n) notes[r.l.id] = n;
      }
      const out = {id: log.id || '', kind, date: fval(date) || v.today, by: by.value.trim(), res: log.res, notes,
        remarks: remarks.value.trim()};
      try {
        lsTake(await api('/api/lsa/log', {body: {log: out}}));
      } catch (e) {
        toastErr(e);
        return false;
      }
      toast(t('ls.recorded'));
      return true;
    }}]});
}

function lsHistory(kind) {
  const logs = ((LS.v && LS.v.logs) || []).filter((l) => l.kind === kind);
  let h = null;
  const body = logs.length ? el('table', {class: 'sf-tbl'},
    el('thead', {}, el('tr', {}, ['ls.date', 'ls.by'].map((k) => el('th', {text: t(k)})), el('th', {}), el('th', {}))),
    el('tbody', {}, logs.map((l) => {
      const bad = Object.values(l.res || {}).filter((x) => x === 'defect').length;
      return el('tr', {class: 'click', onclick: () => {
        h.close();
        lsInspDialog(kind, l);
      }}, el('td', {text: fmtDate(l.date, 0)}), el('td', {text: l.by || '—'}),
      el('td', {}, bad ? el('span', {class: 'pill d60', text: t('ls.defects', bad)}) : el('span', {class: 'pill ok', text: '✓'})),
      el('td', {class: 'sf-small', text: l.remarks || ''}));
    }))) : el('p', {class: 'muted', text: t('ls.noHist')});
  h = modal({title: t('ls.histT') + ' — ' + t('ls.' + kind), wide: true, body, buttons: [{label: t('c.close')}]});
}

function lsListsDialog() {
  const v = LS.v;
  const soon = sfInput(v.dueSoon, {'data-kind': 'number', inputmode: 'numeric'});
  const sect = (kind) => {
    const box = el('div', {dataset: {list: kind}});
    const add = (l) => {
      const en = sfInput(l.text, {placeholder: t('ls.en')}), ru = sfInput(l.ru, {placeholder: t('ls.ru')});
      const ref = sfInput(l.ref, {placeholder: 'SOLAS'});
      const row = el('div', {class: 'ls-list-row'}, en, ru, ref, el('button', {type: 'button', class: 'btn sm ghost',
        text: '×', 'aria-label': t('sf.delete'), onclick: () => row.remove()}));
      row.read = () => ({id: l.id || '', text: en.value, ru: ru.value, ref: ref.value});
      box.appendChild(row);
    };
    for (const l of v[kind] || []) add(l);
    return {box, read: () => Array.from(box.children).map((r) => r.read()),
      node: el('div', {}, el('h4', {text: t('ls.' + kind)}), box,
        el('button', {type: 'button', class: 'btn sm', text: t('ls.addItem'), onclick: () => add({})}))};
  };
  const w = sect('weekly'), m = sect('monthly');
  const body = el('div', {}, el('p', {class: 'muted', text: t('ls.setD')}), sfField(t('ls.soon'), soon), w.node, m.node);
  bindInputs(body);
  const send = async (payload, msg) => {
    try {
      lsTake(await api('/api/lsa/settings', {body: payload}));
    } catch (e) {
      toastErr(e);
      return false;
    }
    if (msg) toast(msg);
    return true;
  };
  modal({title: t('ls.setT'), wide: true, body, buttons: [
    {label: t('ls.reset'), fn: () => send({reset: true})},
    {label: t('c.cancel')},
    {label: t('c.save'), primary: true, fn: () => {
      const n = parseInt(soon.value, 10);
      return send({weekly: w.read(), monthly: m.read(), dueSoon: Number.isFinite(n) ? n : 30}, t('ls.saved'));
    }},
  ]});
}

VIEWS.lsa = {
  title: () => t('ls.t'),
  sub: () => t('ls.sub'),
  async render(root, r, stale) {
    put(root, el('div', {class: 'spinner', role: 'progressbar'}));
    let v;
    try {
      v = await api('/api/lsa');
    } catch (e) {
      if (!stale()) put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
      return;
    }
    if (stale()) return;
    LS.v = v;
    if (r.q.get('filter') === 'due') LS.att = true;
    lsDraw();
    const chk = r.q.get('check');
    if (chk === 'weekly' || chk === 'monthly') lsInspDialog(chk, null);
  },
  relang() {
    lsDraw();
  },
};

addI18n({
  'ls.t': ['LSA / FFE', 'LSA / FFE'],
  'ls.sub': ['Спасательные и противопожарные средства: сроки, осмотры SOLAS III/20, судовая аптека',
    'Life-saving and fire-fighting appliances: due dates, SOLAS III/20 inspections, medical locker'],
  'ls.s.overdue': ['просрочено', 'overdue'],
  'ls.s.due': ['в ближайшие {0} дн.', 'due within {0} {0|day|days}'],
  'ls.s.defect': ['неисправно / на берегу', 'defective / ashore'],
  'ls.s.total': ['в реестре', 'in the register'],
  'ls.weekly': ['Еженедельный осмотр', 'Weekly inspection'],
  'ls.monthly': ['Ежемесячный осмотр', 'Monthly inspection'],
  'ls.weeklyRef': ['SOLAS III/20.6: спасательные шлюпки и спусковые устройства, двигатели, общесудовая тревога',
    'SOLAS III/20.6: survival craft and launching appliances, engines, general alarm'],
  'ls.monthlyRef': ['SOLAS III/20.7: шлюпки вывалены, снабжение по перечню (III/36), запись в журнал',
    'SOLAS III/20.7: lifeboats turned out, equipment per checklist (III/36), log-book entry'],
  'ls.last': ['Последний: {0}', 'Last: {0}'],
  'ls.never': ['Ещё не проводился', 'Not done yet'],
  'ls.nextAt': ['Следующий: {0}', 'Next: {0}'],
  'ls.do': ['Провести осмотр', 'Do the inspection'],
  'ls.hist': ['История', 'History'],
  'ls.defects': ['дефектов: {0}', 'defects: {0}'],
  'ls.reg': ['Реестр', 'Register'],
  'ls.add': ['Добавить', 'Add item'],
  'ls.xlsx': ['Excel для офиса', 'Excel for the office'],
  'ls.set': ['Перечни осмотров…', 'Inspection lists…'],
  'ls.f.all': ['Все', 'All'],
  'ls.f.lsa': ['LSA', 'LSA'],
  'ls.f.ffe': ['FFE', 'FFE'],
  'ls.f.med': ['Аптека', 'Medical'],
  'ls.f.att': ['Требуют внимания', 'Need attention'],
  'ls.c.item': ['Средство', 'Item'],
  'ls.c.loc': ['Место · номер', 'Location · serial'],
  'ls.c.tasks': ['Обслуживание и сроки', 'Service and due dates'],
  'ls.c.st': ['Состояние', 'Status'],
  'ls.cat.lsa': ['Спасательные средства (LSA)', 'Life-saving (LSA)'],
  'ls.cat.ffe': ['Противопожарные средства (FFE)', 'Fire-fighting (FFE)'],
  'ls.cat.med': ['Судовая аптека', 'Medical locker'],
  'ls.st.ok': ['В строю', 'In service'],
  'ls.st.defect': ['Неисправно', 'Defective'],
  'ls.st.ashore': ['На берегу в обслуживании', 'Ashore for service'],
  'ls.d.over': ['просрочено {0}', 'overdue {0}'],
  'ls.d.today': ['сегодня', 'today'],
  'ls.d.in': ['через {0}', 'in {0}'],
  'ls.d.none': ['нет даты', 'no date'],
  'ls.empty': ['Реестр пуст. Добавляйте средства из шаблонов — интервалы и ссылки на правила заполнятся сами.',
    'The register is empty. Add items from templates — intervals and rule references fill in automatically.'],
  'ls.none': ['Под этот фильтр ничего не подходит', 'Nothing matches this filter'],
  'ls.tpl': ['Шаблон', 'Template'],
  'ls.name': ['Название (по-английски — для реестра)', 'Name (in English — for the register)'],
  'ls.loc': ['Место', 'Location'],
  'ls.serial': ['Серийный номер / ID', 'Serial / ID'],
  'ls.qty': ['Кол-во', 'Qty'],
  'ls.status': ['Состояние', 'Status'],
  'ls.notes': ['Примечания', 'Notes'],
  'ls.tasks': ['Обслуживание', 'Service tasks'],
  'ls.tk.name': ['Работа', 'Task'],
  'ls.tk.months': ['Интервал, мес.', 'Interval, months'],
  'ls.tk.last': ['Выполнено', 'Last done'],
  'ls.tk.due': ['Срок / годен до', 'Due / expiry'],
  'ls.tk.ref': ['Ссылка', 'Reference'],
  'ls.addTask': ['Добавить работу', 'Add task'],
  'ls.taskHint': ['«Срок / годен до» важнее интервала: для батарей, HRU, пиротехники и лекарств укажите дату с ' +
    'изделия. Интервалы типовые: сверьтесь с требованиями флага, класса, компании и изготовителя.',
  '“Due / expiry” overrides the interval: for batteries, HRUs, pyrotechnics and medicines enter the date from the ' +
    'item. Intervals are typical values: check flag, class, company and manufacturer requirements.'],
  'ls.typical': ['обычно {0} мес., по дате на изделии', 'typically {0} months, by the date on the item'],
  'ls.delQ': ['Убрать «{0}» из реестра?', 'Remove “{0}” from the register?'],
  'ls.chkT': ['{0} — {1}', '{0} — {1}'],
  'ls.date': ['Дата', 'Date'],
  'ls.by': ['Осматривал', 'Inspected by'],
  'ls.allOk': ['Всё в порядке', 'All OK'],
  'ls.r.ok': ['OK', 'OK'],
  'ls.r.defect': ['Дефект', 'Defect'],
  'ls.r.na': ['Н/П', 'N/A'],
  'ls.defNote': ['Что не так и что сделано', 'What is wrong and what was done'],
  'ls.remarks': ['Замечания (для журнала)', 'Remarks (for the log-book)'],
  'ls.saved': ['Сохранено', 'Saved'],
  'ls.recorded': ['Осмотр записан', 'Inspection recorded'],
  'ls.histT': ['История осмотров', 'Inspection history'],
  'ls.noHist': ['Осмотров ещё не было', 'No inspections yet'],
  'ls.setT': ['Перечни осмотров', 'Inspection lists'],
  'ls.setD': ['Пункты еженедельного и ежемесячного осмотров. Текст по-английски и по-русски, ссылка на правило.',
    'Weekly and monthly inspection items. English and Russian text, rule reference.'],
  'ls.soon': ['Предупреждать не раньше чем за столько дней', 'Warn at most this many days ahead'],
  'ls.reset': ['Вернуть перечни по умолчанию', 'Restore default lists'],
  'ls.addItem': ['Добавить', 'Add item'],
  'ls.en': ['По-английски', 'English'],
  'ls.ru': ['По-русски', 'Russian'],
});
