// The documents tab of the hours-of-rest screen: the month's records and summary, sending them,
// and the import of a rest sheet with its column map.
'use strict';

function rsDocsDraw() {
  const box = $('rsDocs');
  if (!box) return;
  const mn = rsMonthName(RS.month);
  const q = (crew, format) => '/api/rest/record?' + new URLSearchParams({month: RS.month, crew, format});
  box.innerHTML = `<section class="card"><h3>${esc(t('hr.docs'))}</h3>` +
    `<p class="warn" id="rsDocDirty"${Object.keys(RS.draft).length ? '' : ' hidden'}>${esc(t('hr.docDirty'))}</p>` +
    `<div class="rs-box"><h4>${esc(t('hr.docOne', sfFamily(RS.m.person) + ', ' + mn))}</h4><p class="muted">${esc(t('hr.docOneD'))}</p>` +
    `<button type="button" class="btn primary" id="rsRecPdf">${esc(t('hr.recPdf'))}</button> ` +
    `<button type="button" class="btn" id="rsRecXlsx">${esc(t('hr.recXlsx'))}</button> ` +
    `<button type="button" class="btn" id="rsRecCsv">${esc(t('hr.recCsv'))}</button></div>` +
    `<div class="rs-box"><h4>${esc(t('hr.docAll', mn))}</h4><p class="muted">${esc(t('hr.docAllD'))}</p>` +
    `<button type="button" class="btn" id="rsPackPdf">${esc(t('hr.packPdf'))}</button> ` +
    `<button type="button" class="btn" id="rsPackXlsx">${esc(t('hr.recXlsx'))}</button> ` +
    `<button type="button" class="btn" id="rsPackCsv">${esc(t('hr.recCsv'))}</button> ` +
    `<button type="button" class="btn" id="rsSumBtn">${esc(t('hr.summary'))}</button> ` +
    `<button type="button" class="btn" id="rsSendRec">${esc(t('hr.sendRec'))}</button></div></section>` +
    `<section class="card"><h3>${esc(t('hr.imp'))}</h3><p class="muted">${esc(t('hr.impD'))}</p>` +
    `<p class="muted sm">${esc(t('hr.impPal'))}</p><label class="btn">${esc(t('hr.impChoose'))}` +
    `<input type="file" id="rsImpFile" accept=".csv,.txt,.xlsx" hidden></label></section>`;
  const pdf = (url) => openTab(url);
  onClick('rsRecPdf', () => pdf(q(RS.crew, 'pdf')));
  onClick('rsRecXlsx', () => download(q(RS.crew, 'xlsx')));
  onClick('rsRecCsv', () => download(q(RS.crew, 'csv')));
  onClick('rsPackPdf', () => pdf(q('all', 'pdf')));
  onClick('rsPackXlsx', () => download(q('all', 'xlsx')));
  onClick('rsPackCsv', () => download(q('all', 'csv')));
  onClick('rsSumBtn', () => rsSummaryDialog());
  onClick('rsSendRec', (ev) => once(ev.currentTarget, () => rsAttach('records')));
  $('rsImpFile').addEventListener('change', (ev) => {
    const f = ev.target.files && ev.target.files[0];
    if (!f) return;
    RS.impFile = f;
    RS.impMap = null;
    rsImport(null);
  });
}

async function rsAttach(what) {
  try {
    await api('/api/rest/attach', {body: {month: RS.month, what}});
  } catch (e) {
    toastErr(e);
    return false;
  }
  go('#/attach');
  return true;
}

