// The month tab of the hours-of-rest screen around its grid: the tool bar and legend, the
// summary, suggestions and issues, and the month tools with their dialogs (fill, day, clock).
'use strict';

function rsSwatch(ch) {
  return `<i class="rs-sw k${esc(ch)}" aria-hidden="true"></i>`;
}

function rsMonthDraw() {
  const box = $('rsMonth');
  if (!box) return;
  const tools = RS_TASKS.map(([ch, code], n) => `<button type="button" class="btn sm rs-tool${RS.tool === ch ? ' on' : ''}" ` +
    `data-tool="${ch}" aria-pressed="${RS.tool === ch}" title="${esc(t('hr.k.' + ch) + ' — ' + (n + 1))}">` +
    `${rsSwatch(ch)}<b>${code}</b> ${esc(t('hr.k.' + ch))} <kbd>${n + 1}</kbd></button>`).join('') +
    `<button type="button" class="btn sm rs-tool${RS.tool === '0' ? ' on' : ''}" data-tool="0" aria-pressed="${RS.tool === '0'}"` +
    ` title="${esc(t('hr.eraser') + ' — 0')}">⌫ ${esc(t('hr.eraser'))} <kbd>0</kbd></button>`;
  const legend = ['w', 's', 'p', 'n', 'b', 't', '2', '3', '0'].map((ch) => `<span>${rsSwatch(ch)} ${esc(ch === '0'
    ? t('hr.rest') : RS_CODE[ch])}</span>`).join('') +
    `<span><i class="rs-sw sg" aria-hidden="true"></i> ${esc(t('hr.lg.sg'))}</span>` +
    `<span><i class="rs-sw bad" aria-hidden="true"></i> ${esc(t('hr.lg.bad'))}</span>` +
    `<span><i class="rs-sw sk" aria-hidden="true"></i> ◴ ${esc(t('hr.lg.clock'))}</span>` +
    `<span>⚓ ${esc(t('hr.lg.port'))}</span>` +
    ['ok', 'nc', 'fnc', 'plan', 'exc'].map((s) => `<span><span class="rs-st st-${s}">${RS_STICON[s]}</span> ` +
      `${esc(t('hr.lg.' + s))}</span>`).join('') + `<span class="rs-sb">${esc(t('hr.lg.sb'))}</span>`;
  box.innerHTML = `<div class="rs-tools" id="restTools" role="group" aria-label="${esc(t('hr.tool'))}" ` +
    `title="${esc(t('hr.toolsT'))}"><span class="rs-gl">${esc(t('hr.tool'))}</span>${tools}</div>` +
    `<div class="rs-acts"><button type="button" class="btn sm" id="rsAsYest" title="${esc(t('hr.asYestT'))}">` +
    `${esc(t('hr.asYest'))}</button><button type="button" class="btn sm" id="rsCopyWeek" title="${esc(t('hr.copyWeekT'))}">` +
    `${esc(t('hr.copyWeek'))}</button><button type="button" class="btn sm" id="rsFill">${esc(t('hr.fillMonth'))}</button>` +
    `<button type="button" class="btn sm" id="rsEditDay">${esc(t('hr.editDay'))}</button>` +
    `<button type="button" class="btn sm" id="rsClock">${esc(t('hr.clock'))}</button>` +
    `<span class="rs-sp"></span><span id="rsSum"></span></div>` +
    `<div class="rs-wrap">${rsGridHTML()}</div>` +
    `<div class="rs-legend">${legend}</div><p class="muted sm" id="rsKeys">${esc(t('hr.keysT'))}</p>` +
    `<div class="sr-only" id="rsLive" aria-live="polite"></div>` +
    `<div class="rs-panels"><section class="card rs-sugg" id="rsSugg" hidden></section>` +
    `<section class="card rs-iss" id="restIssues"></section></div>`;
  const grid = $('restGrid');
  rsBindRows(grid);
  grid.addEventListener('pointerdown', rsPointerDown);
  grid.addEventListener('pointermove', rsPointerMove);
  grid.addEventListener('pointerup', rsPointerUp);
  grid.addEventListener('pointercancel', rsPointerUp);
  grid.addEventListener('keydown', rsGridKey);
  grid.addEventListener('focus', () => {
    RS.gridFocus = true;
    rsPaintRow(RS.focus.k);
  });
  grid.addEventListener('blur', () => {
    RS.gridFocus = false;
    rsPaintRow(RS.focus.k);
  });
  grid.addEventListener('click', (ev) => {
    const b = ev.target.closest && ev.target.closest('.rs-db');
    if (b) rsFocus(Number(b.closest('tr').dataset.k), RS.focus.i, false);
  });
  grid.addEventListener('dblclick', (ev) => {
    const b = ev.target.closest && ev.target.closest('.rs-db');
    if (b) rsDayDialog(rsSg(Number(b.closest('tr').dataset.k)));
  });
  box.querySelectorAll('[data-tool]').forEach((b) => b.addEventListener('click', () => rsPickTool(b.dataset.tool)));
  onClick('rsAsYest', rsAsYesterday);
  onClick('rsCopyWeek', rsCopyWeek);
  onClick('rsFill', rsFillDialog);
  onClick('rsEditDay', () => rsDayDialog(rsSg(RS.focus.k)));
  onClick('rsClock', () => rsClockDialog(rsSg(RS.focus.k)));
  rsPaintAll(true);
  rsSuggDraw();
  rsIssuesDraw();
  rsSummaryDraw();
}

