// The drill screen: the plan with what is due and who missed the last drill, each person's last
// attendance, the records, and the dialogs that record a drill, show its report and edit the
// drill kinds. Every change replies with a fresh view, which is drawn again.
'use strict';

var DR = {v: null};

// The records table shows the newest DR_PAGE records and more on request; every view the screen
// asks for carries that page (`recs`, `recsN` in the register, `lastRecs` for the plan).
const DR_PAGE = 50;

// The address of a drill route with the page of records the table shows.
function drPaged(path, shown) {
  return path + '?' + new URLSearchParams({limit: String(Math.min(1000, Math.max(DR_PAGE, shown || 0)))});
}

const DR_LEVEL = {overdue: 'expired', due: 'd60', never: 'd30', off: 'perm'};

function drKind(key) {
  return ((DR.v && DR.v.types) || []).find((k) => k.key === key) || null;
}

function drCrew() {
  return (DR.v && DR.v.crew) || [];
}

// Overdue kinds, or 1 for the 25 % rule alone; shown as bad.
function drCount(v) {
  const over = (v.plan || []).filter((p) => p.level === 'overdue').length;
  NAVCNT.cntDrills = over ? {n: over, bad: true} : v.rule25 && v.rule25.active ? {n: 1, bad: true} : null;
  renderNav();
}

function drMarker(level, text) {
  return el('span', {class: 'pill' + (DR_LEVEL[level] ? ' ' + DR_LEVEL[level] : ''), text});
}

function drFreq(k) {
  return Number(k.months) === 1 ? t('drl.every1') : t('drl.everyN', k.months);
}

// "missed: 12  A, B, C…" with every name as the tooltip.
function drMissed(ids) {
  const names = ids.map((id) => sfPerson(drCrew(), id));
  return el('span', {title: names.join(', ')}, el('b', {text: t('drl.missed', ids.length)}), ' ',
    el('span', {class: 'sf-small', text: names.slice(0, 3).join(', ') + (names.length > 3 ? '…' : '')}));
}

function drPlanCard(v) {
  const recs = v.recs || [];
  const rows = (v.plan || []).map((p) => {
    const k = p;  // a plan row carries its kind's members
    const note = L === 'ru' && k.noteRu ? k.noteRu : k.note;
    let next;
    if (p.level === 'off') next = drMarker('off', t('drl.off'));
    else if (p.level === 'never') next = drMarker('never', t('drl.never'));
    else next = [el('div', {text: fmtDate(p.next, 0)}), drMarker(p.level, sfRel(p.days))];
    let att = null;
    if (p.last) {
      const last = recs.find((r) => r.id === p.lastId) || (v.lastRecs || {})[p.lastId];
      if (!k.perPerson) att = t('drl.partN', last ? (last.att || []).length : 0);
      else if ((p.missed || []).length) att = drMissed(p.missed);
      else att = el('span', {class: 'pill ok', text: '✓'});
    }
    return el('tr', {class: k.on === false ? 'sf-off' : null, dataset: {kind: k.key}},
      el('td', {}, el('b', {text: drillKindName(k)}), k.ref ? el('div', {class: 'sf-small', text: k.ref}) : null,
        note ? el('div', {class: 'sf-small', text: note}) : null),
      el('td', {}, el('div', {text: drFreq(k)}), k.perPerson ? el('div', {class: 'sf-small', text: t('drl.eachOne')}) : null),
      el('td', {text: p.last ? fmtDate(p.last, 0) : '—'}),
      el('td', {}, next),
      el('td', {class: 'dr-att'}, att),
      el('td', {}, k.on !== false ? el('button', {type: 'button', class: 'btn sm', text: t('drl.add'),
        onclick: () => drRecDialog(null, k.key)}) : null));
  });
  const r25 = v.rule25 || {};
  const crew = drCrew();
  const share = crew.length && recs.length && !r25.active
    ? el('p', {class: 'sf-small', text: t('drl.r25ok', (r25.missed || []).length, crew.length,
      Math.round(Number(r25.share || 0) * 100))}) : null;
  return el('div', {class: 'card', id: 'drPlan', dataset: {tab: 'plan'}},
    el('div', {class: 'sf-head'}, el('h3', {text: t('drl.plan')}),
      el('button', {type: 'button', class: 'btn', id: 'btnDrTypes', text: t('drl.types'), onclick: drTypesDialog}),
      el('button', {type: 'button', class: 'btn primary', id: 'btnDrAdd', onclick: () => drRecDialog(null, '')},
        icon('drills'), el('span', {text: t('drl.add')}))),
    el('table', {class: 'sf-tbl'},
      el('thead', {}, el('tr', {}, ...['drl.c.drill', 'drl.c.freq', 'drl.c.last', 'drl.c.next', 'drl.c.att']
        .map((k) => el('th', {text: t(k)})), el('th', {}))),
      el('tbody', {}, rows)),
    share);
}