async function rsSummaryDialog() {
  const st = RS;
  if (!st.v || st.v.month !== st.month) await rsLoadView(st.month === st.m.today.slice(0, 7) ? st.m.today : st.m.dates[0]);
  if (st !== RS || !st.v) return;
  const v = st.v;
  const cnt = (p, pred) => (p.issues || []).filter(pred).length;
  const cell = (n) => `<td class="num">${n ? n : '—'}</td>`;
  const rows = v.people.map((p) => {
    const nc = (x) => !x.exc;
    const total = cnt(p, nc);
    return `<tr><td><b>${esc(sfFamily(p))}</b><div class="sf-small">${esc(p.rank || '')}</div></td>` +
      `<td class="num">${Object.keys(p.rest || {}).length}</td>${cell((p.missing || []).length)}` +
      cell(cnt(p, (x) => nc(x) && x.rule === 'r24')) + cell(cnt(p, (x) => nc(x) && x.rule === 'r7')) +
      cell(cnt(p, (x) => nc(x) && (x.rule === 'long' || x.rule === 'split'))) + cell(cnt(p, (x) => nc(x) && x.rule === 'gap')) +
      cell(cnt(p, (x) => !!x.exc)) + `<td class="num${total ? ' bad' : ''}"><b>${total || '—'}</b></td></tr>`;
  }).join('');
  const body = el('div', {class: 'rs-dlg'});
  body.innerHTML = `<p class="muted">${esc(t('hr.sumD'))}</p><table class="sf-tbl rs-sumt"><thead><tr>` +
    ['hr.person', 'hr.c.days', 'hr.c.miss', 'hr.c.r24', 'hr.c.r7', 'hr.c.per', 'hr.c.gap', 'hr.c.exc', 'hr.c.nc']
      .map((k) => `<th>${esc(t(k))}</th>`).join('') + `</tr></thead><tbody>${rows}</tbody></table>` +
    fieldHTML({id: 'rsRemarks', kind: 'textarea', rows: 4, label: t('hr.remarks'), value: v.remarks || ''});
  const remarks = async () => {
    const text = body.querySelector('#rsRemarks').value;
    if (text === (v.remarks || '')) return;
    try {
      await api('/api/rest/remarks', {body: {month: st.month, text}});
      v.remarks = text;
    } catch (e) {
      toastErr(e);
    }
  };
  const sq = (format) => '/api/rest/summary?' + new URLSearchParams({month: st.month, format});
  modal({title: t('hr.sumT', rsMonthName(st.month)), body, wide: true, buttons: [
    {label: t('hr.recPdf'), keep: true, fn: async () => {
      await remarks();
      openTab(sq('pdf'));
    }},
    {label: t('hr.recXlsx'), keep: true, fn: async () => {
      await remarks();
      download(sq('xlsx'));
    }},
    {label: t('hr.send'), primary: true, fn: async () => {
      await remarks();
      return rsAttach('summary');
    }}]});
}

// Sends the chosen file (with the column map when set) and shows the import dialog of the reply.
async function rsImport(map) {
  const st = RS;
  const form = new FormData();
  form.append('month', st.month);
  form.append('crew', st.crew);
  if (map) form.append('map', JSON.stringify(map));
  form.append('file', st.impFile, st.impFile.name);
  let r;
  try {
    r = await api('/api/rest/import', {form});
  } catch (e) {
    return toastErr(e);
  }
  if (st !== RS) return;
  rsImportDialog(r);
}