function rsPickTool(ch) {
  RS.tool = ch;
  document.querySelectorAll('#restTools [data-tool]').forEach((b) => {
    b.classList.toggle('on', b.dataset.tool === ch);
    b.setAttribute('aria-pressed', String(b.dataset.tool === ch));
  });
  rsAnnounce(ch === '0' ? t('hr.eraser') : rsTaskName(ch));
}

// The month's summary beside the actions, and the month tab's badge.
function rsSummaryDraw() {
  const box = $('rsSum');
  const chk = RS.chk || RS.m.check || {};
  const st = chk.status || {};
  const n = RS.m.dates.filter((d) => st[d] === 'nc' || st[d] === 'fnc').length;
  if (box) {
    put(box, n ? el('span', {class: 'tag bad', text: t('hr.nIss', n)})
      : Object.keys(st).length ? el('span', {class: 'rs-okm', text: '✓ ' + t('hr.ok')}) : null);
  }
  TABCNT['rest/month'] = n ? {n, bad: true} : undefined;
  if (typeof tabsApply === 'function') tabsApply(ROUTE);
}

function rsSuggDraw() {
  const box = $('rsSugg');
  if (!box) return;
  const pend = rsPending();
  box.hidden = !pend.length;
  if (!pend.length) return put(box);
  const src = {drill: 'hr.p.src.drill', sof: 'hr.p.src.sof', bunker: 'hr.p.src.bunker'};
  box.innerHTML = `<div class="sf-head"><h3>${esc(t('hr.props'))} · ${pend.length}</h3>` +
    `<button type="button" class="btn sm" data-all="acc">${esc(t('hr.acceptAll'))}</button>` +
    `<button type="button" class="btn sm" data-all="rej">${esc(t('hr.rejectAll'))}</button></div>` +
    `<p class="muted sm">${esc(t('hr.propsD'))}</p>` + pend.map((p) => {
    const what = p.src === 'drill' ? t('hr.p.drill') + ': ' + (L === 'ru' && p.ru ? p.ru : p.name || p.what || '')
      : t('hr.p.' + p.op) + (p.port ? ', ' + p.port : '') + (p.what ? ' — ' + p.what : '');
    const nd = p.base && !rsDay(p.date) ? ' · ' + t('hr.p.newDay') : '';
    return `<div class="rs-pl-row" data-id="${esc(p.id)}" data-date="${esc(p.date)}">${rsSwatch(p.code)} ` +
      `<b>${esc(rsShort(p.date))} ${rsTime(p.a)}–${rsTime(p.b)}</b> ${esc(RS_CODE[p.code] || '')} ${esc(what)} ` +
      `<span class="muted sm">${esc(t(src[p.src] || 'hr.p.src.sof') + nd)}</span>` +
      `<button type="button" class="btn sm" data-acc="${esc(p.id)}">${esc(t('hr.accept'))}</button>` +
      `<button type="button" class="btn sm ghost" data-rej="${esc(p.id)}">${esc(t('hr.reject'))}</button></div>`;
  }).join('');
  const byId = (id) => pend.filter((p) => p.id === id);
  box.querySelectorAll('[data-acc]').forEach((b) => b.addEventListener('click', () => rsAccept(byId(b.dataset.acc))));
  box.querySelectorAll('[data-rej]').forEach((b) => b.addEventListener('click', () => rsReject(byId(b.dataset.rej))));
  box.querySelector('[data-all="acc"]').addEventListener('click', () => rsAccept(pend));
  box.querySelector('[data-all="rej"]').addEventListener('click', () => rsReject(pend));
  box.querySelectorAll('.rs-pl-row').forEach((row) => row.addEventListener('mouseenter', () => {
    const r = RS.rows[RS.m.dates.indexOf(row.dataset.date)];
    if (!r) return;
    r.tr.classList.add('hl');
    setTimeout(() => r.tr.classList.remove('hl'), 1200);
  }));
}

