// The crew-day tab of the hours-of-rest screen: every crew member's day on one date, with the
// bulk fills for the crew.
'use strict';

async function rsLoadView(date) {
  const st = RS;
  const month = (date || '').slice(0, 7) || st.month;
  let v;
  try {
    v = await api('/api/rest?' + new URLSearchParams({month}));
  } catch (e) {
    if (st === RS) toastErr(e);
    return;
  }
  if (st !== RS || !$('v-rest')) return;
  st.v = v;
  st.date = v.dates.indexOf(date) >= 0 ? date : v.dates.indexOf(v.today) >= 0 ? v.today : v.dates[0];
  rsTodayDraw();
  rsTplWho();
}

// A person's status on a date of the crew view.
function rsPersonStatus(p, date, today) {
  const iss = (p.issues || []).filter((x) => x.date === date);
  if (!(p.days || {})[date]) return (p.missing || []).indexOf(date) >= 0 ? 'miss' : '';
  const nc = iss.some((x) => !x.exc);
  if (date > today) return nc ? 'fnc' : 'plan';
  return nc ? 'nc' : iss.length ? 'exc' : 'ok';
}

function rsTodayDraw() {
  const box = $('rsToday');
  if (!box) return;
  const v = RS.v;
  if (!v) return put(box, el('div', {class: 'spinner'}));
  const date = RS.date;
  const lay = rsLayout((v.clock || {})[date]);
  const rules = v.rules || {};
  const rows = (v.people || []).map((p, n) => {
    const day = (p.days || {})[date];
    let nums = '<td></td><td></td>';
    if (day) {
      const {work, len} = rsCounts(day, lay);
      const rest = (len - work) / 2;
      nums = `<td class="num">${nf(work / 2, 1, true)}</td><td class="num${rest < rules.min24 ? ' low' : ''}">${nf(rest, 1, true)}</td>`;
    }
    const r7 = (p.rest7 || {})[date];
    const st = rsPersonStatus(p, date, v.today);
    const tip = (p.issues || []).filter((x) => x.date === date).map((x) => rsIssueText(x, rules)).join('\n');
    return `<tr class="click" data-n="${n}" title="${esc(t('hr.openMonth'))}"><td><b>${esc(sfFamily(p))}</b>` +
      `<div class="sf-small">${esc(p.rank || '')}${p.inCrew === false ? ' · ' + esc(t('hr.notInCrew')) : ''}</div></td>` +
      `<td>${rsStripHTML(day ? day.c : null, lay)}</td>${nums}` +
      `<td class="num${r7 >= 0 && r7 < rules.min7 ? ' low' : ''}">${r7 === undefined ? '' : r7 < 0 ? '—' : nf(r7, 1, true)}</td>` +
      `<td>${st ? `<span class="rs-st st-${st}" title="${esc(tip || t('hr.s.' + st))}">${RS_STICON[st]}</span>` : ''}</td></tr>`;
  }).join('');
  const iss = (v.people || []).flatMap((p) => (p.issues || []).filter((x) => x.date === date).map((x) =>
    `<div class="rs-il ${x.exc ? 'warn' : 'bad'}"><div>${esc(sfFamily(p))} — ${esc(rsIssueText(x, rules))}</div>` +
    `<div class="muted sm">${esc(rsWhen(x.from) + ' → ' + rsWhen(x.to) + ' · ' + (RS_REFS[x.rule] || ''))}</div></div>`)).join('');
  const clock = (v.clock || {})[date];
  const hours = [0, 6, 12, 18].map((h) => `<span style="left:${h / 24 * 100}%">${pad2(h)}</span>`).join('');
  box.innerHTML = `<section class="card"><div class="sf-head"><h3>${esc(t('hr.dayT'))}</h3>` +
    `<button type="button" class="btn sm" id="rsDPrevD" aria-label="${esc(t('hr.prev'))}" title="${esc(t('hr.prev'))}">‹</button>` +
    `<b id="rsDDate">${esc(sfDateLong(date))}</b>` +
    `<button type="button" class="btn sm" id="rsDNextD" aria-label="${esc(t('hr.next'))}" title="${esc(t('hr.next'))}">›</button>` +
    `<button type="button" class="btn sm ghost" id="rsDToday">${esc(t('hr.today'))}</button>` +
    `<button type="button" class="btn sm ghost" id="rsDYest">${esc(t('hr.yesterday'))}</button></div>` +
    `<div class="rs-acts"><button type="button" class="btn sm" id="rsFillEmpty" title="${esc(t('hr.fillEmptyT'))}">` +
    `${esc(t('hr.fillEmpty'))}</button><button type="button" class="btn sm" id="rsCopyAll" title="${esc(t('hr.copyT'))}">` +
    `${esc(t('hr.copy'))}</button><button type="button" class="btn sm" id="rsDClock">${esc(t('hr.clock'))}</button>` +
    (clock && clock.length ? `<span class="tag warn">${esc(t('hr.clockD', rsClockText(clock)))}</span>` : '') +
    `<span class="rs-sp"></span><span class="muted sm">${esc(typeof tzLabel === 'function' ? tzLabel(v.tz) : zoneLabel(v.tz))}</span></div>` +
    `<p class="warn" id="rsTodayDirty"${Object.keys(RS.draft).length ? '' : ' hidden'}>${esc(t('hr.todayDirty'))}</p>` +
    `<table class="sf-tbl rs-day"><thead><tr><th>${esc(t('hr.person'))}</th><th><span class="rs-hs">${hours}</span></th>` +
    `<th>${esc(t('hr.workH'))}</th><th>${esc(t('hr.restH'))}</th><th>${esc(t('hr.r7'))}</th><th>${esc(t('hr.st'))}</th></tr></thead>` +
    `<tbody>${rows}</tbody></table>${iss}</section>`;
  const go = (d) => {
    if (!d) return;
    if (v.dates.indexOf(d) >= 0) {
      RS.date = d;
      rsTodayDraw();
    } else rsLoadView(d);
  };
  onClick('rsDPrevD', () => go(addDays(date, -1)));
  onClick('rsDNextD', () => go(addDays(date, 1)));
  onClick('rsDToday', () => go(v.today));
  onClick('rsDYest', () => go(v.yesterday));
  onClick('rsDClock', () => rsClockDialog(date));
  onClick('rsFillEmpty', (ev) => once(ev.currentTarget, () => rsBulk('apply')));
  onClick('rsCopyAll', (ev) => once(ev.currentTarget, () => rsBulk('copy')));
  box.querySelectorAll('tr[data-n]').forEach((tr) => tr.addEventListener('click', async () => {
    const p = v.people[Number(tr.dataset.n)];
    if (p.id !== RS.crew || date.slice(0, 7) !== RS.month) {
      if (!(await rsSwitch(p.id, date.slice(0, 7), date))) return;
    }
    const k = RS.m.dates.indexOf(date);
    if (k >= 0) rsFocus(k, RS.focus.i, false);
    tabChoose('rest', 'month');
    if (k >= 0 && RS.rows[k]) RS.rows[k].tr.scrollIntoView({block: 'center'});
  }));
}

