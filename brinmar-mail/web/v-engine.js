// The engine-room pages: fuel and tanks (sounding round, tanks and calibration tables), the
// ROB button of the report form, the entries of the Oil Record Book and the running hours, and
// the maintenance counter of the menu.
'use strict';

const ENG_GRADES = ['hfo', 'vlsfo', 'mgo', 'lo'];
// Line warnings that mark the reading itself as wrong.
const ENG_BAD_READ = ['needRef', 'overRef', 'negReading', 'noTable'];
const ENG_KINDS = ['routine', 'before', 'after'];

// A typed number: blanks removed, the first "," as the point; {v: null} for empty, {bad: true}
// for anything that is not a plain decimal number.
function engNumIn(text) {
  const s = String(text === undefined || text === null ? '' : text).replace(/\s/g, '').replace(',', '.');
  if (s === '') return {v: null, bad: false};
  if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(s)) return {v: null, bad: true};
  return {v: Number(s), bad: false};
}

function engFmt(v, dec) {
  return v === undefined || v === null || !Number.isFinite(Number(v)) ? '—' : nf(Number(v), dec, true);
}

function engBadge(g) {
  return `<span class="tag eng-g eng-${esc(g)}">${esc(String(g).toUpperCase())}</span>`;
}

function engTabsHTML(on) {
  const tab = (k, href) => `<a class="tab${on === k ? ' on' : ''}" href="${href}"` +
    (on === k ? ' aria-current="page"' : '') + `>${esc(t('eng.tab.' + k))}</a>`;
  return `<nav class="tabbar eng-tabs">${tab('round', '#/fuel')}${tab('tanks', '#/fuel/tanks')}</nav>`;
}

function engErrCard(root, on, e) {
  root.innerHTML = engTabsHTML(on);
  root.appendChild(el('div', {class: 'card err', role: 'alert', text: errText(e)}));
}

// The card of suggested tanks for a ship without any; a failed request is no suggestion.
async function engSuggestCard(root, manual) {
  let s = null;
  try {
    s = await api('/api/eng/suggest');
  } catch (e) {
    s = null;
  }
  const tanks = s && Array.isArray(s.tanks) ? s.tanks : [];
  const card = el('section', {class: 'card eng-suggest'});
  if (!tanks.length) {
    if (!manual) return;
    card.appendChild(el('p', {text: t('eng.sg.none')}));
    card.appendChild(el('a', {class: 'btn', href: manual, text: t('eng.sg.manual')}));
    root.appendChild(card);
    return;
  }
  const from = s.tanksFrom === 'reports' ? 'eng.sg.fromReports' : s.tanksFrom === 'mail' ? 'eng.sg.fromMail' : 'eng.sg.fromDefault';
  card.innerHTML = `<h3>${esc(t('eng.sg.tanks'))}</h3><p class="muted">${esc(t(from))}</p>` +
    `<ul class="eng-sg-list">${tanks.map((x) => `<li>${engBadge(x.grade)} ${esc(x.name)}</li>`).join('')}</ul>` +
    `<p>${esc(t('eng.sg.text'))}</p><div class="row"><button type="button" class="btn primary" id="engSgAdd">` +
    `${esc(t('eng.sg.add', tanks.length))}</button>` +
    (manual ? ` <a href="${manual}">${esc(t('eng.sg.byHand'))}</a>` : '') + '</div>';
  root.appendChild(card);
  onClick('engSgAdd', (ev) => once(ev.currentTarget, async () => {
    try {
      await api('/api/eng/suggest', {body: {what: 'tanks'}});
      toast(t('eng.sg.added', tanks.length));
      rerender(false);
    } catch (e) {
      toastErr(e);
    }
  }));
}

// ---- sounding round ----

function engTankOf(st, id) {
  return st.tanks.find((x) => x.id === id) || null;
}

function engWarnText(codes) {
  return (codes || []).map((c) => (has('eng.w.' + c) ? t('eng.w.' + c) : c)).join(' · ');
}

// The round as the form holds it: the loaded round with the typed values.
function engCollect(root, st) {
  const r = JSON.parse(JSON.stringify(st.round));
  const val = (id) => fval($(id));
  r.date = val('engDate');
  r.time = val('engTime');
  r.place = val('engPlace');
  r.by = val('engBy');
  r.kind = val('engKind');
  for (const k of ['draftF', 'draftA', 'trim']) r[k] = engNumIn(val('eng-' + k)).v;
  root.querySelectorAll('tr[data-line]').forEach((tr) => {
    const l = r.lines[Number(tr.dataset.line)];
    if (!l) return;
    for (const f of ['reading', 'temp', 'dens']) l[f] = engNumIn(tr.querySelector(`[data-f="${f}"]`).value).v;
  });
  return r;
}

function engLineHTML(st, l, i) {
  const tk = engTankOf(st, l.tank);
  const method = tk && tk.method === 'ullage'
    ? t('eng.ullage') + (tk.refHeight ? ' · ' + t('eng.ref', nf(tk.refHeight, 1)) : '') : t('eng.sounding');
  const b = st.bdn[l.grade];
  const ph = b && b.dens ? nf(b.dens, 4, true) : '';
  const tip = b && b.dens ? t('eng.densFrom', nf(b.dens, 4, true)) : t('eng.w.noDens');
  const inp = (f, v, extra) => `<input type="text" class="inp eng-in" data-f="${f}" inputmode="decimal"` +
    ` value="${esc(v === null || v === undefined ? '' : String(v))}"${extra || ''} aria-label="${esc(t('eng.c.' + f))}">`;
  return `<tr data-line="${i}"><td><b>${esc(l.name || (tk && tk.name) || l.tank)}</b>` +
    `<div class="muted sm">${esc(method)}${tk && tk.capacity ? ' · ' + nf(tk.capacity, 1) + ' m³' : ''}</div>` +
    `<div class="eng-warn sm" data-w></div></td>` +
    `<td>${inp('reading', l.reading)}</td><td>${inp('temp', l.temp)}</td>` +
    `<td>${inp('dens', l.dens, ` placeholder="${esc(ph)}" title="${esc(tip)}"`)}</td>` +
    ['vObs', 'pct', 'vcf', 'v15', 'mass'].map((k) => `<td class="num" data-r="${k}"></td>`).join('') + '</tr>';
}

