// The hours-of-rest screen (`VIEWS.rest`): one seafarer's month kept as a draft that the server
// checks before anything is saved; the frame above the tabs (person, month, rule, save), the rules
// dialog and the screen's keys. The tabs: v-rest-grid.js and v-rest-month.js (the month),
// v-rest-today.js (the crew of one day), v-rest-templates.js and v-rest-docs.js.
'use strict';

// ---- screen state ----

var RS = null;
let RS_KEEP = null;  // the tool and focused cell, kept across redraws of the screen

function rsFresh() {
  return {m: null, crew: '', month: '', draft: {}, undo: [], redo: [], acc: new Set(), rej: new Set(), tool: 'w',
    focus: {k: 0, i: 16}, anchor: null, drag: null, chk: null, chkSeq: 0, chkPend: false, chkFix: false,
    chkT: null, dragT: 0, rows: [], cache: [], v: null, date: '', impFile: null, impMap: null, seq: 0};
}

function rsOn() {
  return RS && RS.m && !RS.m.empty && $('v-rest');
}

function rsStored(date) {
  return (RS.m.days && RS.m.days[date]) || null;
}

function rsDay(date) {
  return Object.hasOwn(RS.draft, date) ? RS.draft[date] : rsStored(date);
}

function rsLay(date) {
  return rsLayout((RS.m.clock || {})[date]);
}

function rsDirty() {
  return !!RS && (Object.keys(RS.draft).length > 0 || RS.rej.size > 0);
}

function rsSnap() {
  return {draft: JSON.stringify(RS.draft), acc: [...RS.acc], rej: [...RS.rej]};
}

function rsRestore(s) {
  RS.draft = JSON.parse(s.draft);
  RS.acc = new Set(s.acc);
  RS.rej = new Set(s.rej);
}

function rsSame(a, b) {
  return a.draft === b.draft && a.acc.join() === b.acc.join() && a.rej.join() === b.rej.join();
}

// Ends a user action begun with `snap`: an undo step and the change processing when it changed.
function rsCommit(snap, fix) {
  if (rsSame(snap, rsSnap())) return false;
  rsPushUndo(RS.undo, snap);
  RS.redo = [];
  rsChanged(fix);
  return true;
}

function rsChanged(fix) {
  rsPaintAll();
  rsFrameState();
  rsSuggDraw();
  rsSchedule(fix !== false);
}

function rsUndo(dir) {
  const from = dir < 0 ? RS.undo : RS.redo, to = dir < 0 ? RS.redo : RS.undo;
  if (!from.length) return;
  to.push(rsSnap());
  rsRestore(from.pop());
  rsAnnounce(t(dir < 0 ? 'hr.undo' : 'hr.redo'));
  rsChanged(true);
}

// Sets one date's cells, keeping its x and note.
function rsSetCells(date, cells) {
  const cur = rsDay(date);
  rsDraftSet(RS.draft, rsStored(date), date, {c: cells, x: cur ? cur.x : '', n: cur ? cur.n : ''});
}

function rsDraftOut() {
  const out = {};
  for (const [d, v] of Object.entries(RS.draft)) out[d] = v ? {c: v.c, x: v.x || '', n: v.n || ''} : null;
  return out;
}

// ---- checking ----

function rsSchedule(fix) {
  RS.chkFix = RS.chkFix || !!fix;
  RS.chkPend = true;
  clearTimeout(RS.chkT);
  RS.chkT = setTimeout(rsCheck, RS.chkFix ? 120 : 220);
}

async function rsCheck() {
  const st = RS;
  if (!rsOn()) return;
  const seq = ++st.chkSeq, fix = st.chkFix;
  st.chkFix = false;
  let r;
  try {
    r = await api('/api/rest/check', {body: {crew: st.crew, month: st.month, days: rsDraftOut(), fix}});
  } catch (e) {
    if (st !== RS || seq !== st.chkSeq) return;
    st.chkPend = false;
    toastErr(e);
    rsPaintAll();
    return;
  }
  if (st !== RS || seq !== st.chkSeq || !rsOn()) return;
  if (!fix && st.chk && st.chk.fixes) r.fixes = st.chk.fixes;
  st.chk = r;
  st.chkPend = false;
  rsPaintAll();
  rsIssuesDraw();
  rsSummaryDraw();
  if (!fix) rsSchedule(true);
}

// ---- frame ----

function rsPersonLabel(p) {
  return sfFamily(p) + ' — ' + (p.rank || '—') + (p.inCrew === false ? ' (' + t('hr.notInCrew') + ')' : '');
}