// "Fill empty rows" and "Same as yesterday" for the crew on the crew list.
async function rsBulk(kind) {
  const st = RS, v = st.v, date = st.date;
  const crew = v.people.filter((p) => p.inCrew !== false);
  let r;
  if (kind === 'apply') {
    const ids = crew.filter((p) => !(p.days || {})[date]).map((p) => p.id);
    if (!ids.length) return toast(t('hr.filled', 0, ''));
    try {
      r = await api('/api/rest/apply', {body: {crew: ids, from: date, to: date, tpl: '*', month: date.slice(0, 7)}});
    } catch (e) {
      return toastErr(e);
    }
  } else {
    try {
      r = await api('/api/rest/copy', {body: {crew: crew.map((p) => p.id), date, overwrite: false}});
    } catch (e) {
      return toastErr(e);
    }
  }
  if (st !== RS) return;
  const more = r.skipped ? t('hr.skipped', r.skipped) : '';
  toast(t(kind === 'apply' ? 'hr.filled' : 'hr.copied', r.applied || 0, more));
  RS.v = r;
  if (r.dates.indexOf(date) >= 0) rsTodayDraw();
  try {
    const m = await api('/api/rest/month?' + new URLSearchParams({crew: st.crew, month: st.month}));
    if (st !== RS) return;
    RS.m.days = m.days;
    RS.m.proposals = m.proposals;
    if (!rsDirty()) {
      RS.m.check = m.check;
      RS.chk = null;
    }
    rsPaintAll(true);
    rsSuggDraw();
    rsIssuesDraw();
    rsSummaryDraw();
    if (rsDirty()) rsSchedule(true);
  } catch (e) {
    // the month tab keeps what it showed
  }
}

addI18n({
  'hr.prev': ['Предыдущий день', 'Previous day'],
  'hr.next': ['Следующий день', 'Next day'],
  'hr.today': ['Сегодня', 'Today'],
  'hr.yesterday': ['Вчера', 'Yesterday'],
  'hr.dayT': ['Экипаж за день', 'Crew for the day'],
  'hr.fillEmpty': ['Заполнить пустые строки', 'Fill empty rows'],
  'hr.fillEmptyT': ['Пустые строки — каждому по его шаблону (по должности или выбранному)',
    'Empty rows — each from their own template (by rank or chosen)'],
  'hr.copy': ['Как вчера', 'Same as yesterday'],
  'hr.copyT': ['Всем без записи — как в предыдущий день', 'Everyone without a record — same as the previous day'],
  'hr.filled': ['Заполнено дней: {0}{1}', 'Days filled: {0}{1}'],
  'hr.skipped': [' · уже были: {0}', ' · already entered: {0}'],
  'hr.copied': ['Скопировано с предыдущего дня: {0}{1}', 'Copied from the previous day: {0}{1}'],
  'hr.openMonth': ['Открыть месяц', 'Open the month'],
  'hr.todayDirty': ['На вкладке «Месяц» есть несохранённые изменения — здесь показаны сохранённые записи.',
    'The Month tab has unsaved changes — saved records are shown here.'],
});
