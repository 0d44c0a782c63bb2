// The engine-room pages: fuel and tanks (sounding round, tanks and calibration tables, the bunker
// check; the daily consumption tab is v-nav.js's), the ROB button of the report form, the Oil
// Record Book, the running hours and maintenance, and the maintenance counter of the menu.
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
  return `<nav class="tabbar eng-tabs">${tab('round', '#/fuel')}${tab('cons', '#/fuel/cons')}` +
    `${tab('tanks', '#/fuel/tanks')}${tab('bunker', '#/fuel/bunker')}</nav>`;
}

function engErrCard(root, on, e) {
  root.innerHTML = engTabsHTML(on);
  root.appendChild(el('div', {class: 'card err', role: 'alert', text: errText(e)}));
}

// The card of suggested tanks (or machines) for a ship without any; a failed request, the
// route's 404 included, is no suggestion.
async function engSuggestCard(root, manual, what) {
  const kind = what === 'machines' ? 'machines' : 'tanks';
  let s = null;
  try {
    s = await api('/api/eng/suggest');
  } catch (e) {
    s = null;
  }
  const items = s && Array.isArray(s[kind]) ? s[kind] : [];
  const card = el('section', {class: 'card eng-suggest'});
  const M = kind === 'machines' ? 'M' : '';
  if (!items.length) {
    if (!manual) return;
    card.appendChild(el('p', {text: t('eng.sg.none' + M)}));
    card.appendChild(el('a', {class: 'btn', href: manual, text: t('eng.sg.manual' + M)}));
    root.appendChild(card);
    return;
  }
  const from = s.tanksFrom === 'reports' ? 'eng.sg.fromReports' : s.tanksFrom === 'mail' ? 'eng.sg.fromMail' : 'eng.sg.fromDefault';
  card.innerHTML = `<h3>${esc(t('eng.sg.' + kind))}</h3>` + (M ? '' : `<p class="muted">${esc(t(from))}</p>`) +
    `<ul class="eng-sg-list">${items.map((x) => `<li>${x.grade ? engBadge(x.grade) + ' ' : ''}${esc(x.name)}</li>`).join('')}</ul>` +
    (M ? '' : `<p>${esc(t('eng.sg.text'))}</p>`) + '<div class="row"><button type="button" class="btn primary" id="engSgAdd">' +
    `${esc(t('eng.sg.add', items.length))}</button>` +
    (manual ? ` <a href="${manual}">${esc(t('eng.sg.byHand'))}</a>` : '') + '</div>';
  root.appendChild(card);
  onClick('engSgAdd', (ev) => once(ev.currentTarget, async () => {
    try {
      await api('/api/eng/suggest', {body: {what: kind}});
      toast(t('eng.sg.added', items.length));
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
      ENG_GRADES.map((g) => `<td class="num">${rob(x, g)}</td>`).join('') + '</tr>').join('') + '</tbody></table>' +
    (st.total > st.rounds.length ? `<button type="button" class="btn sm" id="engOlder">${esc(t('list.earlier'))}</button>` : '');
}

// The rounds a page of the list holds; the list goes back a page at a time.
const ENG_PAGE = 30;

// Puts the previous rounds into their card and binds their clicks and the next page.
function engPrevDraw(st) {
  $('engPrev').innerHTML = engPrevHTML(st);
  $('engPrev').querySelectorAll('tr[data-id]').forEach((tr) => tr.addEventListener('click', () => {
    window.location.hash = '#/fuel?id=' + encodeURIComponent(tr.dataset.id);
  }));
  if ($('engOlder')) {
    onClick('engOlder', (ev) => once(ev.currentTarget, async () => {
      try {
        const more = await api('/api/eng/rounds?' + new URLSearchParams({limit: ENG_PAGE, offset: st.rounds.length}));
        const have = new Set(st.rounds.map((x) => x.id));
        st.rounds = st.rounds.concat(((more && more.rounds) || []).filter((x) => !have.has(x.id)));
        st.total = (more && more.total) || 0;
      } catch (e) {
        toastErr(e);
        return;
      }
      engPrevDraw(st);
    }));
  }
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
  engPrevDraw(st);
  bindInputs(root);
  const form = root.querySelector('.card');
  const changed = () => {
    st.dirty = true;
    clearTimeout(st.timer);
    st.timer = setTimeout(() => engCalc(root, st), 180);
  };
  form.addEventListener('input', changed);
  form.addEventListener('change', changed);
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
    [one, list] = await Promise.all([api('/api/eng/round?id=' + encodeURIComponent(id)), api('/api/eng/rounds?limit=' + ENG_PAGE)]);
  } catch (e) {
    if (!stale()) engErrCard(root, 'round', e);
    return;
  }
  if (stale()) return;
  const st = {round: one.round || {lines: []}, tanks: one.tanks || [], bdn: one.bdn || {},
    rounds: (list && list.rounds) || [], total: (list && list.total) || 0, calc: null, dirty: false, seq: 0, timer: null, isNew: id === 'new'};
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
    if (r.sub === 'cons') return navConsTab(root, r, stale);
    if (r.sub === 'bunker') return engBunkerTab(root, r, stale);
    return engRoundTab(root, r, stale);
  },
  // A new language redraws the open tab; the sounding tab keeps what was typed.
  relang() {
    const root = $('v-fuel');
    const st = this.st;
    if (st && ROUTE.sub === 'bunker' && root && root.querySelector('.bk-form')) {
      st.check = engBkCollect(root, st);
      return engBkDraw(root, st);
    }
    if (!root || !st || ROUTE.sub !== '' || !root.querySelector('.eng-lines')) return rerender(false);
    st.round = engCollect(root, st);
    engRoundDraw(root, st);
  },
};

// ---- bunkering vs BDN ----

// A signed figure: "+" before a positive value.
function engSigned(v, dec, plain) {
  const n = Number(v) || 0;
  return (n > 0 ? '+' : '') + (plain ? String(n) : nf(n, dec, true));
}

function engBkNew() {
  return {id: '', date: shipToday(), time: '', tz: Number(P().tz) || 0,
    port: typeof curPortName === 'function' ? curPortName() : '', grade: 'vlsfo', basis: 'air', issuedBy: 'master',
    threshold: null, bdnQty: null, bdnDens: null, sulphur: null, shipQty: null, before: '', after: '',
    bdn: '', supplier: '', barge: '', reportId: ''};
}

function engBkRoundLabel(x) {
  return (x.when ? fmtDateTime(x.when, x.tz) : '—') + ' · ' + (x.place || '') +
    (x.kind && x.kind !== 'routine' ? ' · ' + t('eng.kind.' + x.kind) : '');
}

function engBkFormHTML(st) {
  const c = st.check;
  const numV = (v) => (v === null || v === undefined ? '' : String(v));
  const seg = (name, list, cur) => `<div class="seg" role="group" data-seg="${name}">` + list.map(([v, l]) =>
    `<button type="button" class="btn sm${v === cur ? ' on' : ''}" data-v="${esc(v)}" aria-pressed="${v === cur}">${esc(l)}</button>`).join('') + '</div>';
  const reps = [['', '—']].concat(st.list.reports.map((r) => {
    const f = r.fields || {};
    return [r.id, `${f.port || ''} · ${String(f.grade || '').toUpperCase()} ${f.qty || ''} t · BDN ${f.bdn || '—'} · ` +
      `${fmtDateIn(f.date || '')} ${f.time || ''}`.trim()];
  }));
  const rounds = [['', '—']].concat(st.list.rounds.map((x) => [x.id, engBkRoundLabel(x)]));
  const stored = !!(c.id && st.list.list.some((x) => x.id === c.id));
  return `<section class="card bk-form"><h3>${esc(t('eng.bk.h'))}` +
    (c.id ? ` <a href="#/fuel/bunker?id=new" class="sm">${esc(t('eng.bk.new'))}</a>` : '') + '</h3><div class="grid">' +
    fieldHTML({id: 'bkRep', kind: 'select', label: t('eng.bk.fromRep'), value: c.reportId || '', opts: reps}) +
    fieldHTML({id: 'bkPort', label: t('eng.bk.port'), value: c.port || ''}) +
    fieldHTML({id: 'bkDate', kind: 'date', label: t('eng.f.date'), value: c.date || ''}) +
    fieldHTML({id: 'bkTime', kind: 'time', label: t('eng.f.time'), value: c.time || ''}) +
    `<div class="fld"><span class="fld-l">${esc(t('eng.bk.grade'))}</span>` +
    seg('grade', ENG_GRADES.map((g) => [g, g.toUpperCase()]), c.grade) + '</div>' +
    fieldHTML({id: 'bkBdn', label: t('eng.bk.bdn'), value: c.bdn || '', cls: 'mono'}) +
    fieldHTML({id: 'bkSupplier', label: t('eng.bk.supplier'), value: c.supplier || ''}) +
    fieldHTML({id: 'bkBarge', label: t('eng.bk.barge'), value: c.barge || ''}) +
    fieldHTML({id: 'bkQty', kind: 'number', label: t('eng.bk.qty'), step: 0.1, value: numV(c.bdnQty)}) +
    fieldHTML({id: 'bkDens', kind: 'number', label: t('eng.bk.dens'), step: 0.0005, value: numV(c.bdnDens)}) +
    fieldHTML({id: 'bkS', kind: 'number', label: t('eng.bk.sulphur'), step: 0.01, value: numV(c.sulphur)}) +
    fieldHTML({id: 'bkBasis', kind: 'select', label: t('eng.bk.basis'), value: c.basis === 'vacuum' ? 'vacuum' : 'air',
      opts: [['air', t('eng.bk.air')], ['vacuum', t('eng.bk.vacuum')]]}) + '</div>' +
    `<h4>${esc(t('eng.bk.ship'))}</h4><div class="grid">` +
    fieldHTML({id: 'bkBefore', kind: 'select', label: t('eng.bk.before'), value: c.before || '', opts: rounds}) +
    fieldHTML({id: 'bkAfter', kind: 'select', label: t('eng.bk.after'), value: c.after || '', opts: rounds}) +
    fieldHTML({id: 'bkShip', kind: 'number', label: t('eng.bk.shipQty'), step: 0.001, value: numV(c.shipQty), hint: t('eng.bk.shipHint')}) +
    fieldHTML({id: 'bkThr', kind: 'number', label: t('eng.bk.thr'), step: 0.1, value: numV(c.threshold)}) +
    `<div class="fld"><span class="fld-l">${esc(t('eng.bk.issued'))}</span>` +
    seg('issuedBy', [['master', t('eng.bk.master')], ['chief', t('eng.bk.chief')]], c.issuedBy === 'chief' ? 'chief' : 'master') + '</div></div>' +
    `<div class="row"><button type="button" class="btn primary" id="bkSave">${esc(t('eng.bk.save'))}</button>` +
    `<button type="button" class="btn" id="bkReport">${esc(t('eng.bk.report'))}</button>` +
    `<button type="button" class="btn" id="bkOrb">${esc(t('eng.bk.orb'))}</button>` +
    (stored ? `<button type="button" class="btn danger" id="bkDel">${esc(t('eng.del'))}</button>` : '') + '</div></section>';
}

function engBkListHTML(st) {
  const list = st.list.list;
  if (!list.length) return `<p class="muted">${esc(t('eng.bk.none'))}</p>`;
  return `<table class="tbl bk-list"><tbody>` + list.map((x) => {
    const f = x.calc || {};
    const fig = f.haveShip && x.bdnQty ? `${esc(engSigned(f.pct, 2))} % ` + (f.over
      ? `<span class="tag bad">&gt; ${esc(nf(f.thr, 1, true))} %</span>` : '<span class="tag ok">OK</span>') : '';
    return `<tr class="click${x.id === st.check.id ? ' on' : ''}" data-id="${esc(x.id)}"><td>${esc(fmtDateIn(x.date || ''))}</td>` +
      `<td><b>${esc(x.port || '')}</b><div class="muted sm">${esc(String(x.grade || '').toUpperCase())} · BDN ${esc(x.bdn || '—')}</div></td>` +
      `<td class="num">${fig}</td></tr>`;
  }).join('') + '</tbody></table>';
}

// The check as the form holds it; an empty or unreadable number is null.
function engBkCollect(root, st) {
  const c = JSON.parse(JSON.stringify(st.check));
  delete c.calc;
  const val = (id) => fval($(id));
  const num = (id) => engNumIn(val(id)).v;
  c.reportId = val('bkRep');
  c.port = val('bkPort');
  c.date = val('bkDate');
  c.time = val('bkTime');
  c.bdn = val('bkBdn');
  c.supplier = val('bkSupplier');
  c.barge = val('bkBarge');
  c.bdnQty = num('bkQty');
  c.bdnDens = num('bkDens');
  c.sulphur = num('bkS');
  c.basis = val('bkBasis') === 'vacuum' ? 'vacuum' : 'air';
  c.before = val('bkBefore');
  c.after = val('bkAfter');
  c.shipQty = num('bkShip');
  c.threshold = num('bkThr');
  for (const name of ['grade', 'issuedBy']) {
    const on = root.querySelector(`[data-seg="${name}"] .on`);
    if (on) c[name] = on.dataset.v;
  }
  return c;
}

function engBkShow(root, st, f) {
  st.calc = f;
  const c = engBkCollect(root, st);
  const ship = $('bkShip'), thr = $('bkThr');
  ship.placeholder = f.fromRounds ? nf(f.shipQty, 3, true) : '';
  thr.placeholder = nf(f.thr, 1, true);
  for (const x of [ship, thr]) x.classList.toggle('manual', x.value.trim() !== '');
  const box = $('bkRes');
  const parts = [];
  if (!f.haveShip || c.bdnQty === null) {
    parts.push(`<p class="muted">${esc(t('eng.bk.noShip'))}</p>`);
  } else {
    const bad = f.over ? ' bad' : '';
    parts.push(`<div class="eng-figs bk-figs"><span>${esc(t('eng.bk.bdnT'))} <b>${esc(nf(c.bdnQty, 3, true))}</b></span>` +
      `<span>${esc(t('eng.bk.shipT'))} <b>${esc(nf(f.shipQty, 3, true))}</b></span>` +
      `<span class="${bad}">${esc(t('eng.bk.diff'))} <b>${esc(engSigned(f.diff, 3))}</b></span>` +
      `<span class="${bad}">${esc(t('eng.bk.pct'))} <b>${esc(engSigned(f.pct, 2) + ' %')}</b></span></div>` +
      `<p class="box ${f.over ? 'bad' : 'ok'} bk-verdict">${esc(t(f.over ? 'eng.bk.over' : 'eng.bk.ok', nf(f.thr, 1, true)))}</p>`);
  }
  for (const w of f.warn || []) parts.push(`<p class="box warn">${esc(has('eng.bk.w.' + w) ? t('eng.bk.w.' + w) : w)}</p>`);
  if ((f.tanks || []).length) {
    parts.push(`<table class="tbl bk-tanks"><thead><tr><th>${esc(t('eng.c.tank'))}</th><th class="num">${esc(t('eng.kind.before'))}</th>` +
      `<th class="num">${esc(t('eng.kind.after'))}</th><th class="num">${esc(t('eng.bk.recv'))}</th></tr></thead><tbody>` +
      f.tanks.map((q) => `<tr><td>${esc(q.name || q.tank)}</td><td class="num">${esc(nf(q.before, 3, true))}</td>` +
        `<td class="num">${esc(nf(q.after, 3, true))}</td><td class="num"><b>${esc(nf(q.recv, 3, true))}</b></td></tr>`).join('') + '</tbody></table>');
  }
  const old = $('bkLetter');
  const own = old && st.letterOwn ? old.value : null;
  if (f.protest) {
    parts.push(`<h4>${esc(t('eng.bk.protest'))}</h4><p class="hint">${esc(t('eng.bk.protestD'))}</p>` +
      '<textarea class="inp mono" id="bkLetter" rows="14"></textarea>' +
      `<div class="row"><button type="button" class="btn" id="bkCopy">${esc(t('eng.bk.copy'))}</button>` +
      `<button type="button" class="btn" id="bkMail">${esc(t('eng.bk.mail'))}</button></div>`);
  }
  box.innerHTML = parts.join('');
  const letter = $('bkLetter');
  if (!letter) return;
  letter.value = own !== null ? own : f.protest;
  letter.addEventListener('input', () => { st.letterOwn = true; });
  onClick('bkCopy', () => copyText(letter.value));
  onClick('bkMail', (ev) => once(ev.currentTarget, async () => {
    const p = P();
    const to = [];
    for (const g of p.groups || [])
      if (g.kind === 'technical' || g.kind === 'company')
        for (const a of g.emails || []) if (to.indexOf(a) < 0) to.push(a);
    const cur = engBkCollect(root, st);
    const pre = String(p.prefix || '').trim();
    const subject = (pre ? pre + ' ' : '') + String(p.vessel || '').toUpperCase() + ' / Note of Protest / Bunkers ' +
      String(cur.grade || '').toUpperCase() + ' / ' + String(cur.port || '').toUpperCase();
    try {
      draftToast(await api('/api/draft', {body: {to, subject, body: letter.value}}), 1);
    } catch (e) {
      toastErr(e);
    }
  }));
}

async function engBkCalc(root, st) {
  const seq = ++st.seq;
  try {
    const f = await api('/api/eng/bunker/calc', {body: engBkCollect(root, st)});
    if (VIEWS.fuel.st !== st || seq !== st.seq) return;
    engBkShow(root, st, f || {});
  } catch (e) {
    // the result card keeps what it shows
  }
}

// Saves the check; the stored check, or null after a shown error.
async function engBkSave(root, st, quiet) {
  if (blockInvalid(root)) return null;
  try {
    const res = await api('/api/eng/bunkers', {body: {check: engBkCollect(root, st)}});
    const c = res && res.check ? res.check : null;
    if (!c) return null;
    delete c.calc;
    st.check = c;
    st.dirty = false;
    if (!quiet) toast(t('eng.bk.saved'));
    return c;
  } catch (e) {
    toastErr(e);
    return null;
  }
}

function engBkReportHash(root, st) {
  const c = engBkCollect(root, st);
  const f = st.calc || {};
  const q = new URLSearchParams();
  const put = (k, v) => {
    if (v !== null && v !== undefined && String(v) !== '') q.set(k, String(v));
  };
  put('port', c.port);
  put('date', c.date);
  put('time', c.time);
  put('grade', c.grade);
  put('qty', c.bdnQty);
  put('bdn', c.bdn);
  put('supplier', [c.supplier, c.barge].filter((x) => x).join(' / '));
  put('density', c.bdnDens);
  put('sulphur', c.sulphur);
  put('tz', c.tz);
  const robOf = (id) => {
    const r = st.list.rounds.find((x) => x.id === id);
    const tt = r && (r.totals || []).find((x) => x.grade === c.grade);
    return tt ? tt.rob : '';
  };
  put('robBefore', robOf(c.before));
  put('robAfter', robOf(c.after));
  if (f.haveShip && c.bdnQty !== null) {
    put('remarks', "Ship's figure by soundings " + nf(f.shipQty, 3, true).replace(/\s/g, '') + ' MT vs BDN ' +
      String(c.bdnQty) + ' MT, difference ' + engSigned(f.diff, 3, true) + ' MT (' + engSigned(f.pct, 2, true) + '%).' +
      (f.over ? ' Note of protest issued.' : ''));
  }
  return '#/reports/bunker?' + q.toString();
}

function engBkDraw(root, st) {
  root.innerHTML = engTabsHTML('bunker') + '<div class="eng-bk">' + engBkFormHTML(st) +
    `<section class="card"><h3>${esc(t('eng.bk.res'))}</h3><div id="bkRes"></div></section></div>` +
    `<section class="card"><h3>${esc(t('eng.bk.list'))}</h3><div id="bkList">${engBkListHTML(st)}</div></section>`;
  bindInputs(root);
  const form = root.querySelector('.bk-form');
  const changed = () => {
    st.dirty = true;
    clearTimeout(st.timer);
    st.timer = setTimeout(() => engBkCalc(root, st), 200);
  };
  form.addEventListener('input', changed);
  form.addEventListener('change', changed);
  form.querySelectorAll('[data-seg] button').forEach((b) => b.addEventListener('click', () => {
    b.parentNode.querySelectorAll('button').forEach((x) => {
      x.classList.toggle('on', x === b);
      x.setAttribute('aria-pressed', String(x === b));
    });
    changed();
  }));
  $('bkRep').addEventListener('change', () => {
    const r = st.list.reports.find((x) => x.id === fval($('bkRep')));
    if (!r) return;
    const f = r.fields || {};
    const take = (key, id) => {
      const v = String(f[key] || '').trim();
      if (v) setFval($(id), v);
    };
    take('port', 'bkPort');
    take('date', 'bkDate');
    take('time', 'bkTime');
    take('bdn', 'bkBdn');
    take('qty', 'bkQty');
    take('density', 'bkDens');
    take('sulphur', 'bkS');
    const sup = String(f.supplier || '').trim();
    if (sup) {
      const i = sup.indexOf('/');
      setFval($('bkSupplier'), (i < 0 ? sup : sup.slice(0, i)).trim());
      if (i >= 0) setFval($('bkBarge'), sup.slice(i + 1).trim());
    }
    const g = String(f.grade || '').trim().toLowerCase();
    const btn = form.querySelector(`[data-seg="grade"] [data-v="${CSS.escape(g)}"]`);
    if (btn) btn.click();
    if (/^[+-]?\d+$/.test(String(f.tz || '').trim())) st.check.tz = Number(f.tz);
    changed();
  });
  root.querySelectorAll('#bkList tr[data-id]').forEach((tr) => tr.addEventListener('click', () => {
    window.location.hash = '#/fuel/bunker?id=' + encodeURIComponent(tr.dataset.id);
  }));
  onClick('bkSave', (ev) => once(ev.currentTarget, async () => {
    const c = await engBkSave(root, st, false);
    if (!c) return;
    const next = '#/fuel/bunker?id=' + encodeURIComponent(c.id);
    if (curHash() === next) rerender(false);
    else window.location.hash = next;
  }));
  onClick('bkReport', () => {
    const next = engBkReportHash(root, st);
    st.dirty = false;
    window.location.hash = next;
  });
  onClick('bkOrb', (ev) => once(ev.currentTarget, async () => {
    let id = st.check.id;
    if (st.dirty || !id || !st.list.list.some((x) => x.id === id)) {
      const c = await engBkSave(root, st, true);
      if (!c) return;
      id = c.id;
    }
    window.location.hash = '#/orb?op=h&bunker=' + encodeURIComponent(id);
  }));
  if ($('bkDel')) {
    onClick('bkDel', (ev) => once(ev.currentTarget, async () => {
      if (!(await confirmBox(t('eng.del'), t('eng.bk.delQ', st.check.bdn || ''), t('eng.del'), true))) return;
      try {
        await api('/api/eng/bunkers', {body: {delete: st.check.id}});
        st.dirty = false;
        window.location.hash = '#/fuel/bunker?id=new';
      } catch (e) {
        toastErr(e);
      }
    }));
  }
  if (st.calc) engBkShow(root, st, st.calc);
  engBkCalc(root, st);
}

async function engBunkerTab(root, r, stale) {
  let list;
  try {
    list = await api('/api/eng/bunkers');
  } catch (e) {
    if (!stale()) engErrCard(root, 'bunker', e);
    return;
  }
  if (stale()) return;
  list = {list: list.list || [], reports: list.reports || [], rounds: list.rounds || [], threshold: list.threshold};
  const id = (r.q && r.q.get('id')) || '';
  const found = id === 'new' ? null : list.list.find((x) => x.id === id) || list.list[0];
  const check = found ? JSON.parse(JSON.stringify(found)) : engBkNew();
  delete check.calc;
  const st = {list, check, calc: null, dirty: false, seq: 0, timer: null, letterOwn: false};
  VIEWS.fuel.st = st;
  engBkDraw(root, st);
}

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
  if (head) head.after(btn);  // beside the heading, which stays its own text
  if (snd) box.insertBefore(el('p', {class: 'hint eng-robnote', text: note}), box.firstChild);
}