function rsAccept(list) {
  const snap = rsSnap();
  for (const p of list) {
    const day = rsDay(p.date);
    rsSetCells(p.date, rsAcceptCells(p, day ? day.c : p.base || RS_REST));
    RS.acc.add(p.id);
  }
  if (rsCommit(snap, true)) toast(t('hr.accepted'));
}

function rsReject(list) {
  const snap = rsSnap();
  for (const p of list) RS.rej.add(p.id);
  rsCommit(snap, false);
}

function rsIssuesDraw() {
  const box = $('restIssues');
  if (!box) return;
  const chk = RS.chk || RS.m.check || {};
  const inMonth = new Set(RS.m.dates);
  const iss = (chk.issues || []).filter((x) => inMonth.has(x.date));
  const miss = (chk.missing || []).filter((d) => inMonth.has(d) && !rsDay(d));
  const nNc = iss.filter((x) => !x.exc).length;
  const kids = [el('div', {class: 'sf-head'}, el('h3', {text: t('hr.chk') + ' · ' + (RS.m.ruleName || '')}),
    nNc ? el('span', {class: 'tag bad', text: String(nNc)}) : null)];
  if (miss.length) {
    kids.push(el('div', {class: 'rs-il bad'}, el('div', {text: t('hr.missing', miss.map((d) => Number(d.slice(8))).join(', '),
      sfFamily(RS.m.person))}), el('div', {class: 'muted sm', text: 'MLC A2.3.12 · STCW A-VIII/1.7'})));
  }
  for (const is of iss) {
    const line = el('button', {type: 'button', class: 'rs-il ' + (is.exc ? 'warn' : 'bad')},
      el('div', {text: rsShort(is.date) + ': ' + rsIssueText(is, RS.m.rules)}),
      el('div', {class: 'muted sm', text: rsWhen(is.from) + ' → ' + rsWhen(is.to) + ' · ' + (RS_REFS[is.rule] || '')}));
    line.addEventListener('click', () => {
      const k = RS.m.dates.indexOf(is.date);
      if (k < 0) return;
      rsFocus(k, RS.focus.i, false);
      const tr = RS.rows[k].tr;
      tr.scrollIntoView({block: 'center'});
      tr.classList.add('flash');
      setTimeout(() => tr.classList.remove('flash'), 1600);
    });
    kids.push(line);
  }
  if (!iss.length && !miss.length) kids.push(el('p', {class: 'rs-okm', text: '✓ ' + t('hr.ok')}));
  put(box, ...kids);
}

// ---- month tools ----