// Each person's latest date of every per-person kind that is on; red when never or older than
// the kind's interval (months back from today, the day clamped as the server's plan does).
function drWhoCard(v) {
  const crew = drCrew();
  const kinds = (v.types || []).filter((k) => k.perPerson && k.on);
  if (!crew.length || !kinds.length) return null;
  const att = v.attendance || {};
  const rows = crew.map((m) => el('tr', {},
    el('td', {}, el('div', {text: sfFamily(m)}), el('div', {class: 'sf-small', text: m.rank || ''})),
    ...kinds.map((k) => {
      const d = (att[m.id] || {})[k.key];
      const old = !d || d < sfMonthsBack(v.today, k.months);
      return el('td', {class: old ? 'bad' : null, dataset: {kind: k.key}, text: d ? fmtDate(d, 0) : t('drl.never')});
    })));
  return el('div', {class: 'card', id: 'drWho', dataset: {tab: 'who'}},
    el('h3', {text: t('drl.who')}), el('p', {class: 'muted', text: t('drl.whoT')}),
    el('table', {class: 'sf-tbl'},
      el('thead', {}, el('tr', {}, el('th', {}), ...kinds.map((k) => el('th', {text: drillKindName(k)})))),
      el('tbody', {}, rows)));
}

function drRecsCard(v) {
  const recs = v.recs || [];
  let body;
  if (!recs.length) body = el('p', {class: 'muted', text: t('drl.noRecs')});
  else {
    body = el('table', {class: 'sf-tbl'},
      el('thead', {}, el('tr', {}, ...['drl.c.date', 'drl.c.drill', 'drl.c.dur', 'drl.c.part']
        .map((k) => el('th', {text: t(k)})), el('th', {}))),
      el('tbody', {}, recs.map((r) => {
        const k = drKind(r.type);
        const absent = Object.keys(r.abs || {}).length;
        return el('tr', {class: 'click', dataset: {id: r.id}, onclick: () => drRecDialog(r, r.type)},
          el('td', {text: fmtDate(r.date, 0) + (r.time ? ' ' + r.time : '')}),
          el('td', {}, el('div', {text: k ? drillKindName(k) : r.type}),
            r.scenario ? el('div', {class: 'sf-small sf-cut', title: r.scenario, text: r.scenario}) : null),
          el('td', {text: Number(r.min) > 0 ? r.min + ' ' + t('drl.min') : '—'}),
          el('td', {text: String((r.att || []).length) + (absent ? ' · ' + t('drl.absent', absent) : '')}),
          el('td', {}, el('button', {type: 'button', class: 'btn sm', text: t('drl.report'), onclick: (ev) => {
            ev.stopPropagation();
            drReport(r.id);
          }})));
      })));
  }
  const total = v.recsN !== undefined ? Number(v.recsN) : recs.length;
  const more = recs.length < total ? el('button', {type: 'button', class: 'btn', id: 'btnDrMore',
    text: t('drl.more', Math.min(DR_PAGE, total - recs.length), total - recs.length), onclick: drMore}) : null;
  return el('div', {class: 'card', id: 'drRecs', dataset: {tab: 'hist'}},
    el('h3', {text: t('drl.recs', total)}), body, more);
}