// ---- Oil Record Book ----

const ORB_OPS = [['C', ['c11', 'c114', 'c121', 'c122', 'c123', 'c124']], ['D', ['d']], ['E', ['e16', 'e17', 'e18']],
  ['F', ['f']], ['G', ['g']], ['H', ['h']], ['I', ['i']]];
// Each operation's inputs: [key, kind, d-method]. Kinds: num, text, time, date, area, sludge (sludge
// tanks), all (all tanks), bilge (bilge tanks first), src (bilge wells and bilge tanks), auto.
const ORB_FORMS = {
  c114: [['qty', 'num'], ['tank', 'sludge'], ['src', 'text'], ['tot', 'auto']],
  c121: [['qty', 'num'], ['tank', 'sludge'], ['port', 'text'], ['facility', 'text'], ['receipt', 'text'], ['ret', 'auto']],
  c122: [['qty', 'num'], ['tank', 'sludge'], ['to', 'all'], ['ret', 'auto'], ['tot', 'auto']],
  c123: [['qty', 'num'], ['tank', 'sludge'], ['start', 'time'], ['stop', 'time'], ['ret', 'auto']],
  c124: [['qty', 'num'], ['tank', 'sludge'], ['method', 'text'], ['ret', 'auto']],
  d: [['qty', 'num'], ['src', 'src'], ['ret', 'auto'], ['start', 'time'], ['stop', 'time'],
    ['posStart', 'text', '15.1'], ['posStop', 'text', '15.1'], ['port', 'text', '15.2'], ['facility', 'text', '15.2'],
    ['receipt', 'text', '15.2'], ['to', 'bilge', '15.3'], ['tot', 'auto', '15.3']],
  e16: [['time', 'time'], ['pos', 'text']],
  e17: [['time', 'time'], ['to', 'bilge']],
  e18: [['time', 'time']],
  f: [['time', 'time'], ['okDate', 'date'], ['okTime', 'time'], ['reason', 'area']],
  g: [['time', 'time'], ['pos', 'text'], ['qty', 'text'], ['type', 'text'], ['circ', 'area']],
  h: [['place', 'text'], ['start', 'time'], ['stop', 'time'], ['stopDate', 'date'], ['fuel', 'fuel'], ['sulphur', 'num'],
    ['rows', 'rows'], ['lo', 'text'], ['loTank', 'text'], ['loQty', 'num'], ['loTot', 'num']],
  i: [['text', 'area']],
};
const ORB_HOW = ['15.1', '15.2', '15.3'];

function orbFieldLabel(op, key) {
  if (key === 'src' && op === 'c114') return t('orb.f.srcC');
  if (key === 'qty' && op === 'g') return t('orb.f.qtyG');
  if (key === 'q') return t('orb.f.inTank');
  if (/^t\d$/.test(key)) return t('orb.f.rowTank');
  if (/^q\d$/.test(key)) return t('orb.f.rowAdded');
  if (/^c\d$/.test(key)) return t('orb.f.rowNow');
  return has('orb.f.' + key) ? t('orb.f.' + key) : key;
}

