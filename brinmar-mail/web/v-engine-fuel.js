// The fuel page (`VIEWS.fuel`) and its sounding round tab: the round's lines computed by the
// server as they are typed, the previous rounds and the ROB dialog.
'use strict';

// Line warnings that mark the reading itself as wrong.
const ENG_BAD_READ = ['needRef', 'overRef', 'negReading', 'noTable'];
const ENG_KINDS = ['routine', 'before', 'after'];

function engFmt(v, dec) {
  return v === undefined || v === null || !Number.isFinite(Number(v)) ? '—' : nf(Number(v), dec, true);
}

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

addI18n({
  'eng.sub': ['Замеры танков, калибровочные таблицы и ROB для отчётов', 'Tank soundings, calibration tables and ROB for the reports'],
  'eng.round': ['Замер танков', 'Sounding round'],
  'eng.roundOf': ['Замер от {0}', 'Round of {0}'],
  'eng.newRound': ['Новый замер', 'New round'],
  'eng.f.place': ['Место', 'Place'],
  'eng.f.by': ['Замерил', 'Sounded by'],
  'eng.f.draftF': ['Осадка нос, м', 'Draft fwd, m'],
  'eng.f.draftA': ['Осадка корма, м', 'Draft aft, m'],
  'eng.f.trim': ['Дифферент, м', 'Trim, m'],
  'eng.f.trimHint': ['+ на корму; по осадкам', '+ by the stern; from drafts'],
  'eng.f.kind': ['Замер', 'Round'],
  'eng.c.reading': ['Замер, см', 'Reading, cm'],
  'eng.c.temp': ['t, °C', 't, °C'],
  'eng.c.dens': ['ρ15, кг/л', 'ρ15, kg/l'],
  'eng.c.vObs': ['V набл., м³', 'V obs, m³'],
  'eng.c.pct': ['%', '%'],
  'eng.c.vcf': ['VCF', 'VCF'],
  'eng.c.v15': ['V15, м³', 'V15, m³'],
  'eng.c.mass': ['Масса, т', 'Mass, t'],
  'eng.densFrom': ['ρ15 по BDN {0}', 'ρ15 from BDN {0}'],
  'eng.tanks': ['танков: {0}', 'tanks: {0}'],
  'eng.l15': ['л при 15 °C', 'L at 15 °C'],
  'eng.tAir': ['т в воздухе', 't in air'],
  'eng.method': ['VCF по ASTM D1250 / API MPMS 11.1, таблица 54B (мазуты и MGO по диапазону плотности); масса в воздухе = V15 × (ρ15 − 0,0011).',
    'VCF per ASTM D1250 / API MPMS 11.1 Table 54B (fuel oils and MGO by their density band); mass in air = V15 × (ρ15 − 0.0011).'],
  'eng.badNum': ['Проверьте выделенные поля: число не читается.', 'Check the highlighted fields: the number cannot be read.'],
  'eng.save': ['Сохранить замер', 'Save the round'],
  'eng.saved': ['Замер сохранён', 'Round saved'],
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