function rsImportDialog(r) {
  if (RS.impDlg) RS.impDlg.close();
  const mp = r.map || {};
  const cols = Math.max(1, r.cols || 1);
  const headRow = r.headers || [];
  const colOpts = (opt) => (opt ? [[-1, t('hr.impNone')]] : []).concat(Array.from({length: cols}, (_, i) =>
    [i, String(i + 1) + (headRow[i] ? ' · ' + String(headRow[i]).slice(0, 18) : '')]));
  const nHead = Math.min(15, (r.sample ? r.sample.length : 0) + Math.max(0, mp.head === undefined ? 0 : mp.head) + 1);
  const heads = [[-1, t('hr.impNoHead')]].concat(Array.from({length: nHead}, (_, i) => [i, String(i + 1)]));
  const mode = mp.mode || 'cells';
  const days = Object.entries(r.days || {}).filter(([d]) => d.slice(0, 7) === RS.month).sort()
    .map(([date, c]) => ({date, c}));
  const skipped = (r.skipped || []).slice(0, 5).map((s) => t('hr.impSkip', s.row, s.val)).join(' · ');
  const body = el('div', {class: 'rs-dlg'});
  body.innerHTML = '<div class="sf-grid2">' +
    fieldHTML({id: 'rsIHead', kind: 'select', label: t('hr.impHead'), value: mp.head === undefined ? -1 : mp.head, opts: heads}) +
    fieldHTML({id: 'rsIDate', kind: 'select', label: t('hr.impDate'), value: mp.date === undefined ? 0 : mp.date, opts: colOpts(false)}) +
    fieldHTML({id: 'rsIMode', kind: 'select', label: t('hr.impMode'), value: mode,
      opts: [['cells', t('hr.impCells')], ['times', t('hr.impTimes')], ['periods', t('hr.impPeriods')]]}) +
    fieldHTML({id: 'rsIName', kind: 'select', label: t('hr.impName'), value: mp.name === undefined ? -1 : mp.name, opts: colOpts(true)}) +
    (mode === 'cells' ? fieldHTML({id: 'rsIFirst', kind: 'select', label: t('hr.impFirst'), value: mp.first === undefined ? 1 : mp.first, opts: colOpts(false)}) +
      fieldHTML({id: 'rsICount', kind: 'select', label: t('hr.impCount'), value: mp.count || 48,
        opts: [[48, '48 × 30 min'], [24, '24 × 1 h']]}) : '') +
    (mode === 'times' ? fieldHTML({id: 'rsIPairs', label: t('hr.impPairs'), ph: '3-4, 5-6',
      value: (mp.pairs || []).map((p) => (p[0] + 1) + '-' + (p[1] + 1)).join(', ')}) : '') +
    (mode === 'periods' ? fieldHTML({id: 'rsIText', kind: 'select', label: t('hr.impText'), value: mp.text === undefined ? -1 : mp.text,
      opts: colOpts(true)}) : '') + '</div>' +
    `<p>${esc(t('hr.impSum', Object.keys(r.days || {}).length, r.outside || 0, r.other || 0, (r.skipped || []).length))}</p>` +
    (skipped ? `<p class="muted sm">${esc(skipped)}</p>` : '') +
    (days.length ? '<div class="rs-implist">' + days.map((d) => `<div><b>${esc(d.date.slice(8))}</b> ${esc(sfWeekday(d.date))} ` +
      `${rsStripHTML(d.c, rsLay(d.date))} ${rsDay(d.date) ? `<span class="warn">${esc(t('hr.impRepl'))}</span>`
      : esc(t('hr.impNew'))}</div>`).join('') + '</div>' : `<p>${esc(t('hr.impEmpty'))}</p>`) +
    `<label class="rs-f"><input type="radio" name="rsIOnly" value="empty"> ${esc(t('hr.onlyEmpty'))}</label>` +
    `<label class="rs-f"><input type="radio" name="rsIOnly" value="all" checked> ${esc(t('hr.overwrite'))}</label>`;
  const read = () => {
    const num = (id, def) => {
      const f = body.querySelector('#' + id);
      return f ? Number(f.value) : def;
    };
    const pf = body.querySelector('#rsIPairs');
    const pairs = pf ? rsPairs(pf.value) : mp.pairs || [];
    return {head: num('rsIHead', -1), date: num('rsIDate', 0), mode: body.querySelector('#rsIMode').value,
      first: num('rsIFirst', mp.first === undefined ? 1 : mp.first), count: num('rsICount', mp.count || 48), pairs: pairs || [],
      text: num('rsIText', mp.text === undefined ? -1 : mp.text), name: num('rsIName', -1)};
  };
  const resend = () => {
    RS.impMap = read();
    rsImport(RS.impMap);
  };
  body.querySelectorAll('select').forEach((s) => s.addEventListener('change', resend));
  const pf = body.querySelector('#rsIPairs');
  if (pf) {
    pf.addEventListener('change', () => {
      const bad = rsPairs(pf.value) === null;
      pf.classList.toggle('bad', bad);
      if (!bad) resend();
    });
  }
  RS.impDlg = modal({title: t('hr.impT', RS.impFile ? RS.impFile.name : ''), body, wide: true,
    onClose: () => (RS.impDlg = null), buttons: [{label: t('c.cancel')}, {label: t('hr.impLoad'), primary: true, fn: () => {
      const only = body.querySelector('input[name="rsIOnly"]:checked').value === 'empty';
      const snap = rsSnap();
      let n = 0;
      for (const d of days) {
        if (only && rsDay(d.date)) continue;
        const cur = rsDay(d.date);
        rsDraftSet(RS.draft, rsStored(d.date), d.date, {c: d.c, x: '', n: cur ? cur.n : ''});
        n++;
      }
      rsCommit(snap, true);
      toast(t('hr.impLoaded', n));
      tabChoose('rest', 'month');
      return true;
    }}]});
}

