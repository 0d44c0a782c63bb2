// The bunker tab of the fuel page: the check of a delivery against its bunker delivery note,
// worked out by the server, with the bunker report, the protest letter and the ORB entry.
'use strict';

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

addI18n({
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
});