// One book line as plain text: date to 11, code to 4, item to 5, then the record.
function orbLineText(l) {
  return [String(l.date || '').padEnd(11), String(l.code || '').padEnd(4), String(l.item || '').padEnd(5),
    String(l.record || '')].join(' ').replace(/\s+$/, '');
}

function orbLinesText(lines) {
  return (lines || []).map(orbLineText).join('\n');
}

function orbTankHead(name) {
  const s = String(name || '');
  return s.length > 14 ? s.slice(0, 13) + '…' : s;
}

function orbLinesTable(lines) {
  const rows = (lines || []).map((l) => {
    const sig = !l.code && !l.item && /^Signed:/.test(l.record || '');
    return `<tr${sig ? ' class="orb-sig"' : ''}><td>${esc(l.date || '')}</td><td>${esc(l.code || '')}</td>` +
      `<td>${esc(l.item || '')}</td><td>${esc(l.record || '')}</td></tr>`;
  }).join('');
  return `<table class="tbl orb-lines"><thead><tr><th>${esc(t('orb.c.date'))}</th><th>${esc(t('orb.c.code'))}</th>` +
    `<th>${esc(t('orb.c.item'))}</th><th>${esc(t('orb.c.record'))}</th></tr></thead><tbody>${rows}</tbody></table>`;
}

function orbTabsHTML(on) {
  const tab = (k, href) => `<a class="tab${on === k ? ' on' : ''}" href="${href}"` +
    (on === k ? ' aria-current="page"' : '') + `>${esc(t('orb.tab.' + k))}</a>`;
  return `<nav class="tabbar orb-tabs">${tab('entry', '#/orb')}${tab('log', '#/orb/log')}${tab('tanks', '#/orb/tanks')}</nav>`;
}

function orbWeekHTML(st, withBtn) {
  const w = st.d.today && st.d.today.orbWeek;
  if (!(Number(w) >= 7)) return '';
  return `<div class="box warn orb-week">${esc(t('orb.week', w))} ` + (withBtn
    ? `<button type="button" class="btn sm" id="orbC11">${esc(t('orb.c11btn'))}</button>`
    : `<a href="#/orb?op=c11">${esc(t('orb.c11btn'))}</a>`) + '</div>';
}

function orbTankOpts(st, kind) {
  const tanks = st.d.tanks || [];
  const byKind = (k) => tanks.filter((x) => (x.kind === 'bilge' ? 'bilge' : 'sludge') === k);
  let list = tanks;
  if (kind === 'sludge') list = byKind('sludge');
  if (kind === 'bilge') list = byKind('bilge').concat(byKind('sludge'));
  const opts = [['', '']].concat(list.map((x) => [x.id, x.name]));
  if (kind === 'src') return [['bilges', t('orb.bilges')]].concat(byKind('bilge').map((x) => [x.id, x.name]));
  return opts;
}

function orbInputHTML(st, op, key, kind, v) {
  const id = 'orbF-' + key;
  const label = orbFieldLabel(op, key);
  const val = v === undefined ? '' : v;
  if (kind === 'sludge' || kind === 'all' || kind === 'bilge' || kind === 'src') {
    return fieldHTML({id, kind: 'select', label, value: val || (kind === 'src' ? 'bilges' : ''), opts: orbTankOpts(st, kind)});
  }
  if (kind === 'fuel') return fieldHTML({id, kind: 'select', label, value: val, opts: [['', ''], ['hfo', 'HFO'], ['vlsfo', 'VLSFO'], ['mgo', 'MGO']]});
  if (kind === 'area') return fieldHTML({id, kind: 'textarea', label, value: val, rows: 3});
  if (kind === 'auto') return fieldHTML({id, kind: 'number', label, value: val, step: 0.01, cls: 'orb-auto'});
  if (kind === 'num') return fieldHTML({id, kind: 'number', label, value: val, step: 0.01});
  return fieldHTML({id, kind: kind === 'time' || kind === 'date' ? kind : 'text', label, value: val});
}

function orbRowsHTML(st, f) {
  const names = (st.fuelTanks || []).map((x) => `<option value="${esc(x)}"></option>`).join('');
  const cell = (k) => `<input type="text" class="inp" name="${k}" id="orbF-${k}" value="${esc(f[k] || '')}"` +
    (k[0] === 't' ? ' list="orbFuelTanks"' : ' inputmode="decimal"') + ` aria-label="${esc(orbFieldLabel('h', k))}">`;
  let rows = '';
  for (let i = 1; i <= 4; i++) rows += `<tr><td>${cell('t' + i)}</td><td>${cell('q' + i)}</td><td>${cell('c' + i)}</td></tr>`;
  return `<datalist id="orbFuelTanks">${names}</datalist><table class="tbl orb-rows"><thead><tr>` +
    `<th>26.3 ${esc(t('orb.f.rowTank'))}</th><th>${esc(t('orb.f.rowAdded'))}</th><th>${esc(t('orb.f.rowNow'))}</th></tr></thead>` +
    `<tbody>${rows}</tbody></table>`;
}

function orbOpFormHTML(st) {
  const e = st.entry;
  const f = e.f || {};
  const op = e.op;
  if (op === 'c11') {
    const tanks = (st.d.tanks || []).filter((x) => x.kind !== 'bilge');
    const before = (st.prev && st.prev.before) || {};
    return `<table class="tbl orb-c11"><thead><tr><th>11.1 ${esc(t('orb.c.tank'))}</th><th class="num">11.2 ${esc(t('orb.c.cap'))}</th>` +
      `<th>11.3 ${esc(t('orb.f.inTank'))}</th></tr></thead><tbody>` + tanks.map((x) => `<tr><td>${esc(x.name)}</td>` +
      `<td class="num">${esc(nf(x.capacity || 0, 2, true))}</td><td><input type="text" class="inp" inputmode="decimal" name="q:${esc(x.id)}"` +
      ` value="${esc(f['q:' + x.id] || '')}" placeholder="${esc(before[x.id] !== undefined ? nf(before[x.id], 2, true) : '')}"` +
      ` aria-label="${esc(x.name)}"></td></tr>`).join('') + '</tbody></table>';
  }
  const how = op === 'd' ? (f.how || '15.1') : '';
  let out = '';
  if (op === 'd') {
    out += `<div class="fld"><span class="fld-l">${esc(t('orb.f.how'))}</span><div class="seg" role="group" data-seg="how">` +
      ORB_HOW.map((h) => `<button type="button" class="btn sm${h === how ? ' on' : ''}" data-v="${h}" aria-pressed="${h === how}">` +
        `${esc(t('orb.how.' + h.replace('.', '_')))}</button>`).join('') + '</div></div>';
  }
  out += '<div class="grid">';
  for (const [key, kind, m] of ORB_FORMS[op] || []) {
    if (m && m !== how) continue;
    if (kind === 'rows') {
      out += '</div>' + orbRowsHTML(st, f) + '<div class="grid">';
      continue;
    }
    out += orbInputHTML(st, op, key, kind, f[key]);
  }
  return out + '</div>';
}

function orbEntryHTML(st) {
  const e = st.entry;
  const ops = ORB_OPS.map(([sec, codes]) => `<optgroup label="${esc(t('orb.sec.' + sec))}">` +
    codes.map((c) => `<option value="${c}"${c === e.op ? ' selected' : ''}>${esc(t('orb.op.' + c))}</option>`).join('') +
    '</optgroup>').join('');
  const noTanks = !(st.d.tanks || []).length;
  return orbTabsHTML('entry') + `<div class="box info">${esc(t('orb.info'))}</div>` +
    (noTanks ? `<div class="box warn">${esc(t('orb.noTanks'))} <a href="#/orb/tanks">${esc(t('orb.tab.tanks'))}</a></div>`
      : e.op !== 'c11' ? orbWeekHTML(st, true) : '') +
    '<div class="orb-cols"><section class="card orb-form"><div class="grid">' +
    `<label class="fld" for="orbOp"><span class="fld-l">${esc(t('orb.op'))}</span><span class="fld-in">` +
    `<select id="orbOp" class="inp">${ops}</select></span></label>` +
    fieldHTML({id: 'orbDate', kind: 'date', label: t('orb.c.date'), value: e.date}) + '</div>' +
    (st.note ? '<p class="hint orb-note"></p>' : '') +
    `<h4>${esc(t('orb.op.' + e.op))}</h4><div id="orbOpForm">${orbOpFormHTML(st)}</div><div class="grid">` +
    fieldHTML({id: 'orbOfficer', label: t('orb.f.officer'), value: e.officer || ''}) +
    fieldHTML({id: 'orbRank', label: t('orb.f.rank'), value: e.rank || ''}) + '</div>' +
    `<div class="row"><button type="button" class="btn primary" id="orbSave">${esc(t(st.editing ? 'orb.saveEdit' : 'orb.add'))}</button>` +
    `<button type="button" class="btn" id="orbCopy">${esc(t('orb.copy'))}</button></div></section>` +
    `<section class="card"><h3>${esc(t('orb.lines'))}</h3><div id="orbPrev"></div></section>` +
    `<section class="card"><h3>${esc(t('orb.qty'))}</h3><div id="orbQty"></div></section></div>`;
}

// The entry as the form holds it.
function orbCollect(root, st) {
  const e = JSON.parse(JSON.stringify(st.entry));
  e.date = fval($('orbDate'));
  e.officer = fval($('orbOfficer'));
  e.rank = fval($('orbRank'));
  const f = {};
  root.querySelectorAll('#orbOpForm [name]').forEach((x) => {
    const v = fval(x);
    if (v !== '') f[x.name.replace(/^orbF-/, '')] = v;
  });
  if (e.op === 'd') {
    const on = root.querySelector('[data-seg="how"] .on');
    f.how = on ? on.dataset.v : '15.1';
  }
  e.f = f;
  delete e.lines;
  delete e.after;
  delete e.warn;
  return e;
}

function orbShowPreview(root, st, p) {
  st.prev = p;
  const tanks = st.d.tanks || [];
  const name = (id) => (tanks.find((x) => x.id === id) || {}).name || id;
  const warn = p.warn || [];
  const need = warn.filter((w) => w.startsWith('req:')).map((w) => orbFieldLabel(st.entry.op, w.slice(4)));
  const box = $('orbPrev');
  const lines = p.lines || [];
  const body = lines.filter((l) => !(!l.code && !l.item && /^Signed:/.test(l.record || '')));
  const sig = lines.filter((l) => !l.code && !l.item && /^Signed:/.test(l.record || ''));
  box.innerHTML = orbLinesTable(body) + (sig.length ? `<p class="orb-sigline"></p>` : '') +
    (need.length ? `<p class="box warn orb-need"></p>` : '') +
    warn.filter((w) => w.startsWith('negTank:') || w.startsWith('overTank:')).map((w) => `<p class="box bad orb-alarm" data-w="${esc(w)}"></p>`).join('');
  if (sig.length) box.querySelector('.orb-sigline').textContent = sig.map((l) => l.record).join(' ');
  if (need.length) box.querySelector('.orb-need').textContent = t('orb.need', need.join(', '));
  box.querySelectorAll('.orb-alarm').forEach((x) => {
    const [kind, id] = x.dataset.w.split(/:(.*)/);
    x.textContent = t(kind === 'negTank' ? 'orb.neg' : 'orb.over', name(id));
  });
  const before = p.before || {}, after = p.after || {};
  $('orbQty').innerHTML = `<table class="tbl orb-qty"><thead><tr><th></th><th class="num">${esc(t('orb.before'))}</th>` +
    `<th class="num">${esc(t('orb.after'))}</th><th class="num">${esc(t('orb.c.cap'))}</th></tr></thead><tbody>` +
    tanks.map((x) => {
      const b = Number(before[x.id]) || 0, a = Number(after[x.id] !== undefined ? after[x.id] : b);
      return `<tr><td>${esc(x.name)} <span class="muted sm">${x.kind === 'bilge' ? '3.3' : '3.1'}</span></td>` +
        `<td class="num">${esc(nf(b, 2, true))}</td><td class="num">${Math.abs(a - b) > 0.000001 ? '<b>' : ''}${esc(nf(a, 2, true))}` +
        `${Math.abs(a - b) > 0.000001 ? '</b>' : ''}</td><td class="num">${esc(nf(x.capacity || 0, 2, true))}</td></tr>`;
    }).join('') + '</tbody></table>';
  const f = orbCollect(root, st).f;
  const auto = (key, tank) => {
    const x = $('orbF-' + key);
    if (!x) return;
    x.placeholder = tank && after[tank] !== undefined ? nf(after[tank], 2, true) : '';
    x.classList.toggle('manual', x.value.trim() !== '');
  };
  auto('ret', f.tank || f.src);
  auto('tot', st.entry.op === 'c114' ? f.tank : f.to);
  const c11 = root.querySelectorAll('.orb-c11 [name]');
  c11.forEach((x) => {
    const id = x.name.slice(2);
    x.placeholder = before[id] !== undefined ? nf(before[id], 2, true) : '';
  });
}

async function orbPreview(root, st) {
  const seq = ++st.seq;
  const e = orbCollect(root, st);
  try {
    const p = await api('/api/eng/orb/preview', {body: e});
    if (VIEWS.orb.st !== st || seq !== st.seq) return null;
    orbShowPreview(root, st, p || {});
    return p;
  } catch (x) {
    return null;
  }
}