function rsFrameHTML() {
  const m = RS.m, p = m.person || {}, r = m.rules || {};
  const people = (m.people || []).map((x) => `<option value="${esc(x.id)}"${x.id === RS.crew ? ' selected' : ''}>` +
    `${esc(rsPersonLabel(x))}</option>`).join('');
  const rule = rsRuleChoice(r);
  const rules = ['stcw', 'exc', 'mlc', 'custom'].map((k) => `<option value="${k}"${k === rule ? ' selected' : ''}>` +
    `${esc(t('hr.r.' + k))}</option>`).join('');
  const tpls = `<option value="-"${p.tplOwn ? '' : ' selected'}>${esc(t('hr.byRank', rsTplName((m.templates || [])
    .find((x) => x.id === p.tplRank))))}</option>` + (m.templates || []).map((x) => `<option value="${esc(x.id)}"` +
    `${x.id === p.tplOwn ? ' selected' : ''}>${esc(rsTplName(x))}</option>`).join('');
  return `<div class="rs-bar"><label class="rs-pl"><span class="sr-only">${esc(t('hr.person'))}</span>` +
    `<select id="rsPerson" class="inp" aria-label="${esc(t('hr.person'))}">${people}</select></label>` +
    `<button type="button" class="btn sm" id="rsPrev" title="${esc(t('hr.prevM'))}" aria-label="${esc(t('hr.prevM'))}">‹</button>` +
    `<b class="rs-mon" id="rsMon">${esc(rsMonthName(RS.month))}</b>` +
    `<button type="button" class="btn sm" id="rsNext" title="${esc(t('hr.nextM'))}" aria-label="${esc(t('hr.nextM'))}">›</button>` +
    `<span class="tag warn" id="rsDirty" hidden></span><span class="rs-sp"></span>` +
    `<button type="button" class="btn sm" id="rsUndo" title="${esc(t('hr.undo'))}" aria-label="${esc(t('hr.undo'))}">↶</button>` +
    `<button type="button" class="btn sm" id="rsRedo" title="${esc(t('hr.redo'))}" aria-label="${esc(t('hr.redo'))}">↷</button>` +
    `<button type="button" class="btn primary" id="btnRestSave">${esc(t('hr.save'))}</button></div>` +
    `<div class="rs-bar2"><label class="rs-f">${esc(t('hr.rule'))} <select id="rsRule" class="inp">${rules}</select></label>` +
    `<button type="button" class="btn sm ghost" id="rsRulesBtn" title="${esc(t('hr.rulesT'))}" aria-label="${esc(t('hr.rulesT'))}">⚙</button>` +
    `<span class="rs-f">${esc(t('hr.rank'))}: <b>${esc(p.rank || '—')}</b></span>` +
    `<span class="rs-f rs-date">${fieldHTML({id: 'rsOn', kind: 'date', label: t('hr.on'), value: p.on || '', ph: '—'})}</span>` +
    `<span class="rs-f rs-date">${fieldHTML({id: 'rsOff', kind: 'date', label: t('hr.off'), value: p.off || '', ph: '—'})}</span>` +
    `<label class="rs-f" title="${esc(t('hr.watchT'))}"><input type="checkbox" id="rsWatch"${p.watch ? ' checked' : ''}> ` +
    `${esc(t('hr.watch'))}</label>` +
    `<label class="rs-f">${esc(t('hr.tplSel'))} <select id="rsTplSel" class="inp">${tpls}</select></label>` +
    (r.basis ? `<span class="rs-f muted" title="${esc(m.ruleName + ' · ' + r.basis)}">${esc(r.basis)}</span>` : '') + '</div>';
}

function rsFrameState() {
  if (!rsOn()) return;
  const n = Object.keys(RS.draft).length;
  const badge = $('rsDirty');
  if (badge) {
    badge.hidden = !rsDirty();
    badge.textContent = n ? t('hr.unsavedP', n) : t('hr.unsaved');
  }
  const set = (id, off) => {
    const b = $(id);
    if (b && !b.dataset.busy) b.disabled = off;
  };
  set('btnRestSave', !rsDirty());
  set('rsUndo', !RS.undo.length);
  set('rsRedo', !RS.redo.length);
  for (const id of ['rsDocDirty', 'rsTodayDirty']) {
    const w = $(id);
    if (w) w.hidden = !Object.keys(RS.draft).length;
  }
}