addI18n({
  'hr.docs': ['Документы', 'Documents'],
  'hr.docOne': ['Месячный отчёт — {0}', 'Monthly record — {0}'],
  'hr.docOneD': ['Модель ILO/IMO «Record of hours of rest»: шапка (судно, моряк, должность, прибытие/убытие, правило ' +
    'судна), 48 получасов, итоги, комментарии, подписи моряка и капитана.',
  'ILO/IMO model “Record of hours of rest”: header (ship, seafarer, rank, sign-on/off, vessel rule), 48 half-hours, ' +
    'totals, comments, seafarer’s and master’s signatures.'],
  'hr.docAll': ['Весь экипаж — {0}', 'Whole crew — {0}'],
  'hr.docAllD': ['Пакет отчётов (страница на человека) и сводка нарушений для офиса.',
    'Records pack (a page per person) and the non-conformity summary for the office.'],
  'hr.recPdf': ['PDF', 'PDF'],
  'hr.recXlsx': ['Excel', 'Excel'],
  'hr.recCsv': ['CSV', 'CSV'],
  'hr.packPdf': ['Пакет PDF', 'PDF pack'],
  'hr.summary': ['Сводка для офиса…', 'Office summary…'],
  'hr.sendRec': ['Отчёты в письмо', 'Records to an e-mail'],
  'hr.docDirty': ['Документы строятся по сохранённым записям — сначала сохраните месяц.',
    'Documents use saved records — save the month first.'],
  'hr.imp': ['Импорт месячной таблицы (CSV, Excel)', 'Import a monthly grid (CSV, Excel)'],
  'hr.impD': ['Строка — день: дата и 48 получасов (или 24 часа), или пары начало/конец, или периоды текстом. ' +
    'Программа угадывает столбцы — поправьте при необходимости. Записи попадают в черновик месяца выбранного моряка.',
  'One row per day: a date and 48 half-hours (or 24 hours), or start/end pairs, or periods as text. The program ' +
    'guesses the columns — correct them if needed. Records go into the selected seafarer’s month draft.'],
  'hr.impPal': ['Выгрузка из системы компании (напр. PAL) в другом виде — задайте столбцы вручную.',
    'An export from the company system (e.g. PAL) in another layout — set the columns by hand.'],
  'hr.impChoose': ['Выбрать файл…', 'Choose a file…'],
  'hr.impT': ['Импорт — {0}', 'Import — {0}'],
  'hr.impHead': ['Строка заголовка', 'Header row'],
  'hr.impNoHead': ['без заголовка', 'no header'],
  'hr.impDate': ['Столбец даты', 'Date column'],
  'hr.impMode': ['Как записана работа', 'How work is written'],
  'hr.impCells': ['Клетки по времени', 'Cells by time'],
  'hr.impTimes': ['Начало — конец', 'Start — end'],
  'hr.impPeriods': ['Периоды текстом', 'Periods as text'],
  'hr.impName': ['Столбец имени', 'Name column'],
  'hr.impFirst': ['Первый столбец 00:00', 'First 00:00 column'],
  'hr.impCount': ['Столбцов', 'Columns'],
  'hr.impPairs': ['Пары столбцов (начало-конец)', 'Column pairs (start-end)'],
  'hr.impText': ['Столбец периодов', 'Periods column'],
  'hr.impNone': ['нет', 'none'],
  'hr.impSum': ['Прочитано дней: {0} · строк других месяцев: {1} · других людей: {2} · не понято: {3}',
    'Days read: {0} · rows of other months: {1} · other people: {2} · not understood: {3}'],
  'hr.impSkip': ['Строка {0}: {1}', 'Row {0}: {1}'],
  'hr.impNew': ['новый', 'new'],
  'hr.impRepl': ['заменит', 'replaces'],
  'hr.impEmpty': ['В файле нет дней этого месяца', 'The file has no days of this month'],
  'hr.impLoad': ['Загрузить в черновик месяца', 'Load into the month draft'],
  'hr.impLoaded': [(n) => n + ' ' + ruPl(n, 'день', 'дня', 'дней') + ' в черновике — проверьте и сохраните',
    (n) => rsPlural(n, ' day', ' days') + ' in the draft — check and save'],
  'hr.sumT': ['Сводка нарушений — {0}', 'Non-conformity summary — {0}'],
  'hr.sumD': ['Уходит в офис на английском: по каждому члену экипажа — записанные и пропущенные дни, нарушения по ' +
    'видам и исключения из-за учений.',
  'Goes to the office in English: for each crew member — days recorded and missing, non-conformities by type and ' +
    'drill exceptions.'],
  'hr.c.days': ['Записано', 'Recorded'],
  'hr.c.miss': ['Пропущено', 'Missing'],
  'hr.c.r24': ['24 ч', '24 h'],
  'hr.c.r7': ['7 дней', '7 days'],
  'hr.c.per': ['Периоды', 'Periods'],
  'hr.c.gap': ['14 ч', '14 h'],
  'hr.c.exc': ['Искл.', 'Exc.'],
  'hr.c.nc': ['Всего', 'Total'],
  'hr.remarks': ['Замечания капитана и корректирующие действия (на английском)',
    'Master\'s remarks and corrective actions (in English)'],
  'hr.send': ['Отправить в офис', 'Send to the office'],
});