function orbEntryDraw(root, st) {
  root.innerHTML = orbEntryHTML(st);
  const note = root.querySelector('.orb-note');
  if (note) note.textContent = st.note;
  bindInputs(root);
  const form = root.querySelector('.orb-form');
  const changed = () => {
    st.dirty = true;
    clearTimeout(st.timer);
    st.timer = setTimeout(() => orbPreview(root, st), 200);
  };
  form.addEventListener('input', changed);
  form.addEventListener('change', (ev) => {
    if (ev.target.id !== 'orbOp') changed();
  });
  $('orbOp').addEventListener('change', () => {
    const e = orbCollect(root, st);
    st.entry = Object.assign(e, {op: fval($('orbOp')), f: {}});
    st.note = '';
    st.dirty = true;
    orbEntryDraw(root, st);
  });
  form.querySelectorAll('[data-seg="how"] button').forEach((b) => b.addEventListener('click', () => {
    st.entry = orbCollect(root, st);
    st.entry.f.how = b.dataset.v;
    st.dirty = true;
    orbEntryDraw(root, st);
  }));
  if ($('orbC11')) {
    onClick('orbC11', () => {
      const e = orbCollect(root, st);
      st.entry = Object.assign(e, {op: 'c11', f: {}});
      st.note = '';
      orbEntryDraw(root, st);
    });
  }
  onClick('orbSave', (ev) => once(ev.currentTarget, async () => {
    if (blockInvalid(root)) return;
    try {
      st.d = await api('/api/eng/orb/entry?limit=0', {body: {entry: orbCollect(root, st)}});
    } catch (e) {
      toastErr(e);
      return;
    }
    st.dirty = false;
    toast(t('orb.saved'));
    window.location.hash = '#/orb/log';
  }));
  onClick('orbCopy', (ev) => once(ev.currentTarget, async () => {
    const p = await orbPreview(root, st);
    if (p) await copyText(orbLinesText(p.lines));
  }));
  orbPreview(root, st);
}

// Fills the bunkering entry from a bunker check; false when the check is not found.
async function orbFromBunker(st, id) {
  let list;
  try {
    list = await api('/api/eng/bunkers');
  } catch (e) {
    return false;
  }
  const c = ((list && list.list) || []).find((x) => x.id === id);
  if (!c) return false;
  const f = {};
  const put = (k, v) => {
    if (v !== null && v !== undefined && String(v) !== '') f[k] = String(v);
  };
  put('place', c.port);
  put('fuel', c.grade);
  put('sulphur', c.sulphur);
  put('stop', c.time);
  const one = (v) => String(Math.round((Number(v) || 0) * 10) / 10);
  ((c.calc && c.calc.tanks) || []).slice(0, 4).forEach((q, i) => {
    put('t' + (i + 1), q.name || q.tank);
    put('q' + (i + 1), one(q.recv));
    put('c' + (i + 1), one(q.after));
  });
  st.entry.op = 'h';
  if (c.date) st.entry.date = c.date;
  st.entry.f = f;
  st.note = t('orb.fromBunker', c.bdn || c.port || '');
  return true;
}

function orbLogDraw(root, st) {
  const tanks = st.d.tanks || [];
  const state = st.d.state || {};
  const tiles = tanks.map((x) => {
    const q = Number(state[x.id]) || 0, cap = Number(x.capacity) || 0;
    const cls = cap && q > 0.85 * cap ? ' bad' : cap && q > 0.6 * cap ? ' warn' : '';
    return `<div class="tile${cls}"><b>${esc(nf(q, 2, true))}</b><span>${esc(x.name)} · ${esc(nf(cap, 1, true))} m³</span></div>`;
  }).join('');
  const log = (st.d.log || []).slice().reverse();
  const head = `<tr><th>${esc(t('orb.c.date'))}</th><th>${esc(t('orb.c.code'))}</th><th>${esc(t('orb.c.item'))}</th>` +
    `<th>${esc(t('orb.c.record'))}</th>` + tanks.map((x) => `<th class="num" title="${esc(x.name)}">${esc(orbTankHead(x.name))}</th>`).join('') + '</tr>';
  const rows = log.map((e) => (e.lines || []).map((l, i) => `<tr class="click" data-id="${esc(e.id)}"><td>${esc(l.date || '')}</td>` +
    `<td>${esc(l.code || '')}</td><td>${esc(l.item || '')}</td><td>${esc(l.record || '')}</td>` +
    tanks.map((x) => `<td class="num">${i === 0 && (e.after || {})[x.id] !== undefined ? esc(nf(e.after[x.id], 2, true)) : ''}</td>`).join('') +
    '</tr>').join('')).join('');
  root.innerHTML = orbTabsHTML('log') + (tanks.length ? orbWeekHTML(st, false) : '') +
    `<div class="tiles orb-tiles">${tiles}</div><section class="card"><h3>${esc(t('orb.entries'))}</h3><div class="row">` +
    fieldHTML({id: 'orbFrom', kind: 'date', label: t('orb.from'), value: st.from || ''}) +
    fieldHTML({id: 'orbTo', kind: 'date', label: t('orb.to'), value: st.to || ''}) +
    `<button type="button" class="btn" id="orbPdf">PDF</button><button type="button" class="btn" id="orbXlsx">Excel</button>` +
    `<a class="btn" href="#/orb">${esc(t('orb.newEntry'))}</a></div>` +
    (log.length ? `<table class="tbl orb-log"><thead>${head}</thead><tbody>${rows}</tbody></table>`
      : `<p class="muted">${esc(t('orb.none'))}</p>`) +
    (st.d.total > log.length ? `<button type="button" class="btn sm" id="orbOlder">${esc(t('list.earlier'))}</button>` : '') + '</section>';
  bindInputs(root);
  const range = () => {
    const q = new URLSearchParams();
    const a = fval($('orbFrom')), b = fval($('orbTo'));
    if (a) q.set('from', a);
    if (b) q.set('to', b);
    return q;
  };
  onClick('orbPdf', () => {
    if (blockInvalid(root)) return;
    openTab('/api/eng/orb/export?' + range().toString());
  });
  onClick('orbXlsx', () => {
    if (blockInvalid(root)) return;
    const q = range();
    q.set('format', 'xlsx');
    download('/api/eng/orb/export?' + q.toString());
  });
  root.querySelectorAll('.orb-log tr[data-id]').forEach((tr) => tr.addEventListener('click', () => {
    const e = log.find((x) => x.id === tr.dataset.id);
    if (e) orbEntryDialog(root, st, e);
  }));
  if ($('orbOlder')) {
    onClick('orbOlder', (ev) => once(ev.currentTarget, async () => {
      let more;
      try {
        more = await api('/api/eng/orb?' + new URLSearchParams({limit: ORB_PAGE, offset: log.length}));
      } catch (e) {
        toastErr(e);
        return;
      }
      // The older page goes before the entries shown: the log is in book order.
      const have = new Set((st.d.log || []).map((x) => x.id));
      st.d.log = ((more && more.log) || []).filter((x) => !have.has(x.id)).concat(st.d.log || []);
      st.d.total = more && more.total;
      st.from = fval($('orbFrom'));
      st.to = fval($('orbTo'));
      orbLogDraw(root, st);
    }));
  }
}

// The entries a page of the log holds.
const ORB_PAGE = 50;

function orbEntryDialog(root, st, e) {
  const body = el('div', {});
  body.innerHTML = orbLinesTable(e.lines);
  const title = t('orb.op.' + e.op) + ' · ' + fmtDateIn(e.date);
  modal({title, wide: true, body, buttons: [
    {label: t('eng.del'), danger: true, fn: async () => {
      if (!(await confirmBox(t('eng.del'), t('orb.delQ', fmtDateIn(e.date)), t('eng.del'), true))) return false;
      try {
        st.d = await api('/api/eng/orb/entry?limit=' + Math.max(ORB_PAGE, (st.d.log || []).length), {body: {delete: e.id}});
      } catch (x) {
        toastErr(x);
        return false;
      }
      orbLogDraw(root, st);
      return true;
    }},
    {label: t('orb.copy'), keep: true, fn: () => copyText(orbLinesText(e.lines))},
    {label: t('orb.edit'), primary: true, fn: () => { window.location.hash = '#/orb?edit=' + encodeURIComponent(e.id); }},
  ]});
}

function orbTanksDraw(root, st) {
  const rows = st.tanks.map((x, i) => `<tr data-i="${i}"><td><input type="text" class="inp" data-k="name" value="${esc(x.name || '')}"` +
    ` aria-label="${esc(t('orb.tk.name'))}"></td><td><select class="inp" data-k="kind">` +
    `<option value="sludge"${x.kind !== 'bilge' ? ' selected' : ''}>${esc(t('orb.tk.sludge'))}</option>` +
    `<option value="bilge"${x.kind === 'bilge' ? ' selected' : ''}>${esc(t('orb.tk.bilge'))}</option></select></td>` +
    `<td><input type="text" class="inp" inputmode="decimal" data-k="capacity" value="${esc(x.capacity === undefined ? '' : String(x.capacity))}"` +
    ` aria-label="${esc(t('orb.c.cap'))}"></td><td><input type="text" class="inp" inputmode="decimal" data-k="open"` +
    ` value="${esc(x.open === undefined ? '' : String(x.open))}" aria-label="${esc(t('orb.tk.open'))}"></td>` +
    `<td><button type="button" class="btn sm ghost" data-rm="${i}">✕</button></td></tr>`).join('');
  root.innerHTML = orbTabsHTML('tanks') + `<section class="card orb-tk"><h3>${esc(t('orb.tk.h'))} ` +
    `<button type="button" class="btn sm" id="orbTkAdd">${esc(t('orb.tk.add'))}</button></h3><p class="muted">${esc(t('orb.tk.d'))}</p>` +
    `<table class="tbl"><thead><tr><th>${esc(t('orb.tk.name'))}</th><th>${esc(t('orb.tk.item'))}</th><th>${esc(t('orb.c.cap'))}</th>` +
    `<th>${esc(t('orb.tk.open'))}</th><th></th></tr></thead><tbody>${rows}</tbody></table><div class="grid">` +
    fieldHTML({id: 'orbOpen', kind: 'date', label: t('orb.tk.asOf'), value: st.openDate || ''}) +
    fieldHTML({id: 'orbTkOfficer', label: t('orb.tk.sig') + ' — ' + t('orb.f.officer'), value: st.officer || ''}) +
    fieldHTML({id: 'orbTkRank', label: t('orb.f.rank'), value: st.rank || ''}) + '</div>' +
    `<div class="row"><button type="button" class="btn primary" id="orbTkSave">${esc(t('eng.e.save'))}</button></div></section>`;
  bindInputs(root);
  const take = () => {
    const num = (v) => {
      const n = engNumIn(v);
      return n.bad || n.v === null ? 0 : n.v;
    };
    st.tanks = Array.from(root.querySelectorAll('.orb-tk tr[data-i]')).map((tr) => {
      const old = st.tanks[Number(tr.dataset.i)] || {};
      const v = (k) => tr.querySelector(`[data-k="${k}"]`).value;
      return Object.assign({}, old, {name: v('name').trim(), kind: v('kind'), capacity: num(v('capacity')), open: num(v('open'))});
    });
    st.openDate = fval($('orbOpen'));
    st.officer = fval($('orbTkOfficer'));
    st.rank = fval($('orbTkRank'));
  };
  root.querySelector('.orb-tk').addEventListener('input', () => { st.dirty = true; });
  onClick('orbTkAdd', () => {
    take();
    st.tanks.push({id: '', name: '', kind: st.tanks.some((x) => x.kind === 'bilge') ? 'sludge' : 'bilge', capacity: 0, open: 0});
    st.dirty = true;
    orbTanksDraw(root, st);
  });
  root.querySelectorAll('[data-rm]').forEach((b) => b.addEventListener('click', () => {
    take();
    st.tanks.splice(Number(b.dataset.rm), 1);
    st.dirty = true;
    orbTanksDraw(root, st);
  }));
  onClick('orbTkSave', (ev) => once(ev.currentTarget, async () => {
    if (blockInvalid(root)) return;
    take();
    try {
      st.d = await api('/api/eng/orb/settings?limit=0', {body: {tanks: st.tanks, openDate: st.openDate, officer: st.officer, rank: st.rank}});
    } catch (e) {
      toastErr(e);
      return;
    }
    st.dirty = false;
    toast(t('orb.tk.saved'));
    Object.assign(st, {tanks: JSON.parse(JSON.stringify(st.d.tanks || [])), openDate: st.d.openDate, officer: st.d.officer, rank: st.d.rank});
    orbTanksDraw(root, st);
  }));
}