function rsFrameBind() {
  const sel = $('rsPerson');
  sel.addEventListener('change', async () => {
    if (!(await rsSwitch(sel.value, RS.month))) sel.value = RS.crew;
  });
  onClick('rsPrev', () => rsSwitch(RS.crew, rsAddMonth(RS.month, -1)));
  onClick('rsNext', () => rsSwitch(RS.crew, rsAddMonth(RS.month, 1)));
  onClick('rsUndo', () => rsUndo(-1));
  onClick('rsRedo', () => rsUndo(1));
  onClick('btnRestSave', (ev) => once(ev.currentTarget, () => rsSave()));
  const rule = $('rsRule');
  rule.addEventListener('change', () => {
    const v = rule.value;
    if (v === 'custom') {
      rule.value = rsRuleChoice(RS.m.rules);
      return rsRulesDialog();
    }
    rsSettingsSave({rules: rsRulesFor(v, RS.m.rules, RS.m.presets)});
  });
  onClick('rsRulesBtn', () => rsRulesDialog());
  const root = $('v-rest');
  bindInputs(root.querySelector('.rs-bar2'));
  const dateF = (id, key) => {
    const f = $(id);
    if (!f) return;
    f.addEventListener('change', () => {
      const v = fval(f);
      // A date that cannot be read stays in the field, marked, and clears nothing.
      if (!v && f.value.trim()) return;
      if (v === (RS.m.person[key] || '')) return;
      rsPersonSave({[key]: v});
    });
  };
  dateF('rsOn', 'on');
  dateF('rsOff', 'off');
  $('rsWatch').addEventListener('change', (ev) => rsPersonSave({watch: ev.target.checked}));
  $('rsTplSel').addEventListener('change', (ev) => rsPersonSave({tpl: ev.target.value}));
}

function rsAddMonth(month, n) {
  let y = Number(month.slice(0, 4)), mo = Number(month.slice(5, 7)) - 1 + n;
  y += Math.floor(mo / 12);
  mo = ((mo % 12) + 12) % 12;
  return y + '-' + pad2(mo + 1);
}

// Stores a person setting and takes the person and proposals back.
async function rsPersonSave(field) {
  const st = RS;
  try {
    await api('/api/rest/person', {body: Object.assign({crew: st.crew, month: st.month}, field)});
    const m = await api('/api/rest/month?' + new URLSearchParams({crew: st.crew, month: st.month}));
    if (st !== RS) return;
    RS.m.person = m.person;
    RS.m.proposals = m.proposals;
    toast(t('hr.saved'));
    rsDrawAll();
    if (rsDirty()) rsSchedule(true);
  } catch (e) {
    toastErr(e);
  }
}

// The settings save: store the part, take the month's settings back, redraw on the same tab.
async function rsSettingsSave(part) {
  const st = RS;
  try {
    await api('/api/rest/settings', {body: Object.assign({month: st.month}, part)});
    const m = await api('/api/rest/month?' + new URLSearchParams({crew: st.crew, month: st.month}));
    if (st !== RS) return false;
    for (const k of ['rules', 'ruleName', 'templates', 'presets', 'person', 'proposals']) RS.m[k] = m[k];
    if (!rsDirty()) {
      RS.m.check = m.check;
      RS.chk = null;
    }
    rsDrawAll();
    if (rsDirty()) rsSchedule(true);
    rsLoadView(RS.date || RS.m.today);
    toast(t('hr.saved'));
    return true;
  } catch (e) {
    toastErr(e);
    return false;
  }
}

// Asks what to do with a draft before leaving the month: true to go on.
async function rsAskSave() {
  if (!rsDirty()) return true;
  const v = await new Promise((resolve) => modal({title: t('hr.askT'), body: t('hr.askQ'), onClose: (x) => resolve(x),
    buttons: [{label: t('c.cancel'), value: 'cancel'}, {label: t('hr.discard'), value: 'drop'},
      {label: t('hr.save'), primary: true, value: 'save'}]}));
  if (v === 'drop') return true;
  if (v === 'save') return rsSave();
  return false;
}

// Another person or month: true when it was shown.
async function rsSwitch(crew, month, focusDate) {
  if (!(await rsAskSave())) return false;
  const st = RS;
  let m;
  try {
    m = await api('/api/rest/month?' + new URLSearchParams({crew, month}));
  } catch (e) {
    toastErr(e);
    return false;
  }
  if (st !== RS || !$('v-rest')) return false;
  const old = RS.m ? RS.m.dates[RS.focus.k] : '';
  rsTake(m);
  const dates = m.dates || [];
  let k = dates.indexOf(focusDate || '');
  if (k < 0 && old && old.slice(0, 7) === m.month) k = dates.indexOf(old);
  if (k < 0) k = dates.indexOf(m.today);
  if (k < 0 && old) k = dates.findIndex((d) => d.slice(8) === old.slice(8));
  RS.focus = {k: Math.max(0, k), i: RS.focus.i};
  history.replaceState(null, '', '#/rest?' + new URLSearchParams({crew: RS.crew, month: RS.month}));
  ROUTE = parseHash(curHash());
  rsDrawAll();
  if (!RS.v || RS.v.month !== RS.month) rsLoadView(RS.month === (m.today || '').slice(0, 7) ? m.today : dates[0]);
  return true;
}

// Takes a month view as the screen's, dropping the draft.
function rsTake(m) {
  RS.m = m;
  RS.crew = m.crew || '';
  RS.month = m.month || RS.month;
  RS.draft = {};
  RS.undo = [];
  RS.redo = [];
  RS.acc = new Set();
  RS.rej = new Set();
  RS.chk = null;
  RS.chkPend = false;
  RS.chkSeq++;
  clearTimeout(RS.chkT);
  RS.anchor = null;
}