function rsAsYesterday() {
  const date = rsSg(RS.focus.k);
  const prev = rsDay(addDays(date, -1));
  if (!prev) return toast(t('hr.noYest'), {err: true});
  const snap = rsSnap();
  const cur = rsDay(date);
  rsDraftSet(RS.draft, rsStored(date), date, {c: prev.c, x: '', n: cur ? cur.n : ''});
  rsCommit(snap, true);
}

function rsCopyWeek() {
  const date = rsSg(RS.focus.k);
  const wd = (new Date(toMs(date) + 12 * 3600000).getUTCDay() + 6) % 7;
  const mon = addDays(date, -wd);
  const inMonth = new Set(RS.m.dates);
  const snap = rsSnap();
  let n = 0;
  for (let i = 0; i < 7; i++) {
    const src = addDays(mon, i), dst = addDays(mon, i + 7);
    const day = rsDay(src);
    if (!inMonth.has(dst) || !day) continue;
    const cur = rsDay(dst);
    rsDraftSet(RS.draft, rsStored(dst), dst, {c: day.c, x: '', n: cur ? cur.n : ''});
    n++;
  }
  rsCommit(snap, true);
  toast(t('hr.copiedW', n));
}

function rsFillDialog() {
  const m = RS.m, p = m.person || {};
  const tpls = m.templates || [];
  const todayIn = m.dates.indexOf(m.today) >= 0;
  const hasPort = Object.keys(m.port || {}).some((d) => d.slice(0, 7) === RS.month);
  const body = el('div', {class: 'rs-dlg'});
  body.innerHTML = fieldHTML({id: 'rsFTpl', kind: 'select', label: t('hr.tplSel'), value: p.tpl,
    opts: tpls.map((x) => [x.id, rsTplName(x) + ' · ' + x.work])}) + '<div id="rsFPrev"></div>' +
    `<label class="rs-f"><input type="radio" name="rsFMode" value="empty" checked> ${esc(t('hr.onlyEmpty'))}</label>` +
    `<label class="rs-f"><input type="radio" name="rsFMode" value="all"> ${esc(t('hr.overwrite'))}</label>` +
    `<label class="rs-f"><input type="checkbox" id="rsFToday"${todayIn ? '' : ' disabled'}> ${esc(t('hr.fromToday'))}</label>` +
    `<label class="rs-f"><input type="checkbox" id="rsFDef"> ${esc(t('hr.setDef'))}</label>` +
    (hasPort ? `<p class="muted sm">${esc(t('hr.portNote'))}</p>` : '');
  const prev = () => {
    const tp = tpls.find((x) => x.id === body.querySelector('#rsFTpl').value);
    const r = tp ? rsParseWork(tp.work) : {};
    body.querySelector('#rsFPrev').innerHTML = rsStripHTML(r.c || null);
  };
  modal({title: t('hr.tplT'), body, buttons: [{label: t('c.cancel')}, {label: t('hr.doFill'), primary: true, fn: async () => {
    const st = RS;
    const tpl = body.querySelector('#rsFTpl').value;
    const onlyEmpty = body.querySelector('input[name="rsFMode"]:checked').value === 'empty';
    const fromToday = body.querySelector('#rsFToday').checked;
    let r;
    try {
      r = await api('/api/rest/tplmonth', {body: {tpl, month: st.month}});
    } catch (e) {
      toastErr(e);
      return false;
    }
    if (st !== RS) return true;
    const snap = rsSnap();
    let n = 0;
    for (const d of RS.m.dates) {
      const c = (r.days || {})[d];
      if (!c || (fromToday && d < RS.m.today) || (onlyEmpty && rsDay(d))) continue;
      const cur = rsDay(d);
      rsDraftSet(RS.draft, rsStored(d), d, {c, x: '', n: cur ? cur.n : ''});
      n++;
    }
    rsCommit(snap, true);
    if (body.querySelector('#rsFDef').checked) rsPersonSave({tpl});
    toast(t('hr.filledN', n));
    return true;
  }}]});
  body.querySelector('#rsFTpl').addEventListener('change', prev);
  prev();
}

