// The navigation pages' scripts: the daily fuel-log panel, shown as the "Daily consumption" tab
// of the fuel page (#/fuel/cons).
'use strict';

const FL_COLS = {hfo: 'HFO', vlsfo: 'VLSFO', mgo: 'MGO/MDO', lng: 'LNG/BOG'};
// The list's grade columns, in their order.
const FL_LIST = ['vlsfo', 'hfo', 'mgo', 'lng'];

function flHasLNG(day) {
  const d = day || {};
  return Object.values(d.cons || {}).some((g) => g && g.lng !== undefined) || (d.rob || {}).lng !== undefined;
}

// The grade columns of the form: LNG/BOG only for a ship that burns it or an entry that has it.
function flGrades(st) {
  const gs = st.d.grades || ['hfo', 'vlsfo', 'mgo', 'lng'];
  return gs.filter((g) => g !== 'lng' || st.d.lng || flHasLNG(st.day));
}

// The sum over grades of tonnes times the carbon factor.
function flCO2(byGrade, cf) {
  let sum = 0;
  for (const [g, v] of Object.entries(byGrade)) sum += (Number(v) || 0) * (Number((cf || {})[g]) || 0);
  return sum;
}

function flDayTotals(day) {
  const out = {};
  for (const g of Object.values(day.cons || {}))
    for (const [k, v] of Object.entries(g || {})) out[k] = (out[k] || 0) + (Number(v) || 0);
  return out;
}

function flCell(v, attrs, label) {
  return `<input type="text" class="inp fl-in" inputmode="decimal" ${attrs} aria-label="${esc(label)}"` +
    ` value="${esc(v === undefined || v === null ? '' : String(v))}">`;
}

function flFormHTML(st) {
  const day = st.day;
  const gs = flGrades(st);
  const head = `<tr><th></th>${gs.map((g) => `<th class="num">${esc(FL_COLS[g] || g.toUpperCase())}</th>`).join('')}</tr>`;
  const rows = (st.d.consumers || ['me', 'ae', 'blr', 'oth']).map((c) => `<tr data-cons="${esc(c)}"><th>${esc(t('fl.c.' + c))}</th>` +
    gs.map((g) => `<td>${flCell(((day.cons || {})[c] || {})[g], `data-c="${esc(c)}" data-g="${esc(g)}"`,
      t('fl.c.' + c) + ' ' + (FL_COLS[g] || g))}</td>`).join('') + '</tr>').join('');
  const total = `<tr class="fl-total"><th>${esc(t('fl.total'))}</th>` +
    gs.map((g) => `<td class="num" data-tot="${esc(g)}"></td>`).join('') + '</tr>';
  const rob = `<tr class="fl-rob"><th>${esc(t('fl.rob'))}</th>` +
    gs.map((g) => `<td>${flCell((day.rob || {})[g], `data-rob="${esc(g)}"`, t('fl.rob') + ' ' + (FL_COLS[g] || g))}</td>`).join('') + '</tr>';
  const stored = !!(day.id && st.d.days.some((x) => x.id === day.id));
  const num = (id, label, v) => fieldHTML({id, kind: 'number', label, step: 0.1, value: v === undefined || v === null ? '' : String(v)});
  return `<section class="card fl-form"><h3>${esc(stored ? t('fl.entryOf', fmtDateIn(day.date) + ' ' + (day.time || '')) : t('fl.new'))}` +
    (stored ? ` <a href="#/fuel/cons?id=new" class="sm">${esc(t('fl.newLink'))}</a>` : '') + '</h3>' +
    `<p class="muted">${esc(t('fl.d'))}</p>` +
    (day.prefill ? `<p class="hint fl-prefill"></p>` : '') +
    '<div class="grid fl-fields">' +
    fieldHTML({id: 'flDate', kind: 'date', label: t('fl.date'), value: day.date}) +
    fieldHTML({id: 'flTime', kind: 'time', label: t('fl.time'), value: day.time || ''}) +
    fieldHTML({id: 'flTz', kind: 'select', label: t('fl.tz'), value: String(day.tz || 0), opts: zoneOptions(tzChoices(), day.tz || 0)}) +
    fieldHTML({id: 'flBy', label: t('fl.by'), value: day.by || ''}) + '</div>' +
    `<table class="tbl fl-table"><thead>${head}</thead><tbody>${rows}${total}${rob}</tbody></table>` +
    '<div class="grid fl-fields">' + num('flLo', t('fl.lo'), (day.rob || {}).lo) + num('flFw', t('fl.fw'), (day.rob || {}).fw) +
    fieldHTML({id: 'flNote', kind: 'textarea', label: t('fl.note'), value: day.note || '', rows: 2}) + '</div>' +
    '<p class="fl-co2" id="flCO2"></p>' +
    `<label class="chk"><input type="checkbox" id="flLng"${st.d.lng ? ' checked' : ''}> ${esc(t('fl.lng'))}</label>` +
    `<div class="row"><button type="button" class="btn primary" id="flSave">${esc(t('fl.save'))}</button>` +
    (stored ? `<button type="button" class="btn danger" id="flDel">${esc(t('fl.del'))}</button>` : '') + '</div></section>';
}