function drDraw(root) {
  const v = DR.v;
  drCount(v);
  const r25 = v.rule25 || {};
  put(root,
    r25.active ? el('div', {class: 'sf-box' + (r25.departed ? ' bad' : ''), id: 'drRule25', role: 'alert',
      text: t('drl.r25', (r25.missed || []).length, drCrew().length)}) : null,
    drPlanCard(v), drWhoCard(v), drRecsCard(v));
  if (typeof tabsApply === 'function') tabsApply(ROUTE);
}

// The next page of records, added under the ones shown.
async function drMore(ev) {
  const btn = ev && ev.currentTarget;
  if (btn) btn.disabled = true;
  const have = (DR.v.recs || []).length;
  let v;
  try {
    v = await api('/api/drills?' + new URLSearchParams({offset: String(have), limit: String(DR_PAGE)}));
  } catch (e) {
    if (btn) btn.disabled = false;
    toastErr(e);
    return;
  }
  v.recs = (DR.v.recs || []).slice(0, have).concat(v.recs || []);
  drTake(v);
}

function drTake(v) {
  DR.v = v;
  const root = $('v-drills');
  if (root) drDraw(root);
}

// ---- record dialog ----

function drLeadDefault() {
  const m = drCrew().find((c) => /master/i.test(c.rank || ''));
  return m ? m.name + ', ' + m.rank : '';
}