function engRoundHTML(st) {
  const r = st.round;
  const head = st.isNew ? t('eng.round')
    : t('eng.roundOf', fmtDateTime(r.when, r.tz)) + ` <a href="#/fuel?id=new" class="sm">${esc(t('eng.newRound'))}</a>`;
  const num = (k, label, step, ph, hint) => fieldHTML({id: 'eng-' + k, kind: 'number', label, step, ph,
    hint, value: r[k] === null || r[k] === undefined ? '' : String(r[k])});
  const kinds = ENG_KINDS.map((k) => [k, t('eng.kind.' + k)]);
  const form = `<div class="grid eng-form">` +
    fieldHTML({id: 'engDate', kind: 'date', label: t('eng.f.date'), value: r.date}) +
    fieldHTML({id: 'engTime', kind: 'time', label: t('eng.f.time'), value: r.time}) +
    fieldHTML({id: 'engPlace', label: t('eng.f.place'), value: r.place || ''}) +
    fieldHTML({id: 'engBy', label: t('eng.f.by'), value: r.by || ''}) +
    num('draftF', t('eng.f.draftF'), 0.05) + num('draftA', t('eng.f.draftA'), 0.05) +
    num('trim', t('eng.f.trim'), 0.05, r.trimUsed !== undefined ? nf(r.trimUsed, 2, true) : '', t('eng.f.trimHint')) +
    fieldHTML({id: 'engKind', kind: 'select', label: t('eng.f.kind'), value: r.kind || 'routine', opts: kinds}) +
    '</div>';
  let rows = '';
  for (const g of ENG_GRADES) {
    const lines = r.lines.map((l, i) => [l, i]).filter(([l]) => l.grade === g && engTankOf(st, l.tank));
    if (!lines.length) continue;
    rows += lines.map(([l, i]) => engLineHTML(st, l, i)).join('') +
      `<tr class="eng-total" data-total="${g}"><td>${engBadge(g)} <span data-tn></span></td><td colspan="3"></td>` +
      `<td class="num" data-t="vObs"></td><td></td><td></td><td class="num" data-t="v15"></td><td class="num" data-t="mass"></td></tr>`;
  }
  const th = ['tank', 'reading', 'temp', 'dens', 'vObs', 'pct', 'vcf', 'v15', 'mass']
    .map((k) => `<th>${esc(t('eng.c.' + k))}</th>`).join('');
  const stored = !st.isNew ? `<button type="button" class="btn danger" id="engDel">${esc(t('eng.del'))}</button>` : '';
  return engTabsHTML('round') + `<section class="card"><h3>${head}</h3>${form}` +
    `<div class="eng-strip" id="engStrip"></div>` +
    `<table class="tbl eng-lines"><thead><tr>${th}</tr></thead><tbody>${rows}</tbody></table>` +
    `<p class="muted sm">${esc(t('eng.method'))}</p><div class="row">` +
    `<button type="button" class="btn primary" id="engSave">${esc(t('eng.save'))}</button>` +
    `<button type="button" class="btn" id="engRob">${esc(t('eng.useRob'))}</button>${stored}</div></section>` +
    `<section class="card"><h3>${esc(t('eng.prev'))}</h3><div id="engPrev"></div></section>`;
}

function engPrevHTML(st) {
  if (!st.rounds.length) return `<p class="muted">${esc(t('eng.noRounds'))}</p>`;
  const rob = (x, g) => {
    const tt = (x.totals || []).find((y) => y.grade === g);
    return tt && tt.rob ? esc(tt.rob) + ' ' + (g === 'lo' ? 'L' : 't') : '—';
  };
  return `<table class="tbl eng-prev"><thead><tr><th></th><th></th><th></th>` +
    ENG_GRADES.map((g) => `<th>${engBadge(g)}</th>`).join('') + '</tr></thead><tbody>' +
    st.rounds.map((x) => `<tr class="click" data-id="${esc(x.id)}"><td>${esc(fmtDateTime(x.when, x.tz))} LT</td>` +
      `<td>${esc(x.place || '')}</td><td><span class="tag${x.kind && x.kind !== 'routine' ? ' warn' : ''}">` +
      `${esc(t('eng.kind.' + (x.kind || 'routine')))}</span></td>` +
      ENG_GRADES.map((g) => `<td class="num">${rob(x, g)}</td>`).join('') + '</tr>').join('') + '</tbody></table>';
}

