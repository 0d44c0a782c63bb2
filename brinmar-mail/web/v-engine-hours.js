// The running hours and maintenance (`VIEWS.hours`): counters, jobs with their completion, job
// and import dialogs, the machinery and the monthly report.
'use strict';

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

addI18n({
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
});