function drRecDialog(rec, kindKey) {
  const v = DR.v;
  const crew = drCrew();
  if (!crew.length) {
    toast(t('drl.noCrew'), {err: true});
    return;
  }
  const isNew = !rec;
  const offered = (v.types || []).filter((k) => k.on);
  if (rec && !offered.some((k) => k.key === rec.type)) offered.push(drKind(rec.type) || {key: rec.type, name: rec.type});
  const start = isNew ? (offered.find((k) => k.key === kindKey) || offered[0] || {}).key || '' : rec.type;
  const perPerson = (key) => {
    const k = drKind(key);
    return !k || !!k.perPerson;
  };
  const r = rec ? JSON.parse(JSON.stringify(rec)) : {id: '', type: start, date: v.today, time: '', min: 45,
    place: '', lead: drLeadDefault(), scenario: '', equipment: '', lessons: '', actions: '', markRest: true,
    abs: {}, att: perPerson(start) ? crew.map((m) => m.id) : []};
  let touched = false;

  const type = el('select', {class: 'inp', id: 'drType'},
    offered.map((k) => el('option', {value: k.key, text: drillKindName(k), selected: k.key === r.type})));
  const date = sfInput(r.date, {'data-kind': 'date', id: 'drDate'});
  const time = sfInput(r.time, {'data-kind': 'time', id: 'drTime', placeholder: '12:00'});
  const min = sfInput(r.min || '', {'data-kind': 'number', step: '5', inputmode: 'numeric', id: 'drMin'});
  const place = sfInput(r.place, {id: 'drPlace'});
  const leads = el('datalist', {id: 'drLeads'}, crew.map((m) => el('option', {value: m.name + ', ' + m.rank})));
  const lead = sfInput(r.lead, {id: 'drLead', list: 'drLeads'});
  const scen = sfArea(r.scenario, 3);
  scen.id = 'drScen';
  const chips = el('div', {class: 'sf-chips', id: 'drChips'});
  const equip = sfArea(r.equipment, 2);
  const lessons = sfArea(r.lessons, 3);
  lessons.id = 'drLessons';
  const actions = sfArea(r.actions, 2);
  actions.id = 'drActions';
  const mark = el('input', {type: 'checkbox', id: 'drMark'});
  mark.checked = !!r.markRest;

  const drawChips = () => {
    const list = [].concat((v.scenarios || {})[type.value] || []);
    put(chips, el('span', {class: 'sf-small', text: t('drl.ready') + ':'}),
      list.length ? list.map((s, i) => {
        const head = String(s).split(/[.,]/)[0].slice(0, 38);
        return el('button', {type: 'button', class: 'sf-chip', title: s, text: i + 1 + '. ' + head, onclick: () => {
          scen.value = s;
        }});
      }) : el('span', {class: 'muted', text: '—'}));
  };

  const counter = el('span', {class: 'sf-small', id: 'drCount'});
  const people = el('div', {class: 'dr-people', id: 'drPeople'});
  const boxes = crew.map((m) => {
    const cb = el('input', {type: 'checkbox', value: m.id});
    cb.checked = (r.att || []).indexOf(m.id) >= 0;
    const why = sfInput((r.abs || {})[m.id] || '', {class: 'inp dr-why', placeholder: t('drl.why')});
    const wrap = el('div', {class: 'dr-person', dataset: {id: m.id}},
      el('label', {class: 'row'}, cb, el('span', {text: sfFamily(m)}), el('span', {class: 'sf-small', text: m.rank || ''})),
      why);
    return {m, cb, why, wrap};
  });
  const sync = () => {
    let n = 0;
    for (const b of boxes) {
      b.why.hidden = b.cb.checked;
      if (b.cb.checked) n++;
    }
    counter.textContent = n + ' / ' + crew.length;
  };
  for (const b of boxes) {
    b.cb.addEventListener('change', () => {
      touched = true;
      sync();
    });
  }
  const setAll = (on) => {
    for (const b of boxes) b.cb.checked = on;
    sync();
  };
  put(people, boxes.map((b) => b.wrap));
  sync();
  drawChips();
  type.addEventListener('change', () => {
    drawChips();
    if (isNew && !touched) setAll(perPerson(type.value));
  });

  const aiBtn = (field, what) => el('button', {type: 'button', class: 'btn sm ai', text: t('drl.toEn'), onclick: async (ev) => {
    if (!field.value.trim()) {
      field.focus();
      return;
    }
    const res = await safetyAI({text: field.value, what, type: type.value}, ev.currentTarget);
    const text = res && res.res && res.res.text;
    if (text) {
      field.value = text;
      field.classList.add('dr-ai', 'filled');
    }
  }});

  const body = el('div', {class: 'dr-form'},
    el('div', {class: 'sf-grid2'}, sfField(t('drl.f.type'), type), sfField(t('drl.f.date'), date),
      sfField(t('drl.f.time'), time), sfField(t('drl.f.min'), min),
      sfField(t('drl.f.place'), place), sfField(t('drl.f.lead'), lead, leads)),
    sfField(t('drl.f.scen'), scen), el('div', {class: 'row'}, aiBtn(scen, 'scenario')), chips,
    el('div', {class: 'sf-head'}, el('b', {text: t('drl.f.part')}), counter,
      el('button', {type: 'button', class: 'btn sm link', text: t('drl.all'), onclick: () => {
        touched = true;
        setAll(true);
      }}),
      el('button', {type: 'button', class: 'btn sm link', text: t('drl.none'), onclick: () => {
        touched = true;
        setAll(false);
      }})),
    people,
    sfField(t('drl.f.equip'), equip),
    sfField(t('drl.f.lessons'), lessons), el('div', {class: 'row'}, aiBtn(lessons, 'lessons')),
    sfField(t('drl.f.actions'), actions), el('div', {class: 'row'}, aiBtn(actions, 'actions')),
    el('p', {class: 'sf-small', text: t('drl.aiHint')}),
    el('label', {class: 'row'}, mark, el('span', {text: t('drl.f.mark')})));
  bindInputs(body);
  setFval(date, r.date);

  const save = async () => {
    if (blockInvalid(body)) return false;
    const per = perPerson(type.value);
    const att = [], abs = {};
    for (const b of boxes) {
      if (b.cb.checked) att.push(b.m.id);
      else if (per || b.why.value.trim()) abs[b.m.id] = b.why.value.trim();
    }
    const n = parseInt(min.value, 10);
    const out = {id: r.id || '', type: type.value, date: fval(date) || v.today, time: fval(time),
      min: Number.isFinite(n) ? n : 0, place: place.value.trim(), lead: lead.value.trim(),
      scenario: scen.value.trim(), equipment: equip.value.trim(), lessons: lessons.value.trim(),
      actions: actions.value.trim(), att, abs, markRest: mark.checked};
    if (isNew) out.tz = shipTz();
    else if (r.tz !== undefined) out.tz = r.tz;
    let res;
    try {
      res = await api(drPaged('/api/drills/rec', (DR.v.recs || []).length), {body: {rec: out}});
    } catch (e) {
      toastErr(e);
      return false;
    }
    drTake(res);
    const saved = res.saved;
    toast(Number(res.marked) > 0 ? t('drl.savedM', res.marked) : t('drl.saved'),
      saved ? {action: {label: t('drl.report'), fn: () => drReport(saved)}} : {});
    return true;
  };
  const buttons = [];
  if (!isNew) {
    buttons.push({label: t('sf.delete'), danger: true, fn: async () => {
      if (!(await confirmBox(t('drl.delT'), t('drl.delQ', fmtDate(r.date, 0)), t('sf.delete'), true))) return false;
      try {
        drTake(await api(drPaged('/api/drills/rec', (DR.v.recs || []).length), {body: {delete: r.id}}));
      } catch (e) {
        toastErr(e);
        return false;
      }
      return true;
    }});
  }
  buttons.push({label: t('c.cancel')}, {label: t('c.save'), primary: true, fn: save});
  const k = drKind(r.type);
  modal({title: isNew ? t('drl.add') : (k ? drillKindName(k) : r.type) + ' — ' + fmtDate(r.date, 0),
    body, wide: true, buttons});
}