// Puts a computed round into the table, the totals and the strip.
function engShowCalc(root, st, c) {
  st.calc = c;
  root.querySelectorAll('tr[data-line]').forEach((tr) => {
    const l = (c.lines || [])[Number(tr.dataset.line)] || {};
    const dec = {vObs: 3, pct: 0, vcf: 4, v15: 3, mass: 3};
    for (const k of Object.keys(dec)) tr.querySelector(`[data-r="${k}"]`).textContent = l.ok ? engFmt(l[k], dec[k]) : '';
    tr.querySelector('[data-w]').textContent = engWarnText(l.warn);
    const bad = (l.warn || []).some((w) => ENG_BAD_READ.indexOf(w) >= 0);
    tr.querySelector('[data-f="reading"]').classList.toggle('bad', bad);
  });
  root.querySelectorAll('tr[data-total]').forEach((tr) => {
    const tt = (c.totals || []).find((x) => x.grade === tr.dataset.total);
    for (const k of ['vObs', 'v15', 'mass']) tr.querySelector(`[data-t="${k}"]`).textContent = tt ? engFmt(tt[k], 3) : '';
    tr.querySelector('[data-tn]').textContent = t('eng.tanks', tt ? tt.tanks : 0);
  });
  const trim = $('eng-trim');
  if (trim && c.trimUsed !== undefined) trim.placeholder = nf(c.trimUsed, 2, true);
  const strip = $('engStrip');
  if (strip) {
    strip.innerHTML = (c.totals || []).map((x) => `<span class="eng-fig">${engBadge(x.grade)} ` +
      `${esc(engFmt(engNumIn(x.rob).v, x.grade === 'lo' ? 0 : 1))} ${esc(t(x.grade === 'lo' ? 'eng.l15' : 'eng.tAir'))}</span>`).join(' ');
  }
}

async function engCalc(root, st) {
  const seq = ++st.seq;
  try {
    const c = await api('/api/eng/round/calc', {body: engCollect(root, st)});
    if (VIEWS.fuel.st !== st || seq !== st.seq) return;
    engShowCalc(root, st, c || {});
  } catch (e) {
    // the previous results stay
  }
}

// True when a typed field is not a number; the fields are marked and the first focused.
function engBlocked(root) {
  const bad = [];
  root.querySelectorAll('.eng-in, #eng-draftF, #eng-draftA, #eng-trim').forEach((f) => {
    const b = engNumIn(f.value).bad;
    f.classList.toggle('bad', b);
    if (b) bad.push(f);
  });
  if (blockInvalid(root)) return true;
  if (!bad.length) return false;
  bad[0].focus();
  toast(t('eng.badNum'), {err: true});
  return true;
}

// Saves the round; its id, or null after a shown error.
async function engSaveRound(root, st, quiet) {
  try {
    const res = await api('/api/eng/rounds', {body: {round: engCollect(root, st)}});
    st.dirty = false;
    if (!quiet) toast(t('eng.saved'));
    return res && res.round ? res.round.id : null;
  } catch (e) {
    toastErr(e);
    return null;
  }
}

function engRobDialog(root, st) {
  const tots = ((st.calc && st.calc.totals) || st.round.totals || []).filter((x) => x.rob);
  if (!tots.length) {
    toast(errText({code: 'eng_empty'}), {err: true});
    return;
  }
  const figs = tots.map((x) => `${x.grade.toUpperCase()} ${x.rob} ${x.grade === 'lo' ? 'LTR' : 'MT'}`).join(' · ');
  const open = async (kind) => {
    let id = st.round.id;
    if (st.isNew || st.dirty || !id) {
      if (engBlocked(root)) return false;
      id = await engSaveRound(root, st, true);
      if (!id) return false;
    }
    const q = new URLSearchParams();
    for (const x of tots) q.set('rob_' + x.grade, x.rob);
    q.set('snd', id);
    st.dirty = false;
    window.location.hash = '#/reports/' + kind + '?' + q.toString();
    return true;
  };
  modal({title: t('eng.robT'), body: el('div', {}, el('p', {text: t('eng.robText')}), el('p', {class: 'eng-figs', text: figs})),
    buttons: ['noon', 'arrival', 'departure'].map((k, i) => ({label: t('eng.rob.' + k), primary: i === 0, fn: () => open(k)}))});
}

function engRoundDraw(root, st) {
  root.innerHTML = engRoundHTML(st);
  $('engPrev').innerHTML = engPrevHTML(st);
  bindInputs(root);
  const form = root.querySelector('.card');
  const changed = () => {
    st.dirty = true;
    clearTimeout(st.timer);
    st.timer = setTimeout(() => engCalc(root, st), 180);
  };
  form.addEventListener('input', changed);
  form.addEventListener('change', changed);
  root.querySelectorAll('#engPrev tr[data-id]').forEach((tr) => tr.addEventListener('click', () => {
    window.location.hash = '#/fuel?id=' + encodeURIComponent(tr.dataset.id);
  }));
  onClick('engSave', (ev) => once(ev.currentTarget, async () => {
    if (engBlocked(root)) return;
    const id = await engSaveRound(root, st, false);
    if (!id) return;
    const next = '#/fuel?id=' + encodeURIComponent(id);
    if (curHash() === next) rerender(false);
    else window.location.hash = next;
  }));
  onClick('engRob', () => engRobDialog(root, st));
  if (!st.isNew) {
    onClick('engDel', (ev) => once(ev.currentTarget, async () => {
      if (!(await confirmBox(t('eng.del'), t('eng.delQ', fmtDateTime(st.round.when, st.round.tz)), t('eng.del'), true))) return;
      try {
        await api('/api/eng/rounds', {body: {delete: st.round.id}});
        st.dirty = false;
        window.location.hash = '#/fuel';
      } catch (e) {
        toastErr(e);
      }
    }));
  }
  if (st.calc) engShowCalc(root, st, st.calc);
  else engCalc(root, st);
}

async function engRoundTab(root, r, stale) {
  const id = (r.q && r.q.get('id')) || 'new';
  let one, list;
  try {
    [one, list] = await Promise.all([api('/api/eng/round?id=' + encodeURIComponent(id)), api('/api/eng/rounds')]);
  } catch (e) {
    if (!stale()) engErrCard(root, 'round', e);
    return;
  }
  if (stale()) return;
  const st = {round: one.round || {lines: []}, tanks: one.tanks || [], bdn: one.bdn || {},
    rounds: (list && list.rounds) || [], calc: null, dirty: false, seq: 0, timer: null, isNew: id === 'new'};
  st.round.lines = st.round.lines || [];
  VIEWS.fuel.st = st;
  if (!st.tanks.length) {
    root.innerHTML = engTabsHTML('round');
    await engSuggestCard(root, '#/fuel/tanks');
    return;
  }
  engRoundDraw(root, st);
}

