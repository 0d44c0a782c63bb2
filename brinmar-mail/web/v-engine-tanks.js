// The tanks tab of the fuel page: the tank list and the tank editor with its calibration grid
// and table import.
'use strict';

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

addI18n({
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
  'eng.e.delQ': ['Удалить танк «{0}»?', 'Delete tank “{0}”?'],
  'eng.level': ['Уровень, см', 'Level, cm'],
  'eng.vol': ['Объём, м³', 'Volume, m³'],
  'eng.trim': ['дифф.', 'trim'],
  'eng.rmCol': ['Убрать колонку', 'Remove the column'],
  'eng.rmRow': ['Убрать строку', 'Remove the row'],
  'eng.gridEmpty': ['Таблицы нет: загрузите файл или добавьте строки.', 'No table: load a file or add rows.'],
});