// ---- report ----

async function drReport(id) {
  let rep;
  try {
    rep = await api('/api/drills/report?id=' + encodeURIComponent(id));
  } catch (e) {
    toastErr(e);
    return;
  }
  modal({title: t('drl.repT'), wide: true,
    body: el('div', {}, el('div', {class: 'sf-small', text: rep.subject || ''}),
      el('pre', {class: 'sf-pre', id: 'drRepText', text: rep.text || ''})),
    buttons: [
      {label: t('drl.copy'), keep: true, fn: async () => {
        if (await copyText(rep.text || '')) toast(t('drl.copied'));
      }},
      {label: 'PDF', keep: true, fn: () => {
        openTab('/api/drills/report?format=pdf&id=' + encodeURIComponent(id));
      }},
      {label: t('drl.send'), primary: true, fn: async () => {
        try {
          await api('/api/drills/attach', {body: {id}});
        } catch (e) {
          toastErr(e);
          return false;
        }
        go('#/attach');
        return true;
      }},
    ]});
}

// ---- kinds ----

function drTypesDialog() {
  const rows = el('tbody', {});
  const addRow = (k) => {
    const name = sfInput(k.name);
    const months = sfInput(k.months, {'data-kind': 'number', inputmode: 'numeric', class: 'inp sf-num'});
    const ref = sfInput(k.ref);
    const per = el('input', {type: 'checkbox'});
    per.checked = !!k.perPerson;
    const on = el('input', {type: 'checkbox'});
    on.checked = k.on !== false;
    const tr = el('tr', {dataset: {key: k.key || ''}},
      el('td', {}, name, L === 'ru' && k.builtin && SF_DRILLS.indexOf(k.key) >= 0
        ? el('div', {class: 'sf-small', text: t('dk.' + k.key)}) : null),
      el('td', {}, months), el('td', {}, ref), el('td', {}, per), el('td', {}, on),
      el('td', {}, k.builtin ? null : el('button', {type: 'button', class: 'btn sm ghost', text: '×',
        'aria-label': t('sf.delete'), onclick: () => tr.remove()})));
    tr.read = () => {
      const n = parseInt(months.value, 10);
      return Object.assign({}, k, {name: name.value.trim(), ref: ref.value.trim(),
        months: Number.isFinite(n) ? n : 1, perPerson: per.checked, on: on.checked});
    };
    rows.appendChild(tr);
  };
  for (const k of DR.v.types || []) addRow(k);
  const body = el('div', {},
    el('p', {class: 'muted', text: t('drl.typesT')}),
    el('table', {class: 'sf-tbl'},
      el('thead', {}, el('tr', {}, ...['drl.k.name', 'drl.k.months', 'drl.k.ref', 'drl.k.each', 'drl.k.on']
        .map((x) => el('th', {text: t(x)})), el('th', {}))), rows),
    el('button', {type: 'button', class: 'btn sm', text: t('drl.k.add'), onclick: () => addRow({key: '', name: '',
      months: 3, ref: 'Company SMS', perPerson: false, on: true})}));
  const send = async (payload) => {
    try {
      drTake(await api(drPaged('/api/drills/types', (DR.v.recs || []).length), {body: payload}));
    } catch (e) {
      toastErr(e);
      return false;
    }
    return true;
  };
  modal({title: t('drl.typesH'), wide: true, body, buttons: [
    {label: t('drl.k.reset'), fn: () => send({reset: true})},
    {label: t('c.cancel')},
    {label: t('c.save'), primary: true, fn: async () => {
      const ok = await send({types: Array.from(rows.children).map((tr) => tr.read())});
      if (ok) toast(t('drl.k.saved'));
      return ok;
    }},
  ]});
}