function flListHTML(st) {
  const days = (st.d.days || []).slice(0, 20);
  if (!days.length) return `<p class="muted">${esc(t('fl.none'))}</p>`;
  const gs = FL_LIST.filter((g) => g !== 'lng' || st.d.lng);
  return `<table class="tbl fl-list"><thead><tr><th>${esc(t('fl.date'))}</th>` +
    gs.map((g) => `<th class="num">${esc(g.toUpperCase())}</th>`).join('') + '<th class="num">CO₂</th></tr></thead><tbody>' +
    days.map((x) => {
      const tot = flDayTotals(x);
      return `<tr class="click${x.id === st.day.id ? ' on' : ''}" data-id="${esc(x.id)}"><td>${esc(fmtDateIn(x.date) + ' ' + (x.time || ''))}</td>` +
        gs.map((g) => `<td class="num">${tot[g] ? esc(nf(tot[g], 1, true)) : '—'}</td>`).join('') +
        `<td class="num">${esc(nf(flCO2(tot, st.d.cf), 1, true))}</td></tr>`;
    }).join('') + '</tbody></table>';
}

// The entry as the form holds it: the loaded entry's other members kept, consumption above 0,
// every ROB cell that holds a number; `bad` lists the cells that do not read as numbers.
function flCollect(root, st) {
  const d = JSON.parse(JSON.stringify(st.day));
  const bad = [];
  const read = (f) => {
    const n = engNumIn(f.value);
    f.classList.toggle('bad', n.bad);
    if (n.bad) bad.push(f);
    return n.v;
  };
  d.date = fval($('flDate'));
  d.time = fval($('flTime')) || '12:00';
  d.tz = Number(fval($('flTz'))) || 0;
  d.by = fval($('flBy'));
  d.note = fval($('flNote'));
  d.cons = {};
  root.querySelectorAll('[data-c]').forEach((f) => {
    const v = read(f);
    if (v === null || !(v > 0)) return;
    (d.cons[f.dataset.c] = d.cons[f.dataset.c] || {})[f.dataset.g] = v;
  });
  const rob = {};
  for (const [k, v] of Object.entries(d.rob || {})) if (k !== 'lo' && k !== 'fw' && !root.querySelector(`[data-rob="${k}"]`)) rob[k] = v;
  root.querySelectorAll('[data-rob]').forEach((f) => {
    const v = read(f);
    if (v !== null) rob[f.dataset.rob] = v;
  });
  for (const [id, k] of [['flLo', 'lo'], ['flFw', 'fw']]) {
    const v = read($(id));
    if (v !== null) rob[k] = v;
  }
  d.rob = rob;
  return {day: d, bad};
}

// The live totals and CO₂ line.
function flLive(root, st) {
  const sums = {};
  root.querySelectorAll('[data-c]').forEach((f) => {
    const n = engNumIn(f.value);
    if (!n.bad && n.v > 0) sums[f.dataset.g] = (sums[f.dataset.g] || 0) + n.v;
  });
  root.querySelectorAll('[data-tot]').forEach((td) => {
    const v = sums[td.dataset.tot];
    td.textContent = v ? nf(v, 1, true) : '—';
  });
  $('flCO2').textContent = t('fl.co2', nf(flCO2(sums, st.d.cf), 2, true));
}