function rsDayDialog(date) {
  const day = rsDay(date);
  const lay = rsLay(date);
  const body = el('div', {class: 'rs-dlg'});
  const chips = (RS.m.templates || []).map((x) => `<button type="button" class="sf-chip" data-w="${esc(x.work)}">` +
    `${esc(rsTplName(x))}</button>`).join('');
  const x = day && day.x ? day.x : '';
  const rep0 = x && /^1+$/.test(x.replace(/[^0]/g, '1')) && !x.includes('0') ? 'work' : x && /^0+$/.test(x) ? 'rest' : 'first';
  body.innerHTML = `<p class="muted">${esc(sfDateLong(date))}</p><div class="sf-chips">${chips}</div>` +
    fieldHTML({id: 'rsDWork', label: t('hr.workPer'), value: day ? rsWorkText(day.c) : '', hint: t('hr.workHint')}) +
    fieldHTML({id: 'rsDNote', label: t('hr.note'), value: day ? day.n || '' : ''}) +
    (lay.rep.length ? `<div class="rs-f">${esc(t('hr.rep'))} ${rsTime(lay.rep[0])}–${rsTime(lay.rep[lay.rep.length - 1] + 1)} ` +
      ['first', 'work', 'rest'].map((v) => `<label><input type="radio" name="rsDRep" value="${v}"${v === rep0 ? ' checked' : ''}> ` +
        `${esc(t(v === 'first' ? 'hr.repFirst' : 'hr.' + v))}</label>`).join(' ') + '</div>' : '') +
    '<div id="rsDPrev"></div><p class="fld-err" id="rsDErr" role="alert"></p>';
  const work = () => body.querySelector('#rsDWork');
  const prev = () => {
    const r = rsParseWork(work().value);
    body.querySelector('#rsDPrev').innerHTML = rsStripHTML(r.c || null, lay);
    body.querySelector('#rsDErr').textContent = r.err !== undefined ? t('e.rest_range', r.err) : '';
    work().classList.toggle('bad', r.err !== undefined);
    return r;
  };
  const buttons = [{label: t('c.cancel')}];
  if (day) {
    buttons.push({label: t('hr.delDay'), danger: true, fn: () => {
      const snap = rsSnap();
      rsDraftSet(RS.draft, rsStored(date), date, null);
      rsCommit(snap, true);
    }});
  }
  buttons.push({label: t('hr.apply'), primary: true, fn: () => {
    const r = prev();
    if (!r.c) return false;
    const rep = body.querySelector('input[name="rsDRep"]:checked');
    const mode = rep ? rep.value : 'first';
    const xs = mode === 'work' ? '1'.repeat(lay.rep.length) : mode === 'rest' ? '0'.repeat(lay.rep.length) : '';
    const snap = rsSnap();
    rsDraftSet(RS.draft, rsStored(date), date, {c: r.c, x: xs, n: body.querySelector('#rsDNote').value.trim()});
    rsCommit(snap, true);
    return true;
  }});
  modal({title: t('hr.edT', sfFamily(RS.m.person), sfDateLong(date)), body, buttons, wide: true});
  work().addEventListener('input', prev);
  body.querySelectorAll('[data-w]').forEach((b) => b.addEventListener('click', () => {
    work().value = b.dataset.w;
    prev();
  }));
  prev();
}