// ---- tanks and tables ----

function engCalSummary(cal) {
  const rows = (cal && cal.rows) || [];
  if (!rows.length) return `<span class="tag warn">${esc(t('eng.noTable'))}</span>`;
  const trims = cal.trims || [];
  return esc(t('eng.rows', rows.length) + ' · ' + t('eng.tk.' + (cal.kind || 'sounding')) +
    (trims.length ? ' · ' + t('eng.trimRange', nf(trims[0], 1), nf(trims[trims.length - 1], 1)) : ''));
}

function engTanksDraw(root, d) {
  const tanks = d.tanks || [];
  root.innerHTML = engTabsHTML('tanks') + `<section class="card"><div class="row"><h3>${esc(t('eng.tab.tanks'))}</h3>` +
    `<span class="grow"></span><button type="button" class="btn sm" id="engTpl">${esc(t('eng.tpl'))}</button>` +
    `<button type="button" class="btn sm primary" id="engAddTank">${esc(t('eng.addTank'))}</button></div>` +
    (tanks.length ? `<table class="tbl eng-tanks"><tbody>${tanks.map((x, i) => `<tr class="click" data-i="${i}">` +
      `<td><b>${esc(x.name)}</b>${x.note ? `<div class="muted sm">${esc(x.note)}</div>` : ''}</td><td>${engBadge(x.grade)}</td>` +
      `<td>${esc(t('eng.cap'))}: ${nf(x.capacity || 0, 1, true)}</td>` +
      `<td>${esc(t(x.method === 'ullage' ? 'eng.ullage' : 'eng.sounding'))}${x.refHeight ? ' · ' + esc(t('eng.ref', nf(x.refHeight, 1))) : ''}</td>` +
      `<td>${engCalSummary(x.cal)}</td></tr>`).join('')}</tbody></table>` +
      `<p class="muted sm">${esc(t('eng.units'))}</p>` : `<p>${esc(t('eng.noTanks'))}</p>`) + '</section>';
  onClick('engTpl', () => download('/api/eng/tanks/template.csv?lang=' + L));
  onClick('engAddTank', () => engTankEditor(root, {grade: 'vlsfo', method: 'sounding', cal: {kind: 'sounding', trims: [], rows: []}}));
  root.querySelectorAll('tr[data-i]').forEach((tr) => tr.addEventListener('click', () =>
    engTankEditor(root, JSON.parse(JSON.stringify(tanks[Number(tr.dataset.i)])))));
  if (!tanks.length) engSuggestCard(root, '');
}

async function engTanksTab(root, stale) {
  let d;
  try {
    d = await api('/api/eng/tanks');
  } catch (e) {
    if (!stale()) engErrCard(root, 'tanks', e);
    return;
  }
  if (stale()) return;
  engTanksDraw(root, d || {});
}

// The calibration grid of the editor: reading it back keeps the rows whose level is a number.
function engGridRead(box, cal) {
  const trims = [];
  box.querySelectorAll('[data-trim]').forEach((f) => trims.push(engNumIn(f.value).v || 0));
  const rows = [];
  box.querySelectorAll('tr[data-row]').forEach((tr) => {
    const h = engNumIn(tr.querySelector('[data-h]').value);
    if (h.v === null || h.bad) return;
    const v = [];
    tr.querySelectorAll('[data-v]').forEach((f) => {
      const n = engNumIn(f.value);
      v.push(n.bad || n.v === null ? 0 : n.v);
    });
    rows.push({h: h.v, v});
  });
  return {kind: cal.kind, trims: trims.length > 1 ? trims : [], rows};
}

function engGridDraw(box, cal) {
  const cols = Math.max(1, (cal.trims || []).length);
  const trimmed = (cal.trims || []).length > 1;
  const head = trimmed
    ? cal.trims.map((x, j) => `<th>${esc(t('eng.trim'))} <input type="text" class="inp sm" data-trim="${j}" value="${esc(String(x))}">` +
      ` <button type="button" class="btn sm ghost" data-rmcol="${j}" aria-label="${esc(t('eng.rmCol'))}">×</button></th>`).join('')
    : `<th>${esc(t('eng.vol'))}</th>`;
  const rows = (cal.rows || []).map((r, i) => `<tr data-row="${i}"><td><input type="text" class="inp sm" data-h value="${esc(String(r.h))}"></td>` +
    Array.from({length: cols}, (_, j) => `<td><input type="text" class="inp sm" data-v value="${esc(String((r.v || [])[j] || 0))}"></td>`).join('') +
    `<td><button type="button" class="btn sm ghost" data-rmrow="${i}" aria-label="${esc(t('eng.rmRow'))}">×</button></td></tr>`).join('');
  box.innerHTML = (cal.rows || []).length || trimmed
    ? `<table class="tbl eng-grid"><thead><tr><th>${esc(t('eng.level'))}</th>${head}<th></th></tr></thead><tbody>${rows}</tbody></table>`
    : `<p class="muted">${esc(t('eng.gridEmpty'))}</p>`;
  box.querySelectorAll('[data-rmcol]').forEach((b) => b.addEventListener('click', () => {
    const c = engGridRead(box, cal);
    const j = Number(b.dataset.rmcol);
    const trims = (cal.trims || []).slice();
    trims.splice(j, 1);
    c.rows.forEach((r) => r.v.splice(j, 1));
    // One column left: a table without trims.
    cal.trims = trims.length > 1 ? trims : [];
    cal.rows = c.rows.map((r) => ({h: r.h, v: trims.length > 1 ? r.v : [r.v[0] || 0]}));
    engGridDraw(box, cal);
  }));
  box.querySelectorAll('[data-rmrow]').forEach((b) => b.addEventListener('click', () => {
    Object.assign(cal, engGridRead(box, cal));
    cal.rows.splice(Number(b.dataset.rmrow), 1);
    engGridDraw(box, cal);
  }));
}