VIEWS.orb = {
  st: null,
  title: () => t('nav.orb'),
  sub: () => t('orb.sub'),
  isDirty() {
    return !!(this.st && this.st.dirty);
  },
  leave() {
    if (this.st) clearTimeout(this.st.timer);
    this.st = null;
  },
  async render(root, r, stale) {
    this.st = null;
    let d, tk;
    try {
      // Each tab asks for what it shows: a page of the log, the entry to edit, or no entries.
      const edit = r.sub ? '' : (r.q && r.q.get('edit')) || '';
      const ask = r.sub === 'log' ? {limit: ORB_PAGE} : edit ? {id: edit} : {limit: 0};
      [d, tk] = await Promise.all([api('/api/eng/orb?' + new URLSearchParams(ask)), api('/api/eng/tanks').catch(() => null)]);
    } catch (e) {
      if (!stale()) put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
      return;
    }
    if (stale()) return;
    const st = {d: d || {}, seq: 0, timer: null, dirty: false, note: '', prev: null,
      fuelTanks: ((tk && tk.tanks) || []).filter((x) => x.grade !== 'lo').map((x) => x.name)};
    if (r.sub === 'log') {
      this.st = st;
      return orbLogDraw(root, st);
    }
    if (r.sub === 'tanks') {
      Object.assign(st, {tanks: JSON.parse(JSON.stringify(st.d.tanks || [])), openDate: st.d.openDate, officer: st.d.officer, rank: st.d.rank});
      this.st = st;
      return orbTanksDraw(root, st);
    }
    const q = r.q || new URLSearchParams();
    const edit = q.get('edit') && (st.d.log || []).find((x) => x.id === q.get('edit'));
    st.editing = !!edit;
    st.entry = edit ? {id: edit.id, date: edit.date, op: edit.op, f: Object.assign({}, edit.f || {}), officer: edit.officer || '', rank: edit.rank || ''}
      : {id: '', date: shipToday(), op: ORB_FORMS[q.get('op')] || q.get('op') === 'c11' ? q.get('op') : 'c11', f: {},
        officer: st.d.officer || '', rank: st.d.rank || ''};
    if (!edit && q.get('bunker')) await orbFromBunker(st, q.get('bunker'));
    if (stale()) return;
    this.st = st;
    orbEntryDraw(root, st);
  },
  // A new language redraws the tab; the entry form keeps what was typed.
  relang() {
    const root = $('v-orb');
    const st = this.st;
    if (root && st && st.entry && ROUTE.sub === '' && root.querySelector('.orb-form')) {
      st.entry = orbCollect(root, st);
      return orbEntryDraw(root, st);
    }
    rerender(false);
  },
};

// ---- running hours and maintenance ----

const HRS_TABS = ['', 'jobs', 'machines', 'report'];
const HRS_FIELDS = ['code', 'component', 'intervalH', 'intervalM', 'interval', 'lastH', 'last', 'resp', 'job'];

function hrsTabsHTML(on) {
  const key = (k) => k || 'counters';
  return '<nav class="tabbar hrs-tabs">' + HRS_TABS.map((k) => `<a class="tab${on === k ? ' on' : ''}" href="#/hours${k ? '/' + k : ''}"` +
    (on === k ? ' aria-current="page"' : '') + `>${esc(t('hrs.tab.' + key(k)))}</a>`).join('') + '</nav>';
}

function hrsBadge(status) {
  const cls = {overdue: 'bad', due: 'warn', ok: 'ok'}[status] || '';
  return `<span class="tag${cls ? ' ' + cls : ''}">${esc(t('hrs.s.' + (status || 'nodata')))}</span>`;
}

// The interval as the page writes it.
function hrsInterval(j) {
  const parts = [];
  if (j.everyH > 0) parts.push(nf(j.everyH, 0) + ' ' + t('hrs.u.h'));
  if (j.everyM > 0) {
    if (j.everyM % 12 === 0) {
      const y = j.everyM / 12;
      parts.push(L === 'ru' ? y + ' ' + ruPl(y, 'год', 'года', 'лет') : y + ' yr');
    } else parts.push(j.everyM + ' ' + t('hrs.u.mo'));
  }
  if (j.everyD > 0) parts.push(j.everyD % 7 === 0 ? j.everyD / 7 + ' ' + t('hrs.u.wk') : j.everyD + ' ' + t('hrs.u.d'));
  return parts.length ? parts.join(' / ') : '—';
}

function hrsLeft(st) {
  const h = (v) => (v < 0 ? t('hrs.overH', nf(-v, 0)) : t('hrs.leftH', nf(v, 0)));
  if (st.by === 'hours' && st.leftH !== undefined && st.leftH !== null) return h(st.leftH);
  if (st.leftD !== undefined && st.leftD !== null) {
    return st.leftD === 0 ? t('hrs.today') : st.leftD < 0 ? t('hrs.overD', -st.leftD) : t('hrs.leftD', st.leftD);
  }
  if (st.leftH !== undefined && st.leftH !== null) return h(st.leftH);
  return '—';
}

function hrsDate(ymd) {
  return ymd ? fmtDateIn(ymd) : '—';
}

// Days between two YYYY-MM-DD dates.
function hrsDays(a, b) {
  return Math.round((Date.parse(a + 'T00:00:00Z') - Date.parse(b + 'T00:00:00Z')) / 86400000);
}

function hrsCountersDraw(root, st) {
  const d = st.d;
  const ms = d.machines || [];
  if (!ms.length) {
    root.innerHTML = hrsTabsHTML('');
    return engSuggestCard(root, '#/hours/machines', 'machines');
  }
  let rows = '';
  for (const g of d.groups || []) {
    const list = ms.filter((m) => m.group === g);
    if (!list.length) continue;
    rows += `<tr class="grp"><th colspan="5">${esc(t('hrs.g.' + g))}</th></tr>` + list.map((m) => {
      const est = m.est !== undefined && m.est !== null;
      return `<tr data-m="${esc(m.id)}"><td><b>${esc(m.name)}</b><div class="muted sm">${esc(m.maker || '')}</div>` +
        `<div class="sm hrs-w" data-w></div></td><td>${m.date ? esc(nf(m.hours, 0)) + '<div class="muted sm">' + esc(hrsDate(m.date)) + '</div>' : '—'}</td>` +
        `<td><input type="text" class="inp hrs-in${est ? ' pre' : ''}" inputmode="decimal" aria-label="${esc(t('hrs.c.new'))}"` +
        ` value="${est ? esc(String(m.est)) : ''}">` + (est ? `<div class="hint sm">${esc(t('hrs.est.' + m.estSrc))}</div>` : '') +
        `</td><td class="num" data-since></td><td class="num">${m.rate ? esc(t('hrs.hpd', nf(m.rate, 1, true))) : '—'}</td></tr>`;
    }).join('');
  }
  root.innerHTML = hrsTabsHTML('') + '<section class="card hrs-cnt"><div class="row">' +
    fieldHTML({id: 'hrsDate', kind: 'date', label: t('hrs.cnt.date'), value: st.date || d.today || shipToday()}) + '</div>' +
    `<p class="muted">${esc(t('hrs.cnt.d'))}</p><table class="tbl hrs-table"><thead><tr><th>${esc(t('hrs.c.machine'))}</th>` +
    `<th>${esc(t('hrs.c.last'))}</th><th>${esc(t('hrs.c.new'))}</th><th class="num">${esc(t('hrs.c.since'))}</th>` +
    `<th class="num">${esc(t('hrs.c.rate'))}</th></tr></thead><tbody>${rows}</tbody></table>` +
    `<div class="row"><button type="button" class="btn primary" id="hrsSave">${esc(t('hrs.cnt.save'))}</button></div></section>`;
  bindInputs(root);
  const live = () => {
    const date = fval($('hrsDate'));
    root.querySelectorAll('tr[data-m]').forEach((tr) => {
      const m = ms.find((x) => x.id === tr.dataset.m);
      const inp = tr.querySelector('.hrs-in');
      const n = engNumIn(inp.value);
      const since = tr.querySelector('[data-since]'), w = tr.querySelector('[data-w]');
      since.textContent = '';
      w.textContent = '';
      inp.classList.remove('bad');
      if (!m || !m.date || n.bad || n.v === null) return;
      const rise = n.v - m.hours;
      const days = date ? hrsDays(date, m.date) : 0;
      since.textContent = engSigned(rise, 0) + (days > 0 ? ' ' + t('hrs.cnt.inDays', days) : '');
      if (rise < 0) {
        inp.classList.add('bad');
        w.textContent = t('hrs.cnt.lower');
      } else if (days > 0 && rise > days * 24) w.textContent = t('hrs.cnt.over24');
    });
  };
  root.querySelector('.hrs-cnt').addEventListener('input', (ev) => {
    st.dirty = true;
    if (ev.target.classList.contains('hrs-in')) ev.target.classList.remove('pre');
    live();
  });
  live();
  onClick('hrsSave', (ev) => once(ev.currentTarget, async () => {
    if (blockInvalid(root)) return;
    const items = [];
    root.querySelectorAll('tr[data-m]').forEach((tr) => {
      const n = engNumIn(tr.querySelector('.hrs-in').value);
      if (!n.bad && n.v !== null) items.push({m: tr.dataset.m, hours: n.v});
    });
    if (!items.length) {
      toast(t('hrs.cnt.none'), {err: true});
      return;
    }
    let res;
    try {
      res = await api('/api/eng/mach/hours', {body: {date: fval($('hrsDate')), items}});
    } catch (e) {
      toastErr(e);
      return;
    }
    if (res && Array.isArray(res.errors)) {
      for (const x of res.errors) {
        const tr = root.querySelector(`tr[data-m="${CSS.escape(x.m)}"]`);
        if (!tr) continue;
        tr.querySelector('.hrs-in').classList.add('bad');
        tr.querySelector('[data-w]').textContent = t('hrs.cnt.lower');
      }
      const first = ms.find((m) => m.id === (res.errors[0] || {}).m);
      toast(t('e.pms_lower', first ? first.name : ''), {err: true});
      return;
    }
    st.dirty = false;
    toast(t('hrs.cnt.saved', res.saved));
    rerender(false);
  }));
}

function hrsJobsDraw(root, st) {
  const jobs = st.d.jobs || [];
  const n = (s) => jobs.filter((j) => j.st && j.st.status === s).length;
  const tile = (k, v, cls, label) => `<button type="button" class="tile${cls}${st.filter === k ? ' on' : ''}" data-f="${k}">` +
    `<b>${v}</b><span>${esc(label)}</span></button>`;
  const shown = st.filter === 'all' ? jobs : jobs.filter((j) => j.st && j.st.status === st.filter);
  const rows = shown.map((j) => {
    const s = j.st || {};
    return `<tr class="click" data-j="${esc(j.id)}"><td>${hrsBadge(s.status)}</td><td>${esc(j.machName || '—')}</td>` +
      `<td>${esc(j.title)}<div class="muted sm">${esc(j.code || '')}</div></td><td>${esc(hrsInterval(j))}</td>` +
      `<td>${esc(hrsDate(j.lastDate))}${j.lastH !== undefined && j.lastH !== null ? '<div class="muted sm">' + esc(nf(j.lastH, 0)) + ' h</div>' : ''}</td>` +
      `<td>${esc(hrsDate(s.nextDate))}${s.nextH !== undefined && s.nextH !== null ? '<div class="muted sm">' + esc(nf(s.nextH, 0)) + ' h</div>' : ''}</td>` +
      `<td class="${s.status === 'overdue' ? 'bad' : ''}">${esc(hrsLeft(s))}</td>` +
      `<td><button type="button" class="btn sm" data-done="${esc(j.id)}">${esc(t('hrs.j.done'))}</button></td></tr>`;
  }).join('');
  root.innerHTML = hrsTabsHTML('jobs') + '<div class="tiles hrs-tiles">' +
    tile('overdue', n('overdue'), n('overdue') ? ' bad' : '', t('hrs.s.overdue')) + tile('due', n('due'), n('due') ? ' warn' : '', t('hrs.s.due')) +
    tile('nodata', n('nodata'), '', t('hrs.s.nodata')) + tile('all', jobs.length, '', t('hrs.j.total')) + '</div>' +
    `<section class="card"><div class="row"><label class="btn">${esc(t('hrs.j.import'))}<input type="file" id="hrsFile" accept=".xlsx,.csv,.txt" hidden></label>` +
    `<button type="button" class="btn" id="hrsAdd">${esc(t('hrs.j.add'))}</button></div>` +
    (jobs.length ? `<table class="tbl hrs-jobs"><thead><tr><th></th><th>${esc(t('hrs.c.machine'))}</th><th>${esc(t('hrs.c.job'))}</th>` +
      `<th>${esc(t('hrs.c.interval'))}</th><th>${esc(t('hrs.c.lastDone'))}</th><th>${esc(t('hrs.c.next'))}</th><th>${esc(t('hrs.c.left'))}</th><th></th></tr></thead>` +
      `<tbody>${rows}</tbody></table><p class="muted sm">${esc(t('hrs.j.hint'))}</p>` : `<p class="muted">${esc(t('hrs.j.none'))}</p>`) + '</section>';
  root.querySelectorAll('.hrs-tiles [data-f]').forEach((b) => b.addEventListener('click', () => {
    st.filter = st.filter === b.dataset.f ? 'all' : b.dataset.f;
    hrsJobsDraw(root, st);
  }));
  root.querySelectorAll('tr[data-j]').forEach((tr) => tr.addEventListener('click', (ev) => {
    if (ev.target.closest('[data-done]')) return;
    hrsJobDialog(root, st, jobs.find((j) => j.id === tr.dataset.j));
  }));
  root.querySelectorAll('[data-done]').forEach((b) => b.addEventListener('click', () =>
    hrsDoneDialog(root, st, jobs.find((j) => j.id === b.dataset.done))));
  onClick('hrsAdd', () => hrsJobDialog(root, st, null));
  $('hrsFile').addEventListener('change', async (ev) => {
    const file = ev.target.files && ev.target.files[0];
    ev.target.value = '';
    if (!file) return;
    const fd = new FormData();
    fd.append('file', file, file.name);
    let tbl;
    try {
      tbl = await api('/api/eng/pms/parse', {form: fd});
    } catch (e) {
      toastErr(e);
      return;
    }
    hrsImportDialog(root, st, tbl);
  });
}

// After a change that answers the machinery view.
function hrsTake(root, st, d) {
  st.d = d;
  engNavCntJobs(d.jobs || []);
  hrsDrawTab(root, st);
}