async function rsSave() {
  if (!rsDirty()) return true;
  const st = RS;
  let m;
  try {
    m = await api('/api/rest/save', {body: {crew: st.crew, month: st.month, days: rsDraftOut(), reject: [...st.rej]}});
  } catch (e) {
    toastErr(e);
    return false;
  }
  if (st !== RS) return true;
  const focus = RS.focus;
  rsTake(m);
  RS.focus = {k: Math.min(focus.k, m.dates.length - 1), i: focus.i};
  rsDrawAll();
  toast(t('hr.saved'));
  rsLoadView(RS.date || m.today);
  refreshStatus(false).catch(() => {});
  return true;
}

// ---- drawing ----

function rsDrawAll() {
  const root = $('v-rest');
  if (!root || !RS.m) return;
  const frame = root.querySelector('.rs-frame');
  frame.innerHTML = rsFrameHTML();
  rsFrameBind();
  rsMonthDraw();
  rsTodayDraw();
  rsTplDraw();
  rsDocsDraw();
  rsFrameState();
  if (typeof tabsApply === 'function') tabsApply(ROUTE);
}

// ---- rules dialog ----

const RS_NUMS = [['min24', 0.5], ['min7', 0.5], ['maxPeriods', 1], ['minLong', 0.5], ['minOther', 0.5], ['maxGap', 0.5]];
const RS_EXC = [['min7norm', 0.5], ['excDays7', 1], ['excWeeks', 1]];
const RS_RULE_REFS = [['MLC 2006 Standard A2.3.5(b)', 'hr.ref.1'], ['MLC A2.3.6 · STCW A-VIII/1.3', 'hr.ref.2'],
  ['STCW A-VIII/1.2', 'hr.ref.3'], ['STCW A-VIII/1.4 · MLC A2.3.7', 'hr.ref.4'], ['STCW A-VIII/1.6 · MLC A2.3.8', 'hr.ref.5'],
  ['STCW A-VIII/1.8 · MLC A2.3.14', 'hr.ref.6'], ['STCW A-VIII/1.9', 'hr.ref.7'], ['MLC A2.3.12 · STCW A-VIII/1.7', 'hr.ref.8'],
  ['MLC A2.3.13', 'hr.ref.9']];

// Whether the exception block shows for a preset and the typed values.
function rsExcShown(preset, v) {
  return preset === 'exc' || v.maxPeriods > 2 || v.min7 < v.min7norm;
}

// The rules of the dialog's fields over the current rules.
function rsRulesRead(cur, preset, fields) {
  const out = Object.assign({}, cur, {preset});
  for (const [k] of RS_NUMS.concat(RS_EXC)) {
    if (!Object.hasOwn(fields, k)) continue;
    let v = rsNum(fields[k]);
    if (k === 'minOther' && String(fields[k]).trim() === '') v = 0;
    if (Number.isNaN(v)) continue;
    if (k === 'maxPeriods' || k === 'excDays7' || k === 'excWeeks') v = Math.round(v);
    out[k] = v;
  }
  for (const k of ['excuseDrills', 'excuseEmerg', 'shadeWork']) if (Object.hasOwn(fields, k)) out[k] = !!fields[k];
  if (Object.hasOwn(fields, 'set')) out.set = fields.set;
  if (Object.hasOwn(fields, 'basis')) out.basis = String(fields.basis || '').trim();
  return out;
}