function engTankEditor(root, tk) {
  const cal = tk.cal = Object.assign({kind: 'sounding', trims: [], rows: []}, tk.cal || {});
  const seg = (name, opts, cur) => `<span class="rf-seg" role="group" data-seg="${name}">` + opts.map(([v, l]) =>
    `<button type="button" class="btn seg-b${v === cur ? ' on' : ''}" data-v="${esc(v)}" aria-pressed="${v === cur}">${esc(l)}</button>`).join('') + '</span>';
  const body = el('div', {class: 'eng-editor'});
  body.innerHTML = fieldHTML({id: 'etName', label: t('eng.e.name'), value: tk.name || ''}) +
    `<div class="fld"><span class="fld-l">${esc(t('eng.e.grade'))}</span>${seg('grade', ENG_GRADES.map((g) => [g, g.toUpperCase()]), tk.grade)}</div>` +
    fieldHTML({id: 'etCap', kind: 'number', label: t('eng.cap'), value: tk.capacity ? String(tk.capacity) : ''}) +
    `<div class="fld"><span class="fld-l">${esc(t('eng.e.method'))}</span>${seg('method', [['sounding', t('eng.sounding')], ['ullage', t('eng.ullage')]], tk.method)}</div>` +
    fieldHTML({id: 'etRef', kind: 'number', label: t('eng.e.ref'), hint: t('eng.e.refHint'), value: tk.refHeight ? String(tk.refHeight) : ''}) +
    `<div class="fld"><span class="fld-l">${esc(t('eng.e.kind'))}</span>${seg('kind', [['sounding', t('eng.sounding')], ['ullage', t('eng.ullage')]], cal.kind)}</div>` +
    fieldHTML({id: 'etRate', kind: 'number', label: t('eng.e.rate'), hint: t('eng.e.rateHint'), value: tk.recvRate ? String(tk.recvRate) : ''}) +
    fieldHTML({id: 'etNote', label: t('eng.e.note'), value: tk.note || ''}) +
    `<div class="row"><button type="button" class="btn sm" id="etRow">${esc(t('eng.e.row'))}</button>` +
    `<button type="button" class="btn sm" id="etCol">${esc(t('eng.e.col'))}</button>` +
    `<button type="button" class="btn sm" id="etClear">${esc(t('eng.e.clear'))}</button>` +
    `<label class="btn sm">${esc(t('eng.e.import'))}<input type="file" id="etFile" accept=".xlsx,.csv,.txt" hidden></label>` +
    `<select id="etUnit" class="inp sm" aria-label="${esc(t('eng.e.unit'))}">` +
    [['', t('eng.e.unitHead')], ['cm', 'cm'], ['mm', 'mm'], ['m', 'm']].map(([v, l]) => `<option value="${v}">${esc(l)}</option>`).join('') +
    `</select></div><div id="etGrid"></div>`;
  const segVal = (name) => {
    const b = body.querySelector(`[data-seg="${name}"] .on`);
    return b ? b.dataset.v : '';
  };
  body.querySelectorAll('[data-seg] .seg-b').forEach((b) => b.addEventListener('click', () => {
    b.parentNode.querySelectorAll('.seg-b').forEach((x) => {
      x.classList.toggle('on', x === b);
      x.setAttribute('aria-pressed', String(x === b));
    });
    if (b.parentNode.dataset.seg === 'kind') cal.kind = b.dataset.v;
  }));
  const grid = body.querySelector('#etGrid');
  engGridDraw(grid, cal);
  const sync = () => Object.assign(cal, engGridRead(grid, cal));
  body.querySelector('#etRow').addEventListener('click', () => {
    sync();
    const rs = cal.rows, n = rs.length;
    const h = n === 0 ? 0 : n === 1 ? rs[0].h + 10 : rs[n - 1].h + (rs[n - 1].h - rs[n - 2].h);
    rs.push({h, v: Array(Math.max(1, cal.trims.length)).fill(0)});
    engGridDraw(grid, cal);
  });
  body.querySelector('#etCol').addEventListener('click', () => {
    sync();
    if (!cal.trims.length) cal.trims = [0];
    cal.trims.push(Math.max(...cal.trims) + 1);
    cal.rows.forEach((r) => r.v.push(r.v.length ? r.v[r.v.length - 1] : 0));
    engGridDraw(grid, cal);
  });
  body.querySelector('#etClear').addEventListener('click', () => {
    cal.trims = [];
    cal.rows = [];
    engGridDraw(grid, cal);
  });
  body.querySelector('#etFile').addEventListener('change', async (ev) => {
    const f = ev.target.files && ev.target.files[0];
    if (!f) return;
    const fd = new FormData();
    fd.append('unit', body.querySelector('#etUnit').value);
    fd.append('file', f, f.name);
    try {
      const res = await api('/api/eng/tanks/cal', {form: fd});
      Object.assign(cal, res.cal);
      body.querySelectorAll('[data-seg="kind"] .seg-b').forEach((x) => x.classList.toggle('on', x.dataset.v === cal.kind));
      engGridDraw(grid, cal);
      const info = res.info || {};
      const extra = [info.kind, info.unit, cal.trims.length ? t('eng.trimRange', nf(cal.trims[0], 1), nf(cal.trims[cal.trims.length - 1], 1)) : '']
        .filter(Boolean).join(', ');
      toast(t('eng.e.loaded', cal.rows.length, extra ? ' (' + extra + ')' : ''));
    } catch (e) {
      toastErr(e);
    }
    ev.target.value = '';
  });
  const numOf = (id) => {
    const n = engNumIn(fval(body.querySelector('#' + id)));
    return n.bad || n.v === null ? 0 : n.v;
  };
  const save = async () => {
    const name = fval(body.querySelector('#etName'));
    if (!name) {
      body.querySelector('#etName').classList.add('bad');
      body.querySelector('#etName').focus();
      return false;
    }
    sync();
    const rate = numOf('etRate');
    const tank = Object.assign({}, tk, {name, grade: segVal('grade'), method: segVal('method'),
      capacity: numOf('etCap'), refHeight: numOf('etRef'), recvRate: rate > 0 ? rate : 0,
      note: fval(body.querySelector('#etNote')), cal: {kind: cal.kind, trims: cal.trims, rows: cal.rows}});
    try {
      engTanksDraw(root, await api('/api/eng/tanks', {body: {tank}}));
      return true;
    } catch (e) {
      toastErr(e);
      return false;
    }
  };
  const buttons = [{label: t('eng.e.save'), primary: true, fn: save}];
  if (tk.id) {
    buttons.push({label: t('eng.del'), danger: true, fn: async () => {
      if (!(await confirmBox(t('eng.del'), t('eng.e.delQ', tk.name), t('eng.del'), true))) return false;
      try {
        engTanksDraw(root, await api('/api/eng/tanks', {body: {delete: tk.id}}));
        return true;
      } catch (e) {
        toastErr(e);
        return false;
      }
    }});
  }
  modal({title: tk.name || t('eng.addTank'), body, wide: true, buttons});
  bindInputs(body);
}