function hrsDoneDialog(root, st, j) {
  if (!j) return;
  const m = (st.d.machines || []).find((x) => x.id === j.machine);
  const body = el('div', {class: 'grid'});
  body.innerHTML = `<p><b>${esc(m ? m.name : j.machName || '—')}</b> · ${esc(j.title)}</p>` +
    fieldHTML({id: 'hdDate', kind: 'date', label: t('hrs.d.date'), value: st.d.today || shipToday()}) +
    fieldHTML({id: 'hdHours', kind: 'number', label: t('hrs.d.hours'), value: j.everyH > 0 && m ? String(m.hours) : ''}) +
    fieldHTML({id: 'hdBy', label: t('hrs.d.by'), value: ''}) + fieldHTML({id: 'hdNote', kind: 'textarea', label: t('hrs.d.note'), value: ''});
  bindInputs(body);
  modal({title: t('hrs.d.t'), body, buttons: [{label: t('hrs.j.done'), primary: true, fn: async (h) => {
    const btn = h.el.querySelector('[data-primary]');
    return true === await once(btn, async () => {
      if (blockInvalid(body)) return false;
      const hours = engNumIn(fval($('hdHours')));
      try {
        const d = await api('/api/eng/mach/job', {body: {done: j.id, date: fval($('hdDate')), hours: hours.bad ? null : hours.v,
          by: fval($('hdBy')), note: fval($('hdNote'))}});
        toast(t('hrs.d.saved', j.title));
        hrsTake(root, st, d);
        return true;
      } catch (e) {
        toastErr(e);
        return false;
      }
    });
  }}]});
}

function hrsJobDialog(root, st, j) {
  const job = j || {id: '', machine: '', component: '', code: '', title: '', everyH: 0, everyM: 0, everyD: 0, lastDate: '', lastH: null, resp: '', note: ''};
  const opts = [['', '—']].concat((st.d.machines || []).map((m) => [m.id, m.name]));
  const num = (v) => (v ? String(v) : '');
  const body = el('div', {class: 'grid'});
  body.innerHTML = fieldHTML({id: 'hjM', kind: 'select', label: t('hrs.j.machine'), value: job.machine || '', opts}) +
    fieldHTML({id: 'hjComp', label: t('hrs.j.component'), value: job.component || ''}) +
    fieldHTML({id: 'hjCode', label: t('hrs.j.code'), value: job.code || ''}) +
    fieldHTML({id: 'hjTitle', label: t('hrs.j.title'), value: job.title || ''}) +
    fieldHTML({id: 'hjH', kind: 'number', label: t('hrs.j.everyH'), value: num(job.everyH)}) +
    fieldHTML({id: 'hjMo', kind: 'number', label: t('hrs.j.everyM'), value: num(job.everyM)}) +
    fieldHTML({id: 'hjD', kind: 'number', label: t('hrs.j.everyD'), value: num(job.everyD)}) +
    fieldHTML({id: 'hjLast', kind: 'date', label: t('hrs.j.lastDate'), value: job.lastDate || ''}) +
    fieldHTML({id: 'hjLastH', kind: 'number', label: t('hrs.j.lastH'), value: job.lastH === null || job.lastH === undefined ? '' : String(job.lastH)}) +
    fieldHTML({id: 'hjResp', label: t('hrs.j.resp'), value: job.resp || ''}) +
    fieldHTML({id: 'hjNote', kind: 'textarea', label: t('hrs.j.note'), value: job.note || ''}) +
    `<p class="muted sm">${esc(t('hrs.j.hint'))}</p>` +
    ((job.history || []).length ? `<h4>${esc(t('hrs.j.hist'))}</h4><ul class="hrs-hist">` + job.history.slice().reverse().map((x) =>
      `<li>${esc([hrsDate(x.date), x.hours !== undefined && x.hours !== null ? nf(x.hours, 0) + ' h' : '', x.by || '', x.note || ''].filter((y) => y).join(' · '))}</li>`).join('') + '</ul>' : '');
  bindInputs(body);
  const post = async (payload) => {
    try {
      hrsTake(root, st, await api('/api/eng/mach/job', {body: payload}));
      return true;
    } catch (e) {
      toastErr(e);
      return false;
    }
  };
  const buttons = [{label: t('eng.e.save'), primary: true, fn: async (h) => true === await once(h.el.querySelector('[data-primary]'), async () => {
    const title = fval($('hjTitle'));
    if (!title) {
      $('hjTitle').classList.add('bad');
      return false;
    }
    if (blockInvalid(body)) return false;
    const n = (id) => engNumIn(fval($(id)));
    const whole = (id) => Math.round(n(id).v || 0);
    return post({job: Object.assign({}, j || {}, {id: job.id || '', machine: fval($('hjM')), component: fval($('hjComp')),
      code: fval($('hjCode')), title, everyH: n('hjH').v || 0, everyM: whole('hjMo'), everyD: whole('hjD'),
      lastDate: fval($('hjLast')), lastH: n('hjLastH').v, resp: fval($('hjResp')), note: fval($('hjNote'))})});
  })}];
  if (j) {
    buttons.push({label: t('eng.del'), danger: true, fn: async () => {
      if (!(await confirmBox(t('eng.del'), t('hrs.j.delQ', j.title), t('eng.del'), true))) return false;
      return post({delete: j.id});
    }});
  }
  modal({title: j ? j.title : t('hrs.j.add'), wide: true, body, buttons});
}

function hrsImportDialog(root, st, tbl) {
  const heads = tbl.headers || [];
  const cols = heads.map((h, i) => ((tbl.cols || [])[i] || {}).field || '');
  const body = el('div', {});
  const draw = () => {
    const pick = (i) => `<select class="inp" data-col="${i}"><option value="">${esc(t('hrs.pi.keep'))}</option>` +
      HRS_FIELDS.map((f) => `<option value="${f}"${cols[i] === f ? ' selected' : ''}>${esc(t('hrs.pf.' + f))}</option>`).join('') + '</select>';
    body.innerHTML = `<p class="muted">${esc(t('hrs.pi.d'))}</p><p>${esc(t('hrs.pi.rows', (tbl.rows || []).length))}</p>` +
      `<div class="scroll"><table class="tbl hrs-prev"><thead><tr>${heads.map((h, i) => `<th>${pick(i)}<div>${esc(h)}</div></th>`).join('')}</tr></thead>` +
      `<tbody>${(tbl.rows || []).slice(0, 25).map((r) => `<tr>${heads.map((h, i) => `<td>${esc(r[i] || '')}</td>`).join('')}</tr>`).join('')}</tbody></table></div>` +
      `<label class="chk"><input type="checkbox" id="hpCreate" checked> ${esc(t('hrs.pi.create'))}</label>`;
    body.querySelectorAll('[data-col]').forEach((s) => s.addEventListener('change', () => {
      const i = Number(s.dataset.col);
      if (s.value) for (let k = 0; k < cols.length; k++) if (k !== i && cols[k] === s.value) cols[k] = '';
      cols[i] = s.value;
      const create = $('hpCreate').checked;
      draw();
      $('hpCreate').checked = create;
    }));
  };
  draw();
  const send = (mode) => async () => {
    const table = Object.assign({}, tbl, {cols: heads.map((h, i) => ({head: h, field: cols[i]}))});
    try {
      const r = await api('/api/eng/pms/import', {body: Object.assign(table, {mode, create: $('hpCreate').checked})});
      toast(t('hrs.pi.done', r.added || 0, r.updated || 0, r.machines || 0));
      st.d = await api('/api/eng/mach');
      engNavCntJobs(st.d.jobs || []);
      hrsDrawTab(root, st);
      return true;
    } catch (e) {
      toastErr(e);
      return false;
    }
  };
  modal({title: t('hrs.pi.t'), wide: true, body, buttons: [{label: t('hrs.pi.replace'), fn: send('replace')},
    {label: t('hrs.pi.add'), primary: true, fn: send('add')}]});
}

function hrsMachinesDraw(root, st) {
  const ms = st.d.machines || [];
  const jobs = st.d.jobs || [];
  const rows = ms.map((m) => {
    const mine = jobs.filter((j) => j.machine === m.id);
    const worst = mine.some((j) => j.st && j.st.status === 'overdue') ? 'overdue' : mine.some((j) => j.st && j.st.status === 'due') ? 'due' : '';
    return `<tr class="click" data-m="${esc(m.id)}"><td><b>${esc(m.name)}</b><div class="muted sm">${esc(m.maker || '')}</div></td>` +
      `<td>${esc(t('hrs.g.' + m.group))}</td><td>${m.date ? esc(nf(m.hours, 0)) + ' <span class="muted sm">' + esc(hrsDate(m.date)) + '</span>' : '—'}</td>` +
      `<td>${m.rate ? esc(t('hrs.hpd', nf(m.rate, 1, true))) : '—'}</td><td>${mine.length}${worst ? ' ' + hrsBadge(worst) : ''}</td></tr>`;
  }).join('');
  root.innerHTML = hrsTabsHTML('machines') + `<section class="card"><div class="row"><button type="button" class="btn" id="hrsMAdd">` +
    `${esc(t('hrs.m.add'))}</button></div>` + (ms.length ? `<table class="tbl hrs-mach"><thead><tr><th>${esc(t('hrs.m.name'))}</th>` +
      `<th>${esc(t('hrs.m.group'))}</th><th>${esc(t('hrs.m.hours'))}</th><th>${esc(t('hrs.c.rate'))}</th><th>${esc(t('hrs.m.jobs'))}</th></tr></thead>` +
      `<tbody>${rows}</tbody></table><p class="muted sm">${esc(t('hrs.m.hint'))}</p>` : `<p class="muted">${esc(t('hrs.m.none'))}</p>`) + '</section>';
  if (!ms.length) engSuggestCard(root, '', 'machines');
  onClick('hrsMAdd', () => hrsMachineDialog(root, st, null));
  root.querySelectorAll('tr[data-m]').forEach((tr) => tr.addEventListener('click', () =>
    hrsMachineDialog(root, st, ms.find((m) => m.id === tr.dataset.m))));
}

function hrsMachineDialog(root, st, m) {
  const body = el('div', {class: 'grid'});
  const groups = (st.d.groups || []).map((g) => [g, t('hrs.g.' + g)]);
  body.innerHTML = fieldHTML({id: 'hmName', label: t('hrs.m.name'), value: m ? m.name : ''}) +
    fieldHTML({id: 'hmGroup', kind: 'select', label: t('hrs.m.group'), value: m ? m.group : 'other', opts: groups}) +
    fieldHTML({id: 'hmMaker', label: t('hrs.m.maker'), value: m ? m.maker || '' : ''}) +
    (m ? '' : fieldHTML({id: 'hmHours', kind: 'number', label: t('hrs.m.hours'), value: ''}) +
      fieldHTML({id: 'hmDate', kind: 'date', label: t('hrs.m.date'), value: st.d.today || shipToday()}));
  bindInputs(body);
  const post = async (payload) => {
    try {
      hrsTake(root, st, await api('/api/eng/mach/machine', {body: payload}));
      return true;
    } catch (e) {
      toastErr(e);
      return false;
    }
  };
  const buttons = [{label: t('eng.e.save'), primary: true, fn: async (h) => true === await once(h.el.querySelector('[data-primary]'), async () => {
    const name = fval($('hmName'));
    if (!name) {
      $('hmName').classList.add('bad');
      return false;
    }
    if (blockInvalid(body)) return false;
    const rec = Object.assign({}, m || {}, {name, group: fval($('hmGroup')), maker: fval($('hmMaker'))});
    delete rec.rate;
    delete rec.prev;
    delete rec.hist;
    delete rec.est;
    delete rec.estSrc;
    if (!m) {
      rec.id = '';
      const n = engNumIn(fval($('hmHours')));
      if (!n.bad && n.v !== null) {
        rec.hours = n.v;
        rec.date = fval($('hmDate'));
      }
    }
    return post({machine: rec});
  })}];
  if (m) {
    buttons.push({label: t('eng.del'), danger: true, fn: async () => {
      if (!(await confirmBox(t('eng.del'), t('hrs.m.delQ', m.name), t('eng.del'), true))) return false;
      return post({delete: m.id});
    }});
  }
  modal({title: m ? m.name : t('hrs.m.add'), body, buttons});
}

// The current month and the 11 before it, "YYYY-MM".
function hrsMonths(today) {
  const [y, m] = String(today || shipToday()).split('-').map(Number);
  const out = [];
  for (let i = 0; i < 12; i++) {
    const d = new Date(Date.UTC(y, m - 1 - i, 1));
    out.push(d.getUTCFullYear() + '-' + String(d.getUTCMonth() + 1).padStart(2, '0'));
  }
  return out;
}