function flDraw(root, st) {
  root.innerHTML = engTabsHTML('cons') + flFormHTML(st) +
    `<section class="card"><h3>${esc(t('fl.list'))}</h3><div id="flList">${flListHTML(st)}</div></section>`;
  const pre = root.querySelector('.fl-prefill');
  if (pre) pre.textContent = st.day.prefill;
  bindInputs(root);
  const form = root.querySelector('.fl-form');
  const changed = (ev) => {
    if (ev && ev.target && ev.target.id === 'flLng') return;
    st.dirty = true;
    flLive(root, st);
  };
  form.addEventListener('input', changed);
  form.addEventListener('change', changed);
  flLive(root, st);
  root.querySelectorAll('#flList tr[data-id]').forEach((tr) => tr.addEventListener('click', () => {
    window.location.hash = '#/fuel/cons?id=' + encodeURIComponent(tr.dataset.id);
  }));
  $('flLng').addEventListener('change', async (ev) => {
    const box = ev.currentTarget;
    try {
      const res = await api('/api/fuel/days', {body: {lng: box.checked}});
      st.day = flCollect(root, st).day;
      st.d = res;
      flDraw(root, st);
    } catch (e) {
      box.checked = !box.checked;
      toastErr(e);
    }
  });
  onClick('flSave', (ev) => once(ev.currentTarget, async () => {
    if (blockInvalid(root)) return;
    const {day, bad} = flCollect(root, st);
    if (bad.length) {
      bad[0].focus();
      toast(t('v.num'), {err: true});
      return;
    }
    let res;
    try {
      res = await api('/api/fuel/days', {body: {day}});
    } catch (e) {
      toastErr(e);
      return;
    }
    st.dirty = false;
    toast(t('fl.saved'), {action: {label: t('fl.toNoon'), fn: () => { window.location.hash = '#/reports/noon'; }}});
    const same = ((res && res.days) || []).find((x) => x.date === day.date && x.time === day.time);
    const next = '#/fuel/cons' + (same ? '?id=' + encodeURIComponent(same.id) : '');
    if (curHash() === next) rerender(false);
    else window.location.hash = next;
  }));
  if ($('flDel')) {
    onClick('flDel', (ev) => once(ev.currentTarget, async () => {
      const when = fmtDateIn(st.day.date) + ' ' + (st.day.time || '');
      if (!(await confirmBox(t('fl.del'), t('fl.delQ', when), t('fl.del'), true))) return;
      try {
        await api('/api/fuel/days', {body: {delete: st.day.id}});
        st.dirty = false;
        window.location.hash = '#/fuel/cons';
      } catch (e) {
        toastErr(e);
      }
    }));
  }
}

// The tab: the entry of the address's `id`, else today's proposal.
async function navConsTab(root, r, stale) {
  let d;
  try {
    d = await api('/api/fuel/days');
  } catch (e) {
    if (!stale()) engErrCard(root, 'cons', e);
    return;
  }
  if (stale()) return;
  d.days = d.days || [];
  const id = (r.q && r.q.get('id')) || '';
  const day = (id && d.days.find((x) => x.id === id)) || d.new || {};
  const st = {d, day: JSON.parse(JSON.stringify(day)), dirty: false, timer: null, cons: true};
  VIEWS.fuel.st = st;
  flDraw(root, st);
}

addI18n({
  'v.num': ['Проверьте выделенные поля: нужно число.', 'Check the highlighted fields: a number is expected.'],
  'fl.new': ['Запись за сутки', 'Daily entry'],
  'fl.newLink': ['Новая запись', 'New entry'],
  'fl.entryOf': ['Запись от {0}', 'Entry of {0}'],
  'fl.d': ['Старший механик вносит её раз в сутки (обычно на полдень). Отчёты затем сами берут расход с прошлого отчёта, ROB и CO₂.',
    'The chief engineer enters it once a day (usually for noon). Reports then take consumption since the last report, ROB and CO₂ by themselves.'],
  'fl.date': ['Дата (судовая)', 'Date (ship)'],
  'fl.time': ['На время', 'For time'],
  'fl.tz': ['Часовой пояс', 'Time zone'],
  'fl.by': ['Внёс', 'Entered by'],
  'fl.c.me': ['Главный двигатель', 'Main engine'],
  'fl.c.ae': ['Вспомогательные двигатели', 'Aux. engines'],
  'fl.c.blr': ['Котёл', 'Boiler'],
  'fl.c.oth': ['Прочее (IGG, инсинератор)', 'Other (IGG, incinerator)'],
  'fl.total': ['Итого за период', 'Total for the period'],
  'fl.rob': ['Остаток (ROB)', 'Remaining (ROB)'],
  'fl.lo': ['LO, л', 'LO, ltr'],
  'fl.fw': ['FW, т', 'FW, MT'],
  'fl.note': ['Примечание', 'Note'],
  'fl.co2': ['CO₂ за период: {0} т (оценка по Cf ИМО)', 'CO₂ for the period: {0} MT (IMO Cf estimate)'],
  'fl.lng': ['Судно сжигает LNG / BOG (газовоз)', 'Vessel burns LNG / BOG (gas carrier)'],
  'fl.save': ['Сохранить', 'Save'],
  'fl.saved': ['Запись механика сохранена', 'Engine entry saved'],
  'fl.toNoon': ['К полуденному отчёту', 'To the noon report'],
  'fl.del': ['Удалить', 'Delete'],
  'fl.delQ': ['Удалить запись за {0}?', 'Delete the entry for {0}?'],
  'fl.list': ['Записи', 'Entries'],
  'fl.none': ['Записей пока нет', 'No entries yet'],
});