// The clock dialog of a date; refused while the month has a draft.
function rsClockDialog(date) {
  if (rsDirty()) return toast(t('hr.clockSave'), {err: true});
  const src = RS.v && RS.v.month === date.slice(0, 7) ? RS.v.clock : RS.m.clock;
  let list = ((src || {})[date] || []).map((c) => ({min: Math.abs(c.min), adv: c.min > 0, time: rsTime(c.at), auto: !!c.auto}));
  const body = el('div', {class: 'rs-dlg'});
  const draw = () => {
    body.innerHTML = `<p class="muted">${esc(t('hr.clockDsc'))}</p>` + (list.length ? list.map((c, i) =>
      `<div class="rs-clrow" data-i="${i}"><button type="button" class="btn sm${c.adv ? ' on' : ''}" data-adv="1">⏩ ${esc(t('hr.adv'))}</button>` +
      `<button type="button" class="btn sm${c.adv ? '' : ' on'}" data-adv="0">⏪ ${esc(t('hr.ret'))}</button>` +
      `<select class="inp" data-f="min">${[30, 60, 90, 120].map((v) => `<option value="${v}"${v === c.min ? ' selected' : ''}>` +
        `${esc(fmtDur(v))}</option>`).join('')}</select> ${esc(t('hr.at'))} ` +
      `<input type="text" class="inp rs-clt" data-f="time" value="${esc(c.time)}" aria-label="${esc(t('hr.at'))}">` +
      `<button type="button" class="btn sm ghost" data-del="1" aria-label="×">×</button>` +
      (c.auto ? `<div class="warn sm">${esc(t('hr.auto'))}</div>` : '') + '</div>').join('')
      : `<p>${esc(t('hr.noClock'))}</p>`) +
      `<button type="button" class="btn sm" id="rsClAdd">${esc(t('hr.addClock'))}</button>` +
      `<p class="muted sm">${esc(t('hr.dateline'))}</p><p class="fld-err" id="rsClErr" role="alert"></p>`;
    body.querySelectorAll('.rs-clrow').forEach((row) => {
      const c = list[Number(row.dataset.i)];
      row.querySelectorAll('[data-adv]').forEach((b) => b.addEventListener('click', () => {
        c.adv = b.dataset.adv === '1';
        draw();
      }));
      row.querySelector('[data-f="min"]').addEventListener('change', (ev) => (c.min = Number(ev.target.value)));
      const tf = row.querySelector('[data-f="time"]');
      tf.addEventListener('input', () => {
        c.time = tf.value;
        tf.classList.toggle('bad', rsClockSlot(tf.value) === null);
      });
      tf.classList.toggle('bad', rsClockSlot(c.time) === null);
      row.querySelector('[data-del]').addEventListener('click', () => {
        list = list.filter((x) => x !== c);
        draw();
      });
    });
    body.querySelector('#rsClAdd').addEventListener('click', () => {
      list.push({min: 60, adv: true, time: '02:00', auto: false});
      draw();
    });
  };
  draw();
  modal({title: t('hr.clockT', sfDateLong(date)), body, wide: true, buttons: [{label: t('c.cancel')},
    {label: t('hr.save'), primary: true, fn: async () => {
      const bad = list.find((c) => rsClockSlot(c.time) === null);
      if (bad) {
        body.querySelector('#rsClErr').textContent = t('hr.badTime', bad.time);
        return false;
      }
      const changes = list.map((c) => ({min: c.adv ? c.min : -c.min, at: rsClockSlot(c.time)}));
      try {
        await api('/api/rest/clock', {body: {date, changes}});
      } catch (e) {
        toastErr(e);
        return false;
      }
      await rsReload(date);
      return true;
    }}]});
}

// Fetches the month view again and redraws; reloads the crew view for a date.
async function rsReload(date) {
  const st = RS;
  try {
    const m = await api('/api/rest/month?' + new URLSearchParams({crew: st.crew, month: st.month}));
    if (st !== RS) return;
    const focus = RS.focus;
    rsTake(m);
    RS.focus = focus;
    rsDrawAll();
  } catch (e) {
    toastErr(e);
  }
  rsLoadView(date || RS.date);
}