async function hrsReportDraw(root, st, stale) {
  const months = hrsMonths(st.d.today);
  if (!st.month || months.indexOf(st.month) < 0) st.month = months[1];
  const label = (ym) => {
    const [y, m] = ym.split('-').map(Number);
    return new Date(Date.UTC(y, m - 1, 1)).toLocaleString(L === 'ru' ? 'ru-RU' : 'en-GB', {month: 'long', year: 'numeric', timeZone: 'UTC'});
  };
  root.innerHTML = hrsTabsHTML('report') + '<section class="card"><div class="row">' +
    fieldHTML({id: 'hrsMonth', kind: 'select', label: t('hrs.r.month'), value: st.month, opts: months.map((x) => [x, label(x)])}) +
    `<button type="button" class="btn" id="hrsPdf">${esc(t('hrs.r.pdf'))}</button>` +
    `<button type="button" class="btn" id="hrsXlsx">${esc(t('hrs.r.xlsx'))}</button></div>` +
    `<p class="muted">${esc(t('hrs.r.d'))}</p><div id="hrsRep"></div></section>`;
  const q = () => '/api/eng/hours/report?month=' + encodeURIComponent(st.month);
  $('hrsMonth').addEventListener('change', () => {
    st.month = fval($('hrsMonth'));
    hrsReportDraw(root, st, stale);
  });
  onClick('hrsPdf', () => openTab(q()));
  onClick('hrsXlsx', () => download(q() + '&format=xlsx'));
  let rep;
  try {
    rep = await api(q() + '&format=json');
  } catch (e) {
    if (!stale()) $('hrsRep').textContent = errText(e);
    return;
  }
  if (stale() || !$('hrsRep')) return;
  const fig = (v, d) => (v === undefined || v === null ? '—' : esc(nf(v, 0)) + (d ? ' <span class="muted sm">' + esc(hrsDate(d)) + '</span>' : ''));
  $('hrsRep').innerHTML = `<table class="tbl hrs-rep"><thead><tr><th>${esc(t('hrs.c.machine'))}</th><th>${esc(t('hrs.r.start'))}</th>` +
    `<th>${esc(t('hrs.r.end'))}</th><th class="num">${esc(t('hrs.r.run'))}</th><th>${esc(t('hrs.r.next'))}</th></tr></thead><tbody>` +
    (rep.rows || []).map((x) => `<tr><td>${esc(x.name)}</td><td>${fig(x.start, x.startD)}</td><td>${fig(x.end, x.endD)}</td>` +
      `<td class="num">${x.run === undefined || x.run === null ? '—' : esc(nf(x.run, 0))}</td>` +
      `<td${/^OVERDUE/.test(x.next || '') ? ' class="bad"><b>' + esc(x.next) + '</b>' : '>' + esc(x.next || '')}</td></tr>`).join('') + '</tbody></table>';
}

function hrsDrawTab(root, st) {
  const stale = () => VIEWS.hours.st !== st;
  if (st.sub === 'jobs') return hrsJobsDraw(root, st);
  if (st.sub === 'machines') return hrsMachinesDraw(root, st);
  if (st.sub === 'report') return hrsReportDraw(root, st, stale);
  return hrsCountersDraw(root, st);
}