function rsRulesDialog() {
  const cur = RS.m.rules || {};
  let preset = cur.preset === 'exc' || cur.preset === 'custom' ? cur.preset : 'std';
  const body = el('div', {class: 'rs-dlg'});
  const num = (k, step, v) => `<label class="fld"><span class="fld-l">${esc(t('hr.f.' + k))}</span><span class="fld-in">` +
    `<input type="text" class="inp" data-n="${k}" inputmode="decimal" step="${step}" value="${esc(nf(v, step < 1 ? 1 : 0, false))}">` +
    `${step < 1 ? `<span class="unit">${esc(t('hr.h'))}</span>` : ''}</span></label>`;
  body.innerHTML = `<div class="rs-f">${esc(t('hr.preset'))}: ` + ['std', 'exc', 'custom'].map((p) =>
    `<button type="button" class="btn sm" data-p="${p}">${esc(t('hr.p' + p[0].toUpperCase() + p.slice(1)))}</button>`).join(' ') +
    '</div><div class="sf-grid2" id="rsRNums">' + RS_NUMS.map(([k, s]) => num(k, s, cur[k])).join('') + '</div>' +
    '<div class="sf-grid2" id="rsRExc">' + RS_EXC.map(([k, s]) => num(k, s, cur[k])).join('') +
    `<p class="muted sm">${esc(t('hr.excNote'))}</p></div>` +
    `<label class="rs-f"><input type="checkbox" data-b="excuseDrills"${cur.excuseDrills ? ' checked' : ''}> ` +
    `${esc(t('hr.f.excuseDrills'))} <span class="muted sm">STCW A-VIII/1.4 · MLC A2.3.7</span></label>` +
    `<label class="rs-f"><input type="checkbox" data-b="excuseEmerg"${cur.excuseEmerg ? ' checked' : ''}> ` +
    `${esc(t('hr.f.excuseEmerg'))} <span class="muted sm">STCW A-VIII/1.8 · MLC A2.3.14</span></label>` +
    `<div class="rs-f">${esc(t('hr.f.shade'))} <label><input type="radio" name="rsShade" value="0"${cur.shadeWork ? '' : ' checked'}> ` +
    `${esc(t('hr.f.shadeRest'))}</label> <label><input type="radio" name="rsShade" value="1"${cur.shadeWork ? ' checked' : ''}> ` +
    `${esc(t('hr.f.shadeWork'))}</label></div>` +
    `<div class="rs-f">${esc(t('hr.f.set'))} <label><input type="radio" name="rsSet" value="stcw"${cur.set === 'mlc' ? '' : ' checked'}> ` +
    `IMO STCW 2010</label> <label><input type="radio" name="rsSet" value="mlc"${cur.set === 'mlc' ? ' checked' : ''}> ILO MLC 2006</label></div>` +
    fieldHTML({id: 'rsRBasis', label: t('hr.f.basis'), value: cur.basis || ''}) +
    `<h4>${esc(t('hr.refsH'))}</h4><dl class="rs-refs">` + RS_RULE_REFS.map(([r, k]) => `<dt>${esc(r)}</dt><dd>${esc(t(k))}</dd>`)
    .join('') + '</dl>';
  const fields = () => {
    const f = {};
    body.querySelectorAll('[data-n]').forEach((n) => (f[n.dataset.n] = n.value));
    return f;
  };
  const sync = () => {
    body.querySelectorAll('[data-p]').forEach((b) => b.classList.toggle('on', b.dataset.p === preset));
    const v = rsRulesRead(cur, preset, fields());
    body.querySelector('#rsRExc').hidden = !rsExcShown(preset, v);
  };
  body.querySelectorAll('[data-p]').forEach((b) => b.addEventListener('click', () => {
    preset = b.dataset.p;
    if (preset !== 'custom') {
      const p = (RS.m.presets || {})[preset] || {};
      body.querySelectorAll('[data-n]').forEach((n) => {
        const step = RS_NUMS.concat(RS_EXC).find(([k]) => k === n.dataset.n)[1];
        if (p[n.dataset.n] !== undefined) n.value = nf(p[n.dataset.n], step < 1 ? 1 : 0, false);
      });
    }
    sync();
  }));
  body.querySelectorAll('[data-n]').forEach((n) => n.addEventListener('input', () => {
    preset = 'custom';
    sync();
  }));
  sync();
  modal({title: t('hr.rulesT'), body, wide: true, buttons: [{label: t('c.cancel')}, {label: t('hr.save'), primary: true,
    fn: async () => {
      const f = fields();
      body.querySelectorAll('[data-b]').forEach((n) => (f[n.dataset.b] = n.checked));
      f.shadeWork = body.querySelector('input[name="rsShade"]:checked').value === '1';
      f.set = body.querySelector('input[name="rsSet"]:checked').value;
      f.basis = body.querySelector('#rsRBasis').value;
      return rsSettingsSave({rules: rsRulesRead(cur, preset, f)});
    }}]});
}

// ---- opening ----

function rsEmptyDraw(root) {
  const m = RS.m;
  const rule = rsRuleChoice(m.rules);
  const rules = ['stcw', 'exc', 'mlc'].map((k) => `<option value="${k}"${k === rule ? ' selected' : ''}>${esc(t('hr.r.' + k))}</option>`).join('');
  root.innerHTML = `<section class="card"><div class="sf-head"><h3>${esc(rsMonthName(m.month || RS.month))}</h3>` +
    `<label class="rs-f">${esc(t('hr.rule'))} <select id="rsRule" class="inp">${rules}</select></label></div>` +
    `<p>${esc(t('hr.noCrew'))}</p><a class="btn primary" href="#/crew">${esc(t('hr.toCrew'))}</a></section>` +
    `<section class="card"><h3>${esc(t('hr.tpls'))}</h3>` + (m.templates || []).map((x) => `<div class="rs-who"><b>` +
    `${esc(rsTplName(x))}</b> <span class="mono">${esc(x.work)}</span> ${rsStripHTML(rsParseWork(x.work).c || null)}</div>`).join('') +
    '</section>';
  $('rsRule').addEventListener('change', async (ev) => {
    try {
      await api('/api/rest/settings', {body: {month: m.month, rules: rsRulesFor(ev.target.value, m.rules, m.presets)}});
      toast(t('hr.saved'));
    } catch (e) {
      toastErr(e);
    }
  });
}

