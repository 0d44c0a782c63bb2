// The Oil Record Book (`VIEWS.orb`): the entry form by operation with the server's preview, the
// log of entries and balances, and the IOPP tanks.
'use strict';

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

addI18n({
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
});