VIEWS.fuel = {
  st: null,
  title: () => t('nav.fuel'),
  sub: () => t('eng.sub'),
  isDirty() {
    return !!(this.st && this.st.dirty);
  },
  leave() {
    if (this.st) clearTimeout(this.st.timer);
    this.st = null;
  },
  async render(root, r, stale) {
    this.st = null;
    if (r.sub === 'tanks') return engTanksTab(root, stale);
    return engRoundTab(root, r, stale);
  },
  // A new language redraws the open tab; the sounding tab keeps what was typed.
  relang() {
    const root = $('v-fuel');
    const st = this.st;
    if (!root || !st || ROUTE.sub === 'tanks' || !root.querySelector('.eng-lines')) return rerender(false);
    st.round = engCollect(root, st);
    engRoundDraw(root, st);
  },
};

// ---- the report form's ROB button ----

async function engRobHook(form) {
  const box = form.querySelector('.rf-rob');
  if (!box) return;
  const snd = ROUTE.q.get('snd') || '';
  let r;
  try {
    r = await api('/api/eng/rob' + (snd ? '?id=' + encodeURIComponent(snd) : ''));
  } catch (e) {
    return;
  }
  if (!r || !r.round || !form.isConnected) return;
  const when = fmtDateTime(r.round.when, r.round.tz);
  const note = t('eng.robNote', when);
  const head = box.closest('.rf-sec') && box.closest('.rf-sec').querySelector('h3');
  const btn = el('button', {type: 'button', class: 'btn sm eng-robbtn', text: t('eng.robBtn', when)});
  btn.addEventListener('click', () => {
    for (const [k, v] of Object.entries(r.rob || {})) {
      const f = form.querySelector('#rf-' + CSS.escape(k));
      if (!f) continue;
      f.value = v;
      f.classList.add('flash');
      f.dispatchEvent(new Event('input', {bubbles: true}));
    }
    toast(note);
  });
  if (head) head.appendChild(btn);
  if (snd) box.insertBefore(el('p', {class: 'hint eng-robnote', text: note}), box.firstChild);
}

// ---- Oil Record Book and running hours ----

VIEWS.orb = {
  title: () => t('nav.orb'),
  async render(root, r, stale) {
    let d;
    try {
      d = await api('/api/eng/orb');
    } catch (e) {
      if (!stale()) put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
      return;
    }
    if (stale()) return;
    const log = (d && d.log) || [];
    const rows = log.flatMap((e) => (e.lines || []).map((l) => `<tr><td>${esc(l.date)}</td><td>${esc(l.code)}</td>` +
      `<td>${esc(l.item)}</td><td>${esc(l.record)}</td></tr>`)).join('');
    root.innerHTML = `<section class="card"><h3>${esc(t('nav.orb'))}</h3>` + (rows
      ? `<table class="tbl eng-orb"><tbody>${rows}</tbody></table>` : `<p class="muted">${esc(t('eng.orbEmpty'))}</p>`) + '</section>';
  },
};

VIEWS.hours = {
  title: () => t('nav.hours'),
  async render(root, r, stale) {
    let d;
    try {
      d = await api('/api/eng/mach');
    } catch (e) {
      if (!stale()) put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
      return;
    }
    if (stale()) return;
    const ms = (d && d.machines) || [];
    const jobs = (d && d.jobs) || [];
    engNavCntJobs(jobs);
    root.innerHTML = `<section class="card"><h3>${esc(t('nav.hours'))}</h3>` + (ms.length
      ? `<table class="tbl eng-mach"><tbody>${ms.map((m) => `<tr><td>${esc(m.name)}</td><td class="num">${nf(m.hours || 0, 0)}</td>` +
        `<td>${esc(m.date ? fmtDateIn(m.date) : '—')}</td><td class="num">${m.est !== undefined ? '≈ ' + nf(m.est, 0) : ''}</td></tr>`).join('')}</tbody></table>`
      : `<p class="muted">${esc(t('eng.machEmpty'))}</p>`) + '</section>';
  },
};