// Ctrl+S anywhere on the screen; undo, redo and the digits only outside fields on the Month tab.
function rsScreenKey(ev) {
  if (!rsOn() || ROUTE.name !== 'rest' || MODALS.length || overlayOpen()) return;
  const code = ev.code || '';
  const ctrl = ev.ctrlKey || ev.metaKey;
  if (ctrl && (code === 'KeyS' || ev.key === 's' || ev.key === 'ы')) {
    if (!rsDirty()) return;  // the shell says there is nothing to save
    ev.preventDefault();
    ev.stopImmediatePropagation();  // registered before the shell's keys, which would look for a save button
    rsSave();
    return;
  }
  if (inField(ev.target) || TAB_CHOSEN.rest !== 'month') return;
  if (ctrl && !ev.shiftKey && (code === 'KeyZ' || ev.key === 'z' || ev.key === 'я')) {
    ev.preventDefault();
    return rsUndo(-1);
  }
  if (ctrl && (code === 'KeyY' || ev.key === 'y' || ev.key === 'н' || (ev.shiftKey && (code === 'KeyZ' || ev.key === 'Z')))) {
    ev.preventDefault();
    return rsUndo(1);
  }
  if (!ctrl && !ev.altKey && !ev.shiftKey && /^Digit[0-9]$|^Numpad[0-9]$/.test(code || 'x')) {
    const n = Number(code.slice(-1));
    ev.preventDefault();
    rsPickTool(n === 0 ? '0' : RS_TASKS[n - 1][0]);
  }
}

document.addEventListener('keydown', rsScreenKey);

VIEWS.rest = {
  title: () => t('hr.t'),
  sub: () => t('hr.sub'),
  isDirty: () => rsDirty(),
  leave() {
    if (RS) {
      RS_KEEP = {tool: RS.tool, focus: RS.focus, month: RS.month};
      RS.drag = null;
      clearTimeout(RS.chkT);
      RS.draft = {};
      RS.rej = new Set();
    }
    RS = null;
  },
  relang() {
    if (!RS || !RS.m || RS.m.empty) return rerender(false);
    rsDrawAll();
  },
  async render(root, r, stale) {
    const prev = RS || RS_KEEP;
    RS = rsFresh();
    if (prev) {
      RS.tool = prev.tool;
      RS.focus = prev.focus;
    }
    const d0 = r.q.get('date') || '';
    let crew = r.q.get('crew') || '';
    const month = r.q.get('month') || d0.slice(0, 7) || (prev && prev.month) || '';
    if (d0 && !r.q.get('tab') && !crew) TAB_CHOSEN.rest = 'today';
    const ask = (c) => api('/api/rest/month?' + new URLSearchParams(Object.assign(c ? {crew: c} : {}, month ? {month} : {})));
    let m;
    try {
      m = await ask(crew);
    } catch (e) {
      if (stale()) return;
      if (!crew) return put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
      crew = '';
      try {
        m = await ask('');
      } catch (e2) {
        if (!stale()) put(root, el('div', {class: 'card err', role: 'alert', text: errText(e2)}));
        return;
      }
    }
    if (stale()) return;
    RS.m = m;
    RS.month = m.month || month;
    if (m.empty) return rsEmptyDraw(root);
    rsTake(m);
    const dates = m.dates || [];
    RS.date = dates.indexOf(m.today) >= 0 ? m.today : dates[0];
    if (d0 && dates.indexOf(d0) >= 0) RS.date = d0;
    let k = dates.indexOf(d0);
    if (k < 0) k = dates.indexOf(m.today);
    RS.focus = {k: Math.max(0, k), i: RS.focus.i};
    root.innerHTML = '<div class="rs-frame" data-tab-after></div><div data-tab="month" id="rsMonth"></div>' +
      '<div data-tab="today" id="rsToday"></div><div data-tab="tpl" id="rsTpl"></div>' +
      '<div data-tab="docs" id="rsDocs" data-tip="docs"></div>';
    rsDrawAll();
    rsLoadView(RS.date);
  },
};

window.addEventListener('beforeunload', (ev) => {
  if (ROUTE.name === 'rest' && rsDirty()) {
    ev.preventDefault();
    ev.returnValue = '';
  }
});

const rsPlural = (n, one, many) => n + (n === 1 ? one : many);