addI18n({
  'hr.tool': ['Отметить как', 'Mark as'],
  'hr.eraser': ['Ластик (отдых)', 'Eraser (rest)'],
  'hr.toolsT': ['Выберите вид работы (клавиши 1–9, 0 — ластик), нажмите на клетку и протяните: по часам и дням — ' +
    'прямоугольник. Shift+щелчок — от предыдущей клетки до этой непрерывно по времени (через полночь).',
  'Pick a task type (keys 1–9, 0 — eraser), press a cell and drag: across hours and days — a rectangle. ' +
    'Shift+click — from the previous cell to this one continuously in time (across midnight).'],
  'hr.asYest': ['Как вчера', 'Same as yesterday'],
  'hr.asYestT': ['Выбранный день — как предыдущий', 'The selected day — same as the day before'],
  'hr.copyWeek': ['Копировать неделю → следующую', 'Copy week → next week'],
  'hr.copyWeekT': ['Пн–Вс выбранного дня на следующие Пн–Вс (в пределах месяца)',
    'Mon–Sun of the selected day onto the next Mon–Sun (within the month)'],
  'hr.fillMonth': ['Заполнить месяц по шаблону…', 'Fill month from template…'],
  'hr.editDay': ['День текстом…', 'Day as text…'],
  'hr.lg.ok': ['Норма', 'Normal'],
  'hr.lg.nc': ['Нарушение', 'Occurred N/C'],
  'hr.lg.fnc': ['Будущее нарушение', 'Future N/C'],
  'hr.lg.plan': ['План', 'Future'],
  'hr.lg.exc': ['Исключение', 'Exception'],
  'hr.lg.clock': ['Перевод вперёд / назад', 'Advancing / retarding'],
  'hr.lg.port': ['В порту', 'In port'],
  'hr.lg.sg': ['Предложено', 'Suggested'],
  'hr.lg.bad': ['Клетки нарушения', 'Cells causing a breach'],
  'hr.lg.sb': ['SB, ST — не отдых (MLC A2.3.1: короткие перерывы не являются часами отдыха)',
    'SB, ST are not rest (MLC A2.3.1: short breaks are not hours of rest)'],
  'hr.chk': ['Проверка правил', 'Rules check'],
  'hr.ok': ['Нарушений нет', 'No non-conformities'],
  'hr.nIss': [(n) => n + ' ' + ruPl(n, 'нарушение', 'нарушения', 'нарушений'),
    (n) => rsPlural(n, ' non-conformity', ' non-conformities')],
  'hr.missing': ['Нет записи за {0}: {1}', 'No record for {0}: {1}'],
  'hr.props': ['Предложения из данных Brinmar', 'Suggestions from Brinmar data'],
  'hr.propsD': ['Учения, SOF судозахода и бункеровки: предлагаемая работа показана пунктиром. Она записывается, ' +
    'только если вы её примете и сохраните.',
  'Drills, port call SOF and bunkering: proposed work is shown dashed. It is recorded only if you accept it and save.'],
  'hr.accept': ['Принять', 'Accept'],
  'hr.reject': ['Отклонить', 'Reject'],
  'hr.acceptAll': ['Принять все', 'Accept all'],
  'hr.rejectAll': ['Отклонить все', 'Reject all'],
  'hr.p.drill': ['Учение', 'Drill'],
  'hr.p.arr': ['Приход, швартовка', 'Arrival, mooring'],
  'hr.p.dep': ['Отход', 'Departure'],
  'hr.p.anch': ['Якорь', 'Anchor'],
  'hr.p.cargo': ['Грузовые операции', 'Cargo operations'],
  'hr.p.bunker': ['Бункеровка', 'Bunkering'],
  'hr.p.src.drill': ['из Учений', 'from Drills'],
  'hr.p.src.sof': ['из SOF', 'from the SOF'],
  'hr.p.src.bunker': ['из бункеровки', 'from bunkering'],
  'hr.p.newDay': ['нет записи — день заполняется по шаблону', 'no record — the day is filled from the template'],
  'hr.accepted': ['Принято — сохраните месяц', 'Accepted — save the month'],
  'hr.tplT': ['Заполнить месяц по шаблону', 'Fill the month from a template'],
  'hr.fromToday': ['С сегодняшнего дня (план)', 'From today on (plan)'],
  'hr.setDef': ['Сделать шаблоном этого моряка', 'Make it this seafarer’s template'],
  'hr.portNote': ['Дни в порту (по судозаходу): SW → PW, SN → PN.', 'Days in port (from the port call): SW → PW, SN → PN.'],
  'hr.doFill': ['Заполнить', 'Fill'],
  'hr.filledN': [(n) => 'Заполнено ' + n + ' ' + ruPl(n, 'день', 'дня', 'дней') + ' — проверьте и сохраните',
    (n) => 'Filled ' + rsPlural(n, ' day', ' days') + ' — check and save'],
  'hr.copiedW': [(n) => 'Скопировано ' + n + ' ' + ruPl(n, 'день', 'дня', 'дней'), (n) => 'Copied ' + rsPlural(n, ' day', ' days')],
  'hr.noYest': ['Нет записи за предыдущий день', 'No record for the previous day'],
  'hr.edT': ['{0} — {1}', '{0} — {1}'],
  'hr.workHint': ['Напр. SW 04:00-08:00, 16:00-20:00; SN 10:00-11:00 · через полночь: 22:00-02:00 · коды: SW SN PW PN SB ST DR EM',
    'E.g. SW 04:00-08:00, 16:00-20:00; SN 10:00-11:00 · across midnight: 22:00-02:00 · codes: SW SN PW PN SB ST DR EM'],
  'hr.note': ['Примечание (на английском — идёт в отчёт)', 'Note (in English — goes into the record)'],
  'hr.delDay': ['Удалить запись', 'Delete record'],
  'hr.apply': ['Применить', 'Apply'],
  'hr.rep': ['Повторный час (часы переведены назад)', 'Repeated hour (clocks retarded)'],
  'hr.repFirst': ['как в первый раз', 'as the first time'],
  'hr.work': ['Работа', 'Work'],
  'hr.rest': ['Отдых', 'Rest'],
  'hr.clockT': ['Перевод часов — {0}', 'Clock change — {0}'],
  'hr.clockDsc': ['Если часы переводились в эти судовые сутки, запишите это: вперёд — день короче, назад — длиннее. ' +
    'Время — по часам до перевода. Окна 24 ч и 7 дней считаются в реальном времени.',
  'If the clocks were changed during this ship’s day, record it: advanced — a shorter day, retarded — a longer one. ' +
    'Time is by the clock before the change. The 24 h and 7-day windows are counted in real time.'],
  'hr.addClock': ['Добавить перевод часов', 'Add a clock change'],
  'hr.noClock': ['В этот день часы не переводились.', 'No clock change on this day.'],
  'hr.amount': ['На сколько', 'Amount'],
  'hr.when': ['Когда', 'When'],
  'hr.adv': ['вперёд', 'advanced'],
  'hr.ret': ['назад', 'retarded'],
  'hr.auto': ['записано при смене судового времени в Brinmar — проверьте, когда часы переводились на самом деле',
    'recorded when ship’s time was changed in Brinmar — check when the clocks were actually changed'],
  'hr.dateline': ['Пересечение линии перемены дат (повтор или пропуск даты) здесь не моделируется — отметьте в комментариях.',
    'Crossing the date line (a repeated or skipped date) is not modelled here — note it in the comments.'],
  'hr.clockSave': ['Сначала сохраните месяц: перевод часов касается всего экипажа.',
    'Save the month first: a clock change affects the whole crew.'],
  'hr.badTime': ['Не удалось прочитать время «{0}» — пишите, например, 02:00', 'Could not read the time “{0}” — write e.g. 02:00'],
  'hr.keysT': ['Клавиатура: стрелки — клетка, Shift+стрелка — отмечать по пути, Пробел — отметить/снять, Delete — отдых, ' +
    '1–9 — вид работы, 0 — ластик, PgUp/PgDn — неделя, Ctrl+Z / Ctrl+Y, Ctrl+S — сохранить.',
  'Keyboard: arrows — cell, Shift+arrow — mark along the way, Space — mark/clear, Delete — rest, 1–9 — task type, ' +
    '0 — eraser, PgUp/PgDn — week, Ctrl+Z / Ctrl+Y, Ctrl+S — save.'],
});