VIEWS.drills = {
  title: () => t('drl.t'),
  sub: () => t('drl.sub'),
  async render(root, r, stale) {
    put(root, el('div', {class: 'spinner', role: 'progressbar'}));
    let v;
    try {
      v = await api(drPaged('/api/drills', 0));
    } catch (e) {
      if (!stale()) put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
      return;
    }
    if (stale()) return;
    DR.v = v;
    drDraw(root);
    const want = r.q.get('rec');
    if (want !== null) drRecDialog(null, want);
  },
  relang() {
    const root = $('v-drills');
    if (root && DR.v) drDraw(root);
  },
};

addI18n({
  'drl.t': ['Учения', 'Drills'],
  'drl.sub': ['SOLAS III/19, V/26, ОСПС — план, участие, отчёты', 'SOLAS III/19, V/26, ISPS — plan, attendance, reports'],
  'drl.plan': ['План учений', 'Drill plan'],
  'drl.types': ['Виды и периодичность…', 'Types and frequency…'],
  'drl.add': ['Записать учение', 'Record a drill'],
  'drl.c.drill': ['Учение', 'Drill'],
  'drl.c.freq': ['Периодичность', 'Frequency'],
  'drl.c.last': ['Последнее', 'Last'],
  'drl.c.next': ['Следующее', 'Next'],
  'drl.c.att': ['Участие в последнем', 'Last drill attendance'],
  'drl.c.date': ['Дата', 'Date'],
  'drl.c.dur': ['Длит.', 'Dur.'],
  'drl.c.part': ['Участники', 'Participants'],
  'drl.every1': ['каждый месяц', 'every month'],
  'drl.everyN': ['раз в {0} мес.', 'every {0} months'],
  'drl.eachOne': ['каждый член экипажа', 'every crew member'],
  'drl.off': ['выкл.', 'off'],
  'drl.never': ['ещё не было', 'none yet'],
  'drl.partN': ['участников: {0}', 'participants: {0}'],
  'drl.missed': ['пропустили: {0}', 'missed: {0}'],
  'drl.r25': ['Более 25% экипажа ({0} из {1}) не участвовали в шлюпочной и пожарной тревогах в последний месяц. ' +
    'Проведите учения в течение 24 ч после выхода из порта (SOLAS III/19.3.2).',
  'More than 25% of the crew ({0} of {1}) have not taken part in abandon ship and fire drills in the last month. ' +
    'Hold the drills within 24 h of leaving port (SOLAS III/19.3.2).'],
  'drl.r25ok': ['За последний месяц {0} из {1} ({2}%) пропустили шлюпочную или пожарную тревогу — порог SOLAS ' +
    'III/19.3.2: более 25%.',
  'In the last month {0} of {1} ({2}%) missed abandon ship or fire drills — the SOLAS III/19.3.2 threshold is ' +
    'more than 25%.'],
  'drl.who': ['Кто участвовал и когда', 'Who took part and when'],
  'drl.whoT': ['Последнее участие каждого. Красным — дольше положенного или ни разу.',
    'Each person’s last attendance. Red — longer than required or never.'],
  'drl.recs': ['Записи: {0}', 'Records: {0}'],
  'drl.more': ['Показать ещё {0} (осталось {1})', 'Show {0} more ({1} left)'],
  'drl.noRecs': ['Записей пока нет — внесите последние учения, и план рассчитается сам.',
    'No records yet — enter the latest drills and the plan is calculated automatically.'],
  'drl.min': ['мин', 'min'],
  'drl.absent': ['отсутствовали: {0}', 'absent: {0}'],
  'drl.report': ['Отчёт', 'Report'],
  'drl.noCrew': ['Сначала заполните судовую роль', 'Fill in the crew list first'],
  'drl.f.type': ['Вид учения', 'Drill type'],
  'drl.f.date': ['Дата', 'Date'],
  'drl.f.time': ['Начало (судовое время)', 'Start (ship time)'],
  'drl.f.min': ['Длительность, мин', 'Duration, min'],
  'drl.f.place': ['Место (по-английски)', 'Location (in English)'],
  'drl.f.lead': ['Руководил', 'Conducted by'],
  'drl.f.scen': ['Сценарий (по-английски)', 'Scenario (in English)'],
  'drl.ready': ['Готовые сценарии', 'Ready scenarios'],
  'drl.f.part': ['Участники', 'Participants'],
  'drl.all': ['Все', 'All'],
  'drl.none': ['Никто', 'None'],
  'drl.why': ['причина отсутствия', 'reason for absence'],
  'drl.f.equip': ['Использованное снаряжение', 'Equipment used'],
  'drl.f.lessons': ['Замечания и выводы', 'Observations / lessons learned'],
  'drl.f.actions': ['Корректирующие действия', 'Corrective actions'],
  'drl.aiHint': ['Пишите на любом языке — ИИ переведёт на английский для отчёта. Без ИИ пишите по-английски.',
    'Write in any language — AI turns it into English for the report. Without AI, write in English.'],
  'drl.f.mark': ['Отметить учение в часах отдыха участников (только где они отдыхали)',
    'Mark the drill in the participants’ hours of rest (only where they were resting)'],
  'drl.toEn': ['На английский', 'To English'],
  'drl.saved': ['Учение записано', 'Drill recorded'],
  'drl.savedM': ['Учение записано · отмечено в часах отдыха: {0}', 'Drill recorded · marked in hours of rest: {0}'],
  'drl.delT': ['Удалить запись', 'Delete the record'],
  'drl.delQ': ['Удалить запись об учении от {0}?', 'Delete the drill record of {0}?'],
  'drl.repT': ['Отчёт об учении', 'Drill report'],
  'drl.copy': ['Копировать текст', 'Copy text'],
  'drl.copied': ['Скопировано', 'Copied'],
  'drl.send': ['Отправить в офис', 'Send to the office'],
  'drl.typesH': ['Виды учений и периодичность', 'Drill types and frequency'],
  'drl.typesT': ['Интервалы по SOLAS и ОСПС; флаг и СУБ компании могут требовать чаще. Можно добавить свои виды учений.',
    'Intervals per SOLAS and ISPS; the flag and company SMS may require more often. Custom drill types can be added.'],
  'drl.k.name': ['Название (по-английски)', 'Name (English)'],
  'drl.k.months': ['Раз в, мес.', 'Every, months'],
  'drl.k.ref': ['Ссылка', 'Reference'],
  'drl.k.each': ['Каждый', 'Each person'],
  'drl.k.on': ['Вкл.', 'On'],
  'drl.k.add': ['Добавить вид', 'Add type'],
  'drl.k.reset': ['Вернуть по умолчанию', 'Restore defaults'],
  'drl.k.saved': ['Сохранено', 'Saved'],
});