addI18n({
  'hr.t': ['Часы отдыха', 'Hours of rest'],
  'hr.sub': ['MLC 2006 A2.3 · STCW A-VIII/1 — судовое время', 'MLC 2006 A2.3 · STCW A-VIII/1 — ship\'s time'],
  'hr.person': ['Член экипажа', 'Crew member'],
  'hr.noCrew': ['Судовой роли ещё нет — часы отдыха ведутся по членам экипажа.',
    'No crew list yet — hours of rest are kept per crew member.'],
  'hr.toCrew': ['Открыть судовую роль', 'Open the crew list'],
  'hr.prevM': ['Предыдущий месяц', 'Previous month'],
  'hr.nextM': ['Следующий месяц', 'Next month'],
  'hr.rank': ['Должность', 'Rank'],
  'hr.on': ['Прибыл', 'Sign-on'],
  'hr.off': ['Убыл', 'Sign-off'],
  'hr.watch': ['Вахтенный', 'Watchkeeper'],
  'hr.watchT': ['STCW A-VIII/1.2: вахтенные помощники и вахтенные матросы и мотористы',
    'STCW A-VIII/1.2: officers in charge of a watch and watch ratings'],
  'hr.rule': ['Правило судна', 'Vessel rule'],
  'hr.r.stcw': ['IMO STCW 2010', 'IMO STCW 2010'],
  'hr.r.exc': ['STCW 2010 — манильское исключение (A-VIII/1.9)', 'STCW 2010 — Manila exception (A-VIII/1.9)'],
  'hr.r.mlc': ['ILO MLC 2006', 'ILO MLC 2006'],
  'hr.r.custom': ['Свои (флаг, компания)…', 'Custom (flag, company)…'],
  'hr.save': ['Сохранить', 'Save'],
  'hr.saved': ['Сохранено', 'Saved'],
  'hr.unsaved': ['не сохранено', 'unsaved'],
  'hr.unsavedP': [(n) => 'не сохранено: ' + n + ' ' + ruPl(n, 'день', 'дня', 'дней'),
    (n) => 'unsaved: ' + rsPlural(n, ' day', ' days')],
  'hr.discard': ['Не сохранять', 'Don\'t save'],
  'hr.askT': ['Сохранить изменения?', 'Save the changes?'],
  'hr.askQ': ['В этом месяце есть несохранённые изменения.', 'This month has unsaved changes.'],
  'hr.undo': ['Отменить (Ctrl+Z)', 'Undo (Ctrl+Z)'],
  'hr.redo': ['Вернуть (Ctrl+Y)', 'Redo (Ctrl+Y)'],
  'hr.k.w': ['Ходовая вахта', 'Sea watch'],
  'hr.k.s': ['Работа в море', 'Sea work'],
  'hr.k.p': ['Стояночная вахта', 'Port watch'],
  'hr.k.n': ['Работа в порту', 'Port work'],
  'hr.k.b': ['Короткий перерыв', 'Short break'],
  'hr.k.t': ['Учёба / тренировка', 'Study / training'],
  'hr.k.2': ['Учение / тревога', 'Drill / muster'],
  'hr.k.3': ['Аварийные работы', 'Emergency work'],
  'hr.k.1': ['Работа (прочее)', 'Work (unspecified)'],
  'hr.k.0': ['Отдых', 'Rest'],
  'hr.clock': ['Перевод часов…', 'Clock change…'],
  'hr.workH': ['Работа', 'Work'],
  'hr.restH': ['Отдых', 'Rest'],
  'hr.r7': ['7 дней', '7 days'],
  'hr.st': ['Статус', 'Status'],
  'hr.s.ok': ['Правила соблюдены', 'Rules met'],
  'hr.s.nc': ['Нарушение', 'Non-conformity'],
  'hr.s.exc': ['Исключение (учение, аварийные работы) — компенсирующий отдых',
    'Exception (drill, emergency) — compensatory rest'],
  'hr.s.plan': ['Запланировано (будущий день)', 'Planned (future day)'],
  'hr.s.fnc': ['Будущее нарушение (по плану)', 'Future non-conformity (planned)'],
  'hr.s.miss': ['Нет записи', 'No record'],
  'hr.s.pend': ['Проверка…', 'Checking…'],
  'hr.clockD': ['Перевод часов: {0}', 'Clock change: {0}'],
  'hr.tplSel': ['Шаблон', 'Template'],
  'hr.byRank': ['по должности: {0}', 'by rank: {0}'],
  'hr.onlyEmpty': ['Только пустые дни', 'Only empty days'],
  'hr.overwrite': ['Заменить все дни месяца', 'Replace all days of the month'],
  'hr.workPer': ['Работа (периоды с кодами)', 'Work (periods with codes)'],
  'hr.notInCrew': ['нет в судовой роли', 'not in the crew list'],
  'hr.tpls': ['Шаблоны вахт и работ', 'Watch and work templates'],
  'hr.rulesT': ['Правила отдыха', 'Rest rules'],
  'hr.preset': ['Правила', 'Rules'],
  'hr.pStd': ['MLC 2006 / STCW', 'MLC 2006 / STCW'],
  'hr.pExc': ['Исключения STCW A-VIII/1.9', 'STCW A-VIII/1.9 exceptions'],
  'hr.pCustom': ['Свои (флаг, компания)', 'Custom (flag, company)'],
  'hr.h': [' ч', ' h'],
  'hr.f.min24': ['Отдых за любые 24 ч, не менее', 'Rest in any 24 h, at least'],
  'hr.f.min7': ['Отдых за любые 7 дней, не менее', 'Rest in any 7 days, at least'],
  'hr.f.maxPeriods': ['Периодов отдыха, не более', 'Rest periods, at most'],
  'hr.f.minLong': ['Один период не менее', 'One period at least'],
  'hr.f.minOther': ['Остальные периоды не менее', 'Other periods at least'],
  'hr.f.maxGap': ['Промежуток между периодами отдыха, не более', 'Interval between rest periods, at most'],
  'hr.f.min7norm': ['Обычный недельный минимум', 'Normal weekly minimum'],
  'hr.f.excDays7': ['3 периода — не более дней из 7', '3 periods — at most days in 7'],
  'hr.f.excWeeks': ['Недельное исключение — не более недель подряд', 'Weekly exception — at most consecutive weeks'],
  'hr.f.excuseDrills': ['Если нарушение вызвано только учением — записывать как исключение, а не нарушение',
    'If a breach is caused only by a drill — record it as an exception, not a non-conformity'],
  'hr.f.excuseEmerg': ['То же для аварийных работ по приказу капитана', 'The same for emergency work on the master\'s order'],
  'hr.f.shade': ['В печатном отчёте закрашивать', 'In the printed record shade'],
  'hr.f.shadeRest': ['отдых (модель ILO/IMO)', 'rest (ILO/IMO model)'],
  'hr.f.shadeWork': ['работу', 'work'],
  'hr.f.basis': ['Основание (флаг, компания, коллективный договор) — печатается в отчёте',
    'Basis (flag, company, collective agreement) — printed on the record'],
  'hr.f.set': ['Правила, названные в отчёте', 'Rules named on the record'],
  'hr.excNote': ['Исключения должны быть разрешены Администрацией флага. Условие «промежуток между двумя периодами ' +
    'исключения не менее двойной их продолжительности» программа не проверяет — следите сами.',
  'Exceptions must be allowed by the flag Administration. The condition “interval between two exception periods at ' +
    'least twice their duration” is not checked by the program — keep track yourself.'],
  'hr.refsH': ['Откуда правила', 'Where the rules come from'],
  'hr.ref.1': ['не менее 10 ч отдыха за любые 24 ч и 77 ч за любые 7 дней',
    'at least 10 h of rest in any 24 h and 77 h in any 7 days'],
  'hr.ref.2': ['отдых не более чем в два периода, один не менее 6 ч; промежуток между периодами не более 14 ч',
    'rest in no more than two periods, one at least 6 h; interval between periods not more than 14 h'],
  'hr.ref.3': ['относится к вахтенным помощникам, вахтенным рядовым и лицам с обязанностями по безопасности, охране и ' +
    'предотвращению загрязнения',
  'applies to officers in charge of a watch, watch ratings and those with designated safety, security and ' +
    'pollution-prevention duties'],
  'hr.ref.4': ['сборы, пожарные и шлюпочные учения проводятся так, чтобы как можно меньше нарушать отдых',
    'musters, fire-fighting and lifeboat drills are conducted so as to minimise the disturbance of rest periods'],
  'hr.ref.5': ['вызовы во время отдыха (напр. безвахтенное машинное отделение) — достаточный компенсирующий отдых',
    'call-outs during rest (e.g. unattended machinery space) — adequate compensatory rest'],
  'hr.ref.6': ['капитан может потребовать работы ради немедленной безопасности судна, людей или груза; отдых даётся после',
    'the master may require work for the immediate safety of ship, persons or cargo; rest is given afterwards'],
  'hr.ref.7': ['исключения (если разрешены флагом): 70 ч за 7 дней не более 2 недель подряд; отдых в 3 периода ' +
    '(один ≥ 6 ч, остальные ≥ 1 ч) не более двух дней из семи',
  'exceptions (if allowed by the flag): 70 h in 7 days for not more than 2 consecutive weeks; rest in 3 periods ' +
    '(one ≥ 6 h, others ≥ 1 h) on not more than two days in seven'],
  'hr.ref.8': ['ежедневные записи по стандартной форме; копия моряку, заверенная капитаном и моряком',
    'daily records in a standard format; a copy to the seafarer, endorsed by the master and the seafarer'],
  'hr.ref.9': ['флаг может разрешить исключения коллективным договором — укажите основание в настройках',
    'the flag may permit exceptions by collective agreement — state the basis in the settings'],
  'hr.at': ['в', 'at'],
});