VIEWS.hours = {
  st: null,
  filter: 'all',
  month: '',
  title: () => t('hrs.t'),
  sub: () => t('hrs.sub'),
  isDirty() {
    return !!(this.st && this.st.dirty);
  },
  leave() {
    if (this.st) {
      this.filter = this.st.filter;
      this.month = this.st.month;
    }
    this.st = null;
  },
  async render(root, r, stale) {
    if (this.st) {
      this.filter = this.st.filter;
      this.month = this.st.month;
    }
    this.st = null;
    let d;
    try {
      d = await api('/api/eng/mach');
    } catch (e) {
      if (stale()) return;
      root.innerHTML = hrsTabsHTML(HRS_TABS.indexOf(r.sub) >= 0 ? r.sub : '');
      root.appendChild(el('div', {class: 'card err', role: 'alert', text: errText(e)}));
      return;
    }
    if (stale()) return;
    engNavCntJobs((d && d.jobs) || []);
    const want = r.q && r.q.get('filter');
    const st = {d: d || {}, sub: HRS_TABS.indexOf(r.sub) >= 0 ? r.sub : '', dirty: false,
      filter: want && ['overdue', 'due', 'nodata'].indexOf(want) >= 0 ? want : this.filter || 'all', month: this.month};
    this.st = st;
    hrsDrawTab(root, st);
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
  'eng.tab.cons': ['Суточный расход', 'Daily consumption'],
  'eng.tab.tanks': ['Танки и таблицы', 'Tanks and tables'],
  'eng.tab.bunker': ['Бункеровка и BDN', 'Bunkering vs BDN'],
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
  'eng.rows': ['строк: {0}', '{0} {0|row|rows}'],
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
  'eng.sg.machines': ['Предлагаемые механизмы', 'Suggested machinery'],
  'eng.sg.noneM': ['Сначала добавьте механизмы.', 'Add the machinery first.'],
  'eng.sg.manualM': ['К механизмам', 'To the machinery'],
  'eng.bk.h': ['Данные BDN', 'BDN data'],
  'eng.bk.fromRep': ['Взять из бункерного отчёта', 'Take from a bunker report'],
  'eng.bk.port': ['Порт', 'Port'],
  'eng.bk.grade': ['Сорт', 'Grade'],
  'eng.bk.bdn': ['№ BDN', 'BDN No.'],
  'eng.bk.supplier': ['Поставщик', 'Supplier'],
  'eng.bk.barge': ['Баржа', 'Barge'],
  'eng.bk.qty': ['Количество по BDN, т', 'BDN quantity, t'],
  'eng.bk.dens': ['ρ15 по BDN, кг/л', 'BDN density @15 °C'],
  'eng.bk.sulphur': ['Сера, %', 'Sulphur, %'],
  'eng.bk.basis': ['Количество в BDN', 'BDN quantity is'],
  'eng.bk.air': ['в воздухе', 'in air'],
  'eng.bk.vacuum': ['в вакууме', 'in vacuo'],
  'eng.bk.ship': ['Судовые данные', "Ship's figures"],
  'eng.bk.before': ['Замер до бункеровки', 'Round before bunkering'],
  'eng.bk.after': ['Замер после', 'Round after'],
  'eng.bk.shipQty': ['Принято, т', 'Received, t'],
  'eng.bk.shipHint': ['по замерам; можно ввести своё', 'by soundings; you may type your own'],
  'eng.bk.thr': ['Допуск, %', 'Tolerance, %'],
  'eng.bk.issued': ['Протест подписывает', 'Protest signed by'],
  'eng.bk.master': ['Капитан', 'Master'],
  'eng.bk.chief': ['Старший механик', 'Chief Engineer'],
  'eng.bk.save': ['Сохранить сверку', 'Save the check'],
  'eng.bk.report': ['Бункерный отчёт', 'Bunker report'],
  'eng.bk.orb': ['Запись в ORB (H)', 'ORB entry (H)'],
  'eng.bk.res': ['Результат', 'Result'],
  'eng.bk.bdnT': ['BDN, т', 'BDN, t'],
  'eng.bk.shipT': ['судно, т', 'ship, t'],
  'eng.bk.diff': ['разница, т', 'difference, t'],
  'eng.bk.pct': ['разница', 'difference'],
  'eng.bk.ok': ['В пределах допуска {0} % — протест не нужен.', 'Within the {0} % tolerance — no protest needed.'],
  'eng.bk.over': ['Расхождение больше допуска {0} % — вручите протест до подписания BDN.',
    'The difference exceeds the {0} % tolerance — hand over a protest before signing the BDN.'],
  'eng.bk.noShip': ['Выберите замеры до и после бункеровки — или введите судовое количество.',
    'Choose the rounds before and after bunkering — or enter the ship’s figure.'],
  'eng.bk.recv': ['Принято', 'Received'],
  'eng.bk.protest': ['Протест (Note of Protest)', 'Note of Protest'],
  'eng.bk.protestD': ['Черновик на английском. Проверьте, распечатайте, вручите представителю поставщика; BDN подписывайте «for receipt only».',
    'Draft in English. Check it, print it and hand it to the supplier’s representative; sign the BDN “for receipt only”.'],
  'eng.bk.copy': ['Копировать', 'Copy'],
  'eng.bk.mail': ['Черновик письма', 'Draft e-mail'],
  'eng.bk.list': ['Сверки бункеровок', 'Bunker checks'],
  'eng.bk.new': ['Новая сверка', 'New check'],
  'eng.bk.none': ['Сверок пока нет — после бункеровки введите данные BDN слева и нажмите «Сохранить сверку».',
    'No checks yet — after bunkering enter the BDN data on the left and press “Save the check”.'],
  'eng.bk.w.order': ['Замер «после» раньше замера «до».', 'The “after” round is earlier than the “before” one.'],
  'eng.bk.w.noTanks': ['В выбранных замерах нет танков этого сорта.', 'No tanks of this grade in the chosen rounds.'],
  'eng.bk.w.oneSide': ['Некоторые танки замерены только до или только после бункеровки — в судовом количестве для них взят ноль. Проверьте.',
    'Some tanks were sounded only before or only after bunkering — zero is used for the missing round. Check.'],
  'eng.bk.delQ': ['Удалить сверку {0}?', 'Delete check {0}?'],
  'eng.bk.saved': ['Сверка сохранена', 'Check saved'],
  'orb.sub': ['Часть I — машинное отделение: готовые строки, чтобы переписать в журнал от руки', 'Part I — machinery space: ready lines to copy by hand into the book'],
  'orb.tab.entry': ['Новая запись', 'New entry'],
  'orb.tab.log': ['Записи и остатки', 'Entries and balances'],
  'orb.tab.tanks': ['Танки IOPP', 'IOPP tanks'],
  'orb.info': ['Помощник готовит формулировки по MARPOL Annex I App. III и MEPC.1/Circ.736/Rev.2. Официальная запись — в судовом журнале нефтяных операций, от руки и с подписью.',
    'This helper prepares the wording per MARPOL Annex I App. III and MEPC.1/Circ.736/Rev.2. The official record is the ship’s Oil Record Book — by hand and signed.'],
  'orb.noTanks': ['Добавьте танки из Дополнения к IOPP (пункты 3.1 и 3.3) — их названия входят в записи.',
    'Add the tanks from the IOPP Supplement (items 3.1 and 3.3) — their names go into the entries.'],
  'orb.week': ['Еженедельная запись C 11 о шламе была {0} дн. назад — пора сделать новую.', 'The weekly C 11 sludge record was {0} {0|day|days} ago — time for a new one.'],
  'orb.c11btn': ['Запись C 11', 'C 11 entry'],
  'orb.op': ['Операция', 'Operation'],
  'orb.sec.C': ['C — нефтяные остатки (шлам)', 'C — oil residues (sludge)'],
  'orb.sec.D': ['D — льяльные воды, вручную', 'D — bilge water, non-automatic'],
  'orb.sec.E': ['E — льяльные воды, автоматически', 'E — bilge water, automatic'],
  'orb.sec.F': ['F — оборудование для фильтрации', 'F — oil filtering equipment'],
  'orb.sec.G': ['G — аварийные сбросы', 'G — accidental discharges'],
  'orb.sec.H': ['H — бункеровка', 'H — bunkering'],
  'orb.sec.I': ['I — прочее', 'I — other'],
  'orb.op.c11': ['C 11.1–11.3 — еженедельный учёт шлама', 'C 11.1–11.3 — weekly sludge inventory'],
  'orb.op.c114': ['C 11.4 — остатки собраны вручную', 'C 11.4 — residues collected by manual operation'],
  'orb.op.c121': ['C 12.1 — шлам на приёмные сооружения', 'C 12.1 — sludge to reception facility'],
  'orb.op.c122': ['C 12.2 — шлам в другой танк', 'C 12.2 — sludge to another tank'],
  'orb.op.c123': ['C 12.3 — сжигание в инсинераторе', 'C 12.3 — sludge incinerated'],
  'orb.op.c124': ['C 12.4 — другой способ', 'C 12.4 — other method'],
  'orb.op.d': ['D 13–15 — льяльные воды, вручную', 'D 13–15 — bilge water, non-automatic'],
  'orb.op.e16': ['E 16 — автомат: за борт через 15 ppm', 'E 16 — automatic: overboard via 15 ppm'],
  'orb.op.e17': ['E 17 — автомат: в сборный танк', 'E 17 — automatic: to holding tank'],
  'orb.op.e18': ['E 18 — переведено на ручное', 'E 18 — put into manual operation'],
  'orb.op.f': ['F 19–21 — отказ фильтрующего оборудования', 'F 19–21 — oil filtering equipment failure'],
  'orb.op.g': ['G 22–25 — аварийный сброс нефти', 'G 22–25 — accidental or exceptional discharge'],
  'orb.op.h': ['H 26.1–26.4 — бункеровка топлива или масла', 'H 26.1–26.4 — bunkering of fuel or lube oil'],
  'orb.op.i': ['I — прочие операции и замечания', 'I — other procedures and remarks'],
  'orb.how.15_1': ['15.1 за борт через 15 ppm', '15.1 overboard via 15 ppm'],
  'orb.how.15_2': ['15.2 на приёмные сооружения', '15.2 to reception facility'],
  'orb.how.15_3': ['15.3 в танк', '15.3 to a tank'],
  'orb.bilges': ['льяльные колодцы МО', 'engine room bilge wells'],
  'orb.f.qty': ['Количество, м³', 'Quantity, m³'],
  'orb.f.tank': ['Танк (IOPP 3.1)', 'Tank (IOPP 3.1)'],
  'orb.f.srcC': ['Откуда собрано (по-англ.)', 'Collected from'],
  'orb.f.src': ['Откуда', 'From'],
  'orb.f.port': ['Порт', 'Port'],
  'orb.f.facility': ['Приёмное сооружение', 'Reception facility'],
  'orb.f.receipt': ['№ квитанции', 'Receipt No.'],
  'orb.f.to': ['Куда', 'To'],
  'orb.f.start': ['Начало', 'Start'],
  'orb.f.stop': ['Окончание', 'Stop'],
  'orb.f.method': ['Способ (по-англ.)', 'Method'],
  'orb.f.how': ['Способ', 'Method'],
  'orb.f.ret': ['Осталось в танке, м³', 'Retained in tank, m³'],
  'orb.f.tot': ['Стало в танке, м³', 'Total in tank, m³'],
  'orb.f.posStart': ['Позиция в начале', 'Position at start'],
  'orb.f.posStop': ['Позиция в конце', 'Position at stop'],
  'orb.f.pos': ['Позиция', 'Position'],
  'orb.f.time': ['Время', 'Time'],
  'orb.f.okDate': ['Снова в работе — дата', 'Operational again — date'],
  'orb.f.okTime': ['время', 'time'],
  'orb.f.reason': ['Причина отказа (по-англ.)', 'Reason for failure'],
  'orb.f.qtyG': ['Примерное количество', 'Approximate quantity'],
  'orb.f.type': ['Вид нефти', 'Type of oil'],
  'orb.f.circ': ['Обстоятельства (по-англ.)', 'Circumstances'],
  'orb.f.place': ['Место бункеровки', 'Place of bunkering'],
  'orb.f.stopDate': ['Окончание — дата', 'Stop — date'],
  'orb.f.fuel': ['Топливо', 'Fuel oil'],
  'orb.f.sulphur': ['Сера, %', 'Sulphur, %'],
  'orb.f.rowTank': ['Танк', 'Tank'],
  'orb.f.rowAdded': ['Принято, т', 'Added, t'],
  'orb.f.rowNow': ['Стало, т', 'Now in tank, t'],
  'orb.f.lo': ['Масло (вид, по-англ.)', 'Lub oil (type)'],
  'orb.f.loTank': ['Танк масла', 'LO tank'],
  'orb.f.loQty': ['Принято, т', 'Added, t'],
  'orb.f.loTot': ['Стало, т', 'Now in tank, t'],
  'orb.f.text': ['Запись (по-английски)', 'Record (in English)'],
  'orb.f.officer': ['Ответственное лицо', 'Officer in charge'],
  'orb.f.rank': ['Должность', 'Rank'],
  'orb.f.inTank': ['В танке, м³', 'In tank, m³'],
  'orb.c.date': ['Дата', 'Date'],
  'orb.c.code': ['Код', 'Code'],
  'orb.c.item': ['Пункт', 'Item'],
  'orb.c.record': ['Запись об операциях', 'Record of operations'],
  'orb.c.tank': ['Танк', 'Tank'],
  'orb.c.cap': ['Вместимость, м³', 'Capacity, m³'],
  'orb.add': ['Добавить в записи', 'Add to entries'],
  'orb.saveEdit': ['Сохранить изменения', 'Save changes'],
  'orb.copy': ['Копировать', 'Copy'],
  'orb.edit': ['Изменить', 'Edit'],
  'orb.lines': ['Строки для журнала', 'Lines for the book'],
  'orb.qty': ['Количества в танках IOPP', 'IOPP tank quantities'],
  'orb.before': ['до', 'before'],
  'orb.after': ['после', 'after'],
  'orb.need': ['Заполните: {0}', 'Fill in: {0}'],
  'orb.neg': ['Отрицательное количество в «{0}»', 'Negative quantity in “{0}”'],
  'orb.over': ['Больше вместимости «{0}»', 'More than the capacity of “{0}”'],
  'orb.saved': ['Запись сохранена — перепишите её в журнал', 'Entry saved — copy it into the book'],
  'orb.fromBunker': ['Заполнено по сверке бункеровки {0}', 'Filled from bunker check {0}'],
  'orb.entries': ['Записи', 'Entries'],
  'orb.from': ['С', 'From'],
  'orb.to': ['По', 'To'],
  'orb.newEntry': ['Новая запись', 'New entry'],
  'orb.none': ['Записей пока нет — сделайте первую на вкладке «Новая запись».', 'No entries yet — make one on the “New entry” tab.'],
  'orb.delQ': ['Удалить запись от {0}? Количества в танках будут пересчитаны.', 'Delete the entry of {0}? Tank quantities will be recalculated.'],
  'orb.tk.h': ['Танки из Дополнения к IOPP', 'Tanks from the IOPP Supplement'],
  'orb.tk.add': ['Добавить танк', 'Add tank'],
  'orb.tk.d': ['Названия точно как в Дополнении: пункт 3.1 — танки нефтяных остатков (шлама), пункт 3.3 — сборные танки льяльных вод. Количества переносятся от начальных.',
    'Names exactly as in the Supplement: item 3.1 — oil residue (sludge) tanks, item 3.3 — bilge water holding tanks. Quantities are carried forward from the opening figures.'],
  'orb.tk.name': ['Название', 'Name'],
  'orb.tk.item': ['Пункт', 'Item'],
  'orb.tk.sludge': ['3.1 — шлам', '3.1 — sludge'],
  'orb.tk.bilge': ['3.3 — льяльные воды', '3.3 — bilge water'],
  'orb.tk.open': ['Начальное, м³', 'Opening, m³'],
  'orb.tk.asOf': ['Начальные количества на', 'Opening quantities as of'],
  'orb.tk.sig': ['Подпись по умолчанию', 'Default signature'],
  'orb.tk.saved': ['Танки сохранены', 'Tanks saved'],
  'hrs.t': ['Моточасы и техобслуживание', 'Running hours and maintenance'],
  'hrs.sub': ['Счётчики моточасов, работы по наработке и календарю, отчёт для офиса', 'Hour counters, jobs by running hours and calendar, report for the office'],
  'hrs.tab.counters': ['Показания счётчиков', 'Counter readings'],
  'hrs.tab.jobs': ['Работы ТО', 'Maintenance jobs'],
  'hrs.tab.machines': ['Механизмы', 'Machinery'],
  'hrs.tab.report': ['Отчёт за месяц', 'Monthly report'],
  'hrs.g.me': ['Главный двигатель', 'Main engine'],
  'hrs.g.dg': ['Дизель-генераторы', 'Diesel generators'],
  'hrs.g.ac': ['Компрессоры', 'Air compressors'],
  'hrs.g.pur': ['Сепараторы', 'Purifiers'],
  'hrs.g.boiler': ['Котлы', 'Boilers'],
  'hrs.g.pump': ['Насосы', 'Pumps'],
  'hrs.g.other': ['Прочее', 'Other'],
  'hrs.s.overdue': ['просрочено', 'overdue'],
  'hrs.s.due': ['скоро', 'due'],
  'hrs.s.nodata': ['нет данных', 'no data'],
  'hrs.s.ok': ['в норме', 'ok'],
  'hrs.u.h': ['ч', 'h'],
  'hrs.u.mo': ['мес.', 'mo'],
  'hrs.u.wk': ['нед.', 'wk'],
  'hrs.u.d': ['дн.', 'd'],
  'hrs.leftH': ['{0} ч', '{0} h'],
  'hrs.overH': ['{0} ч сверх', '{0} h over'],
  'hrs.leftD': ['{0} дн.', '{0} d'],
  'hrs.overD': ['{0} дн. сверх', '{0} d over'],
  'hrs.today': ['сегодня', 'today'],
  'hrs.cnt.date': ['Дата показаний', 'Reading date'],
  'hrs.cnt.d': ['Введите показания счётчиков — часы с прошлого показания считаются сами. Обычно в последний день месяца.',
    'Enter the counter readings — hours since the last reading are calculated. Usually on the last day of the month.'],
  'hrs.c.machine': ['Механизм', 'Machinery'],
  'hrs.c.last': ['Последнее показание', 'Last reading'],
  'hrs.c.new': ['Новое, ч', 'New, h'],
  'hrs.c.since': ['С прошлого', 'Since last'],
  'hrs.c.rate': ['В среднем', 'Average'],
  'hrs.hpd': ['{0} ч/сут', '{0} h/day'],
  'hrs.est.noon': ['подставлено: + ходовое время из полуденных отчётов', 'prefilled: + steaming time from noon reports'],
  'hrs.est.avg': ['подставлено: + дни × средняя наработка', 'prefilled: + days × average running'],
  'hrs.cnt.inDays': ['за {0} дн.', 'in {0} d'],
  'hrs.cnt.lower': ['меньше прежнего', 'lower than last'],
  'hrs.cnt.over24': ['больше 24 ч в сутки — проверьте', 'more than 24 h a day — check'],
  'hrs.cnt.save': ['Сохранить показания', 'Save readings'],
  'hrs.cnt.saved': ['Показаний сохранено: {0}', 'Readings saved: {0}'],
  'hrs.cnt.none': ['Ничего не введено', 'Nothing entered'],
  'hrs.j.total': ['работ всего', 'jobs in total'],
  'hrs.j.import': ['Импорт из PMS', 'Import from PMS'],
  'hrs.j.add': ['Добавить работу', 'Add job'],
  'hrs.j.none': ['Работ нет. Добавьте вручную или импортируйте выгрузку PMS (Excel/CSV).', 'No jobs. Add them by hand or import a PMS export (Excel/CSV).'],
  'hrs.c.job': ['Работа', 'Job'],
  'hrs.c.interval': ['Интервал', 'Interval'],
  'hrs.c.lastDone': ['Выполнено', 'Last done'],
  'hrs.c.next': ['Следующее', 'Next due'],
  'hrs.c.left': ['Осталось', 'Left'],
  'hrs.j.done': ['Выполнено', 'Done'],
  'hrs.j.hint': ['Что наступит раньше — моточасы или календарь. «Скоро» — в течение 14 дней (по средней наработке) или осталось меньше 10 % интервала.',
    'Whichever comes first — running hours or calendar. “Due” — within 14 days (at the average running rate) or less than 10 % of the interval left.'],
  'hrs.j.machine': ['Механизм', 'Machinery'],
  'hrs.j.component': ['или название механизма из PMS', 'or component name from PMS'],
  'hrs.j.code': ['Код', 'Code'],
  'hrs.j.title': ['Работа', 'Job'],
  'hrs.j.everyH': ['Каждые, моточасов', 'Every, running hours'],
  'hrs.j.everyM': ['или месяцев', 'or months'],
  'hrs.j.everyD': ['или дней', 'or days'],
  'hrs.j.lastDate': ['Выполнено', 'Last done'],
  'hrs.j.lastH': ['Счётчик тогда, ч', 'Counter then, h'],
  'hrs.j.resp': ['Ответственный', 'Responsible'],
  'hrs.j.note': ['Примечание', 'Note'],
  'hrs.j.hist': ['История', 'History'],
  'hrs.j.delQ': ['Удалить работу «{0}»?', 'Delete job “{0}”?'],
  'hrs.d.t': ['Работа выполнена', 'Job done'],
  'hrs.d.date': ['Дата', 'Date'],
  'hrs.d.hours': ['Счётчик, ч', 'Counter, h'],
  'hrs.d.by': ['Выполнил', 'Done by'],
  'hrs.d.note': ['Замечания', 'Remarks'],
  'hrs.d.saved': ['Записано: {0}', 'Recorded: {0}'],
  'hrs.pi.t': ['Импорт работ из PMS', 'Import jobs from PMS'],
  'hrs.pi.d': ['Проверьте, правильно ли поняты столбцы; если нет — выберите значение. Интервалы вида «8000 h», «6 M», «1 Y», «Weekly» распознаются.',
    'Check that the columns were understood; pick the right meaning if not. Intervals like “8000 h”, “6 M”, “1 Y”, “Weekly” are recognised.'],
  'hrs.pi.rows': ['Строк: {0}', 'Rows: {0}'],
  'hrs.pi.keep': ['— пропустить —', '— skip —'],
  'hrs.pi.create': ['Создать механизмы, которых нет в списке', 'Create machinery that is not in the list'],
  'hrs.pi.replace': ['Заменить список', 'Replace the list'],
  'hrs.pi.add': ['Добавить к списку', 'Add to the list'],
  'hrs.pi.done': ['Добавлено: {0}, обновлено: {1}, новых механизмов: {2}', 'Added: {0}, updated: {1}, new machinery: {2}'],
  'hrs.pf.code': ['Код работы', 'Job code'],
  'hrs.pf.component': ['Механизм', 'Component'],
  'hrs.pf.intervalH': ['Интервал, ч', 'Interval, h'],
  'hrs.pf.intervalM': ['Интервал, мес.', 'Interval, months'],
  'hrs.pf.interval': ['Интервал', 'Interval'],
  'hrs.pf.lastH': ['Счётчик при выполнении', 'Hours at last done'],
  'hrs.pf.last': ['Дата выполнения', 'Last done'],
  'hrs.pf.resp': ['Ответственный', 'Responsible'],
  'hrs.pf.job': ['Работа', 'Job'],
  'hrs.m.add': ['Добавить механизм', 'Add machinery'],
  'hrs.m.name': ['Название', 'Name'],
  'hrs.m.group': ['Группа', 'Group'],
  'hrs.m.maker': ['Изготовитель / модель', 'Maker / model'],
  'hrs.m.hours': ['Счётчик, ч', 'Counter, h'],
  'hrs.m.date': ['на дату', 'as of'],
  'hrs.m.jobs': ['Работы', 'Jobs'],
  'hrs.m.delQ': ['Удалить «{0}» с показаниями счётчика?', 'Delete “{0}” with its counter readings?'],
  'hrs.m.hint': ['Показания счётчиков вводятся на вкладке «Показания счётчиков».', 'Counter readings are entered on the “Counter readings” tab.'],
  'hrs.m.none': ['Механизмов пока нет — добавьте вручную или импортируйте выгрузку PMS.', 'No machinery yet — add it by hand or import a PMS export.'],
  'hrs.r.month': ['Месяц', 'Month'],
  'hrs.r.pdf': ['Открыть PDF', 'Open PDF'],
  'hrs.r.xlsx': ['Скачать Excel', 'Download Excel'],
  'hrs.r.d': ['Отчёт для офиса на английском: счётчики на начало и конец месяца, наработка, просроченные и близкие работы, выполненные за месяц.',
    'Report for the office in English: counters at the start and end of the month, running hours, overdue and due jobs, jobs done in the month.'],
  'hrs.r.start': ['Начало', 'Start'],
  'hrs.r.end': ['Конец', 'End'],
  'hrs.r.run': ['За месяц, ч', 'In month, h'],
  'hrs.r.next': ['Следующее ТО', 'Next maintenance'],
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