// ---- the maintenance counter of the menu ----

function engNavSet(overdue, due) {
  NAVCNT.cntPms = overdue ? {n: overdue, bad: true} : {n: due || 0, bad: false};
  renderNav();
}

// From the `eng` member of the Today reply.
function engNavCnt(eng) {
  if (!eng) return;
  engNavSet(Number(eng.overdue) || 0, Number(eng.due) || 0);
}

function engNavCntJobs(jobs) {
  const n = (s) => jobs.filter((j) => j.st && j.st.status === s).length;
  engNavSet(n('overdue'), n('due'));
}

addI18n({
  'eng.sub': ['Замеры танков, калибровочные таблицы и ROB для отчётов', 'Tank soundings, calibration tables and ROB for the reports'],
  'eng.tab.round': ['Замер танков', 'Sounding round'],
  'eng.tab.tanks': ['Танки и таблицы', 'Tanks and tables'],
  'eng.round': ['Замер танков', 'Sounding round'],
  'eng.roundOf': ['Замер от {0}', 'Round of {0}'],
  'eng.newRound': ['Новый замер', 'New round'],
  'eng.f.date': ['Дата', 'Date'],
  'eng.f.time': ['Время (судовое)', 'Time (ship)'],
  'eng.f.place': ['Место', 'Place'],
  'eng.f.by': ['Замерил', 'Sounded by'],
  'eng.f.draftF': ['Осадка нос, м', 'Draft fwd, m'],
  'eng.f.draftA': ['Осадка корма, м', 'Draft aft, m'],
  'eng.f.trim': ['Дифферент, м', 'Trim, m'],
  'eng.f.trimHint': ['+ на корму; по осадкам', '+ by the stern; from drafts'],
  'eng.f.kind': ['Замер', 'Round'],
  'eng.kind.routine': ['плановый', 'routine'],
  'eng.kind.before': ['до бункеровки', 'before bunkering'],
  'eng.kind.after': ['после бункеровки', 'after bunkering'],
  'eng.c.tank': ['Танк', 'Tank'],
  'eng.c.reading': ['Замер, см', 'Reading, cm'],
  'eng.c.temp': ['t, °C', 't, °C'],
  'eng.c.dens': ['ρ15, кг/л', 'ρ15, kg/l'],
  'eng.c.vObs': ['V набл., м³', 'V obs, m³'],
  'eng.c.pct': ['%', '%'],
  'eng.c.vcf': ['VCF', 'VCF'],
  'eng.c.v15': ['V15, м³', 'V15, m³'],
  'eng.c.mass': ['Масса, т', 'Mass, t'],
  'eng.sounding': ['замер', 'sounding'],
  'eng.ullage': ['пустота', 'ullage'],
  'eng.ref': ['высота {0} см', 'ref. {0} cm'],
  'eng.densFrom': ['ρ15 по BDN {0}', 'ρ15 from BDN {0}'],
  'eng.tanks': ['танков: {0}', 'tanks: {0}'],
  'eng.l15': ['л при 15 °C', 'L at 15 °C'],
  'eng.tAir': ['т в воздухе', 't in air'],
  'eng.method': ['VCF по ASTM D1250 / API MPMS 11.1, таблица 54B (мазуты и MGO по диапазону плотности); масса в воздухе = V15 × (ρ15 − 0,0011).',
    'VCF per ASTM D1250 / API MPMS 11.1 Table 54B (fuel oils and MGO by their density band); mass in air = V15 × (ρ15 − 0.0011).'],
  'eng.badNum': ['Проверьте выделенные поля: число не читается.', 'Check the highlighted fields: the number cannot be read.'],
  'eng.save': ['Сохранить замер', 'Save the round'],
  'eng.saved': ['Замер сохранён', 'Round saved'],
  'eng.del': ['Удалить', 'Delete'],
  'eng.delQ': ['Удалить замер от {0}?', 'Delete the round of {0}?'],
  'eng.prev': ['Прошлые замеры', 'Previous rounds'],
  'eng.noRounds': ['Замеров пока нет.', 'No rounds yet.'],
  'eng.useRob': ['В ROB отчёта', 'Use as ROB'],
  'eng.robT': ['ROB в отчёт', 'ROB into a report'],
  'eng.robText': ['Итоги замера попадут в поля ROB выбранного отчёта (LO в литрах при 15 °C). Остальное заполните как обычно и проверьте перед отправкой.',
    'The round totals go into the ROB fields of the report you choose (LO in litres at 15 °C). Fill in the rest as usual and check before sending.'],
  'eng.rob.noon': ['Полуденный', 'Noon'],
  'eng.rob.arrival': ['Приход', 'Arrival'],
  'eng.rob.departure': ['Отход', 'Departure'],
  'eng.robBtn': ['По замерам танков · {0}', 'From tank soundings · {0}'],
  'eng.robNote': ['ROB взят из замера танков от {0} — проверьте', 'ROB taken from the tank sounding round of {0} — please check'],
  'eng.noTable': ['нет таблицы', 'no table'],
  'eng.rows': ['строк: {0}', '{0} rows'],
  'eng.tk.sounding': ['по замеру', 'sounding'],
  'eng.tk.ullage': ['по пустоте', 'ullage'],
  'eng.trimRange': ['дифферент {0}…{1} м', 'trim {0}…{1} m'],
  'eng.tpl': ['Шаблон таблицы (CSV)', 'Table template (CSV)'],
  'eng.addTank': ['Добавить танк', 'Add tank'],
  'eng.cap': ['Вместимость 100 %, м³', 'Capacity 100 %, m³'],
  'eng.units': ['Уровни в сантиметрах, объёмы в м³, дифферент в метрах (+ на корму). Объём интерполируется линейно между строками и между колонками дифферента; за пределы таблицы не экстраполируется.',
    'Levels in centimetres, volumes in m³, trim in metres (+ by the stern). Volume is interpolated linearly between rows and between trim columns; never extrapolated.'],
  'eng.noTanks': ['Танков пока нет. Добавьте танк и загрузите его калибровочную таблицу из Excel/CSV (шаблон — кнопка выше) или введите короткую таблицу вручную.',
    'No tanks yet. Add a tank and load its calibration table from Excel/CSV (template — button above) or type a short table by hand.'],
  'eng.e.name': ['Название', 'Name'],
  'eng.e.grade': ['Сорт', 'Grade'],
  'eng.e.method': ['Измеряется', 'Measured by'],
  'eng.e.ref': ['Высота отсчёта, см', 'Reference height, cm'],
  'eng.e.refHint': ['От точки отсчёта (верх замерной трубки) до дна: замер = высота − пустота.',
    'From the reference point (top of the sounding pipe) to the bottom: sounding = height − ullage.'],
  'eng.e.kind': ['Таблица по', 'The table is by'],
  'eng.e.rate': ['Скорость приёма, м³/ч', 'Receiving rate, m³/h'],
  'eng.e.rateHint': ['Для ответа на бункерную номинацию.', 'For the reply to a bunker nomination.'],
  'eng.e.note': ['Примечание', 'Note'],
  'eng.e.row': ['Строка', 'Row'],
  'eng.e.col': ['Колонка дифферента', 'Trim column'],
  'eng.e.clear': ['Очистить', 'Clear'],
  'eng.e.import': ['Импорт Excel/CSV', 'Import Excel/CSV'],
  'eng.e.unit': ['Уровни в файле', 'Levels in the file'],
  'eng.e.unitHead': ['по заголовку', 'from the header'],
  'eng.e.loaded': ['Загружено строк: {0}{1}. Проверьте и сохраните танк.', 'Rows loaded: {0}{1}. Check and save the tank.'],
  'eng.e.save': ['Сохранить', 'Save'],
  'eng.e.delQ': ['Удалить танк «{0}»?', 'Delete tank “{0}”?'],
  'eng.level': ['Уровень, см', 'Level, cm'],
  'eng.vol': ['Объём, м³', 'Volume, m³'],
  'eng.trim': ['дифф.', 'trim'],
  'eng.rmCol': ['Убрать колонку', 'Remove the column'],
  'eng.rmRow': ['Убрать строку', 'Remove the row'],
  'eng.gridEmpty': ['Таблицы нет: загрузите файл или добавьте строки.', 'No table: load a file or add rows.'],
  'eng.sg.tanks': ['Предлагаемые танки', 'Suggested tanks'],
  'eng.sg.fromReports': ['Сорта топлива взяты из ваших отчётов.', 'Fuel grades are taken from your reports.'],
  'eng.sg.fromMail': ['Сорта топлива взяты из бункерных писем и отчётов в почте.', 'Fuel grades are taken from bunker e-mails and reports in your mail.'],
  'eng.sg.fromDefault': ['Обычный набор для судна на VLSFO.', 'The usual set for a ship on VLSFO.'],
  'eng.sg.text': ['Нажмите «Добавить», и список появится сразу; переименовать или удалить танки можно позже. Вместимости и калибровочные таблицы — из судовых документов.',
    'Press “Add” and the list is there at once; rename or remove tanks later. Capacities and calibration tables come from the ship’s documents.'],
  'eng.sg.add': ['Добавить эти {0}', 'Add these {0}'],
  'eng.sg.added': ['Добавлено: {0}', 'Added: {0}'],
  'eng.sg.byHand': ['Настроить вручную', 'Set up by hand'],
  'eng.sg.none': ['Сначала добавьте танки и их калибровочные таблицы.', 'Add the tanks and their calibration tables first.'],
  'eng.sg.manual': ['К танкам', 'To the tanks'],
  'eng.orbEmpty': ['Записей пока нет.', 'No entries yet.'],
  'eng.machEmpty': ['Механизмов пока нет.', 'No machinery yet.'],
  'eng.w.below': ['ниже первой строки таблицы', 'below the first table row'],
  'eng.w.above': ['выше таблицы — взята последняя строка', 'above the table — last row used'],
  'eng.w.trimLow': ['дифферент меньше, чем в таблице', 'trim below the table range'],
  'eng.w.trimHigh': ['дифферент больше, чем в таблице', 'trim above the table range'],
  'eng.w.needRef': ['нужна высота отсчёта, чтобы пересчитать пустоту', 'reference height needed to convert ullage'],
  'eng.w.overRef': ['замер больше высоты отсчёта', 'reading exceeds the reference height'],
  'eng.w.noTable': ['нет калибровочной таблицы', 'no calibration table'],
  'eng.w.noTemp': ['нет температуры — взято 15 °C', 'no temperature — 15 °C used'],
  'eng.w.noDens': ['нет плотности — введите ρ15', 'no density — enter ρ15'],
  'eng.w.densRange': ['плотность вне таблицы 54B', 'density outside Table 54B'],
  'eng.w.tempRange': ['температура вне диапазона', 'temperature out of range'],
  'eng.w.overCap': ['больше вместимости танка', 'more than the tank capacity'],
  'eng.w.negReading': ['отрицательный замер', 'negative reading'],
  'eng.w.noTank': ['танк удалён из списка', 'tank removed from the list'],
});
