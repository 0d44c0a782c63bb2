// The month grid of the hours-of-rest screen: days by 48 half hours, repainted row by row from a
// cache of each cell, with the pointer drag, the keys, the reason lines and the suggestions.
'use strict';

function rsSg(k) {
  return RS.m.dates[k];
}

// The pending suggestions, each with the cells of the day it is compared with.
function rsPending() {
  const out = [];
  for (const p of RS.m.proposals || []) {
    if (RS.acc.has(p.id) || RS.rej.has(p.id)) continue;
    const day = rsDay(p.date);
    const cells = day ? day.c : p.base || RS_REST;
    if (rsWouldChange(p, cells)) out.push(p);
  }
  return out;
}

function rsGridHTML() {
  const m = RS.m;
  let head = `<th class="rs-dh">${esc(t('hr.day'))}</th>`;
  for (let h = 0; h < 24; h++) head += `<th colspan="2" class="rs-hh${h % 6 ? '' : ' six'}">${pad2(h)}</th>`;
  head += `<th>${esc(t('hr.workH'))}</th><th>${esc(t('hr.restH'))}</th><th>${esc(t('hr.r7'))}</th><th>${esc(t('hr.st'))}</th>`;
  const cells = Array.from({length: 48}, (_, i) => `<td class="c${i % 2 ? ' h2' : ''}${i % 12 === 0 ? ' six' : ''}"></td>`).join('');
  let body = '';
  m.dates.forEach((d, k) => {
    const wd = new Date(toMs(d) + 12 * 3600000).getUTCDay();
    const cls = (wd === 0 || wd === 6 ? ' we' : '') + (d === m.today ? ' today' : '') + (d > m.today ? ' fut' : '');
    const clock = (m.clock || {})[d];
    const port = (m.port || {})[d];
    body += `<tr class="rs-r${cls}" data-k="${k}"><th class="rs-d"><button type="button" class="rs-db" tabindex="-1">` +
      `<b>${esc(d.slice(8))}</b> ${esc(sfWeekday(d))}</button>` +
      (port ? `<span class="rs-port" title="${esc(t('hr.port'))}">⚓</span>` : '') +
      (clock && clock.length ? `<span class="rs-clk" title="${esc(t('hr.clockD', rsClockText(clock)))}">◴</span>` : '') +
      `</th>${cells}<td class="n w"></td><td class="n r"></td><td class="n r7"></td><td class="s"></td></tr>` +
      `<tr class="rs-why" data-k="${k}" hidden><td></td><td colspan="52" class="rs-wt"></td></tr>`;
  });
  return `<table class="rs-grid" id="restGrid" tabindex="0" aria-describedby="rsKeys"><thead><tr>${head}</tr></thead>` +
    `<tbody>${body}</tbody></table>`;
}

function rsBindRows(grid) {
  RS.rows = [];
  RS.cache = [];
  grid.querySelectorAll('tr.rs-r').forEach((tr) => {
    const k = Number(tr.dataset.k);
    const why = tr.nextElementSibling;
    RS.rows[k] = {tr, cells: Array.from(tr.querySelectorAll('td.c')), w: tr.querySelector('.w'), r: tr.querySelector('.r'),
      r7: tr.querySelector('.r7'), s: tr.querySelector('.s'), why, wt: why.querySelector('.rs-wt')};
    RS.cache[k] = {cls: [], lab: [], nums: '', st: '', why: null};
  });
}

function rsPaintAll(force) {
  if (!rsOn() || !RS.rows.length) return;
  const pend = rsPending();
  for (let k = 0; k < RS.rows.length; k++) rsPaintRow(k, pend, force);
}

// Repaints one row; only cells whose class or code label changed are touched.
function rsPaintRow(k, pend, force) {
  const row = RS.rows[k], cache = RS.cache[k];
  if (!row) return;
  const date = rsSg(k), day = rsDay(date), lay = rsLay(date), chk = RS.chk || RS.m.check || {};
  const bad = new Set(((chk.bad || {})[date]) || []);
  const sg = new Array(48).fill('');
  for (const p of pend || rsPending()) {
    if (p.date !== date) continue;
    for (let i = p.a; i < p.b; i++) sg[i] = p.code;
  }
  const foc = RS.gridFocus && RS.focus.k === k ? RS.focus.i : -1;
  const c = day ? day.c : '';
  for (let i = 0; i < 48; i++) {
    let cls = 'c' + (i % 2 ? ' h2' : '') + (i % 12 === 0 ? ' six' : '');
    if (lay.skip.has(i)) cls += ' sk';
    else if (!day) cls += ' nr';
    else cls += ' k' + c[i];
    if (day && c[i] !== '0' && bad.has(i) && !lay.skip.has(i)) cls += ' bad';
    if (sg[i]) cls += ' sg sg' + sg[i] + (day && c[i] === '0' ? ' sgr' : '');
    if (i === foc) cls += ' foc';
    let lab = '';
    if (day && !lay.skip.has(i) && c[i] !== '0' && (i === 0 || c[i - 1] !== c[i] || lay.skip.has(i - 1))) {
      let j = i;
      while (j < 48 && c[j] === c[i] && !lay.skip.has(j)) j++;
      if (j - i >= 3) lab = RS_CODE[c[i]] || '';
    }
    if (force || cache.cls[i] !== cls) {
      row.cells[i].className = cls;
      cache.cls[i] = cls;
    }
    if (force || cache.lab[i] !== lab) {
      row.cells[i].textContent = lab;
      cache.lab[i] = lab;
    }
  }
  const rules = RS.m.rules || {};
  let nums = '';
  if (day) {
    const {work, len} = rsCounts(day, lay);
    const r7 = (chk.rest7 || {})[date];
    const rest = (len - work) / 2;
    nums = [nf(work / 2, 1, true), nf(rest, 1, true), r7 === undefined || r7 === null ? '' : r7 < 0 ? '—' : nf(r7, 1, true),
      rest < rules.min24 ? 1 : 0, r7 >= 0 && r7 < rules.min7 ? 1 : 0].join('|');
  }
  if (force || nums !== cache.nums) {
    const p = nums ? nums.split('|') : ['', '', '', '0', '0'];
    row.w.textContent = p[0];
    row.r.textContent = p[1];
    row.r7.textContent = p[2];
    row.r.classList.toggle('low', p[3] === '1');
    row.r7.classList.toggle('low', p[4] === '1');
    cache.nums = nums;
  }
  const st = RS.chkPend && Object.hasOwn(RS.draft, date) ? 'pend' : (chk.status || {})[date] || '';
  if (force || st !== cache.st) {
    put(row.s, st ? el('span', {class: 'rs-st st-' + st, title: t('hr.s.' + st), text: RS_STICON[st] || ''}) : null);
    cache.st = st;
  }
  // Reason lines wait for the release of a drag, so rows do not move under the pointer.
  if ((!RS.chkPend || force) && !RS.drag) rsWhy(k, date, chk, cache);
}

const RS_STICON = {ok: '✓', nc: '!', exc: '~', plan: '◷', fnc: '!', miss: '–', pend: '…'};

// The reason line of a row: the first non-conformity, "+N", and the fix; else the first exception.
function rsWhy(k, date, chk, cache) {
  const row = RS.rows[k];
  const iss = (chk.issues || []).filter((x) => x.date === date);
  const nc = iss.filter((x) => !x.exc), exc = iss.filter((x) => x.exc);
  const fix = (chk.fixes || {})[date];
  const sig = JSON.stringify([nc, exc.slice(0, 1), nc.length ? fix || null : null, L]);
  if (cache.why === sig) return;
  cache.why = sig;
  const kids = [];
  if (nc.length) {
    kids.push(el('span', {class: 'rs-nc', text: rsIssueText(nc[0], RS.m.rules)}));
    if (nc.length > 1) kids.push(el('span', {class: 'rs-more', text: ' +' + (nc.length - 1)}));
    if (fix && fix.kind === 'none') {
      kids.push(el('span', {class: 'rs-fx', text: ' · ' + (fix.need ? t('hr.fx.none', nf(fix.need, 1, false)) : t('hr.fx.none0'))}));
    } else if (fix) {
      const on = fix.date !== date ? t('hr.onDay', rsShort(fix.date)) : '';
      kids.push(el('span', {class: 'rs-fx', text: ' · ' + on + rsFixText(fix) + ' ' + t('hr.fixOk')}),
        el('button', {type: 'button', class: 'btn sm rs-fixb', text: t('hr.fix'), onclick: () => rsApplyFix(fix)}));
    }
  } else if (exc.length) kids.push(el('span', {class: 'rs-exc', text: rsIssueText(exc[0], RS.m.rules)}));
  put(row.wt, ...kids);
  row.why.hidden = !kids.length;
}

function rsApplyFix(fix) {
  const snap = rsSnap();
  rsSetCells(fix.date, fix.c);
  if (rsCommit(snap, true)) toast(t('hr.fixed'));
}

function rsCellAt(x, y) {
  const h = window.innerHeight || document.documentElement.clientHeight;
  const n = document.elementFromPoint(x, Math.max(1, Math.min(h - 2, y)));
  const td = n && n.closest ? n.closest('td.c') : null;
  const tr = td && td.parentElement;
  if (!td || !tr || !tr.classList.contains('rs-r')) return null;
  return {k: Number(tr.dataset.k), i: td.cellIndex - 1};
}

function rsAnnounce(text) {
  const n = $('rsLive');
  if (n) n.textContent = text;
}

function rsCellSay(k, i) {
  const d = rsDay(rsSg(k));
  const v = d ? rsTaskName(d.c[i]) : t('hr.noRec');
  return t('hr.cellT', rsShort(rsSg(k)), rsTime(i), v);
}

// Paints the rectangle of the drag from its start to (k, i), rows left by it back to their state
// before the drag.
function rsDragTo(k, i) {
  const d = RS.drag;
  if (d.k1 === k && d.i1 === i) return;
  d.moved = true;
  const k1 = d.k1 < 0 ? d.k0 : d.k1;
  const oldLo = Math.min(d.k0, k1), oldHi = Math.max(d.k0, k1), oldA = d.a, oldB = d.b;
  d.k1 = k;
  d.i1 = i;
  const lo = Math.min(d.k0, k), hi = Math.max(d.k0, k), a = Math.min(d.i0, i), b = Math.max(d.i0, i);
  d.a = a;
  d.b = b;
  const pend = rsPending();
  for (let r = Math.min(lo, oldLo); r <= Math.max(hi, oldHi); r++) {
    const inNew = r >= lo && r <= hi, inOld = r >= oldLo && r <= oldHi;
    // A row that stays inside with the same slots keeps its cells.
    if (inNew && inOld && a === oldA && b === oldB) continue;
    const date = rsSg(r);
    if (Object.hasOwn(d.base, date)) RS.draft[date] = d.base[date];
    else delete RS.draft[date];
    if (inNew) {
      const cur = rsDay(date);
      rsDraftSet(RS.draft, rsStored(date), date, {c: rsFillCells(cur ? cur.c : null, a, b, d.v, rsLay(date).skip),
        x: cur ? cur.x : '', n: cur ? cur.n : ''});
    }
    rsPaintRow(r, pend);
  }
  rsFrameState();
  const now = Date.now();
  if (now - RS.dragT >= 200) {
    RS.dragT = now;
    rsSchedule(false);
  }
}

function rsPointerDown(ev) {
  if (ev.pointerType === 'mouse' && ev.button !== 0) return;
  const td = ev.target.closest && ev.target.closest('td.c');
  const tr = td && td.parentElement;
  if (!td || !tr.classList.contains('rs-r')) return;
  ev.preventDefault();
  const grid = $('restGrid');
  const k = Number(tr.dataset.k), i = td.cellIndex - 1;
  grid.focus({preventScroll: true});
  rsFocus(k, i, false);
  const date = rsSg(k);
  if (ev.shiftKey && RS.anchor) {
    const snap = rsSnap();
    for (const [r, lo, hi] of rsSpan(RS.anchor.k, RS.anchor.i, k, i)) {
      const cur = rsDay(rsSg(r));
      rsSetCells(rsSg(r), rsFillCells(cur ? cur.c : null, lo, hi, RS.tool, rsLay(rsSg(r)).skip));
    }
    RS.anchor = {k, i};
    rsCommit(snap, true);
    return;
  }
  if (rsLay(date).skip.has(i)) return;
  const day = rsDay(date);
  const v = RS.tool !== '0' && day && day.c[i] === RS.tool ? '0' : RS.tool;
  RS.drag = {k0: k, i0: i, k1: -1, i1: -1, a: -1, b: -1, v, tool: RS.tool, base: JSON.parse(JSON.stringify(RS.draft)), snap: rsSnap(),
    moved: false, id: ev.pointerId};
  try {
    grid.setPointerCapture(ev.pointerId);
  } catch (e) {
    // a synthetic pointer has nothing to capture
  }
  rsDragTo(k, i);
  RS.drag.moved = false;
}

// Pointer moves are taken once per frame, at the latest position.
function rsPointerMove(ev) {
  if (!RS || !RS.drag) return;
  const d = RS.drag;
  d.x = ev.clientX;
  d.y = ev.clientY;
  if (!d.raf) d.raf = requestAnimationFrame(() => rsDragFlush(d));
}

function rsDragFlush(d) {
  d.raf = 0;
  if (!RS || RS.drag !== d || d.x === undefined) return;
  const at = rsCellAt(d.x, d.y);
  if (!at) return;
  // A press that moves paints with the tool, never with the click's clearing value.
  if (d.v !== d.tool && (at.k !== d.k0 || at.i !== d.i0)) {
    d.v = d.tool;
    d.k1 = -1;
    d.a = -1;
  }
  rsDragTo(at.k, at.i);
}

function rsPointerUp(ev) {
  const d = RS && RS.drag;
  if (!d) return;
  if (d.raf) {
    cancelAnimationFrame(d.raf);
    if (ev.type !== 'pointercancel') rsDragFlush(d);
  }
  RS.drag = null;
  const grid = $('restGrid');
  try {
    if (grid) grid.releasePointerCapture(d.id);
  } catch (e) {
    // released already
  }
  if (ev.type === 'pointercancel') {
    rsRestore(d.snap);
    rsPaintAll();
    rsFrameState();
    return;
  }
  RS.anchor = {k: d.k1, i: d.i1};
  if (rsCommit(d.snap, true)) rsAnnounce(t('hr.cellT', rsShort(rsSg(d.k1)), rsTime(d.i1), rsTaskName(d.v)));
}

function rsFocus(k, i, scroll) {
  const old = RS.focus;
  RS.focus = {k: Math.max(0, Math.min(RS.m.dates.length - 1, k)), i: Math.max(0, Math.min(47, i))};
  rsPaintRow(old.k);
  rsPaintRow(RS.focus.k);
  if (scroll) {
    const row = RS.rows[RS.focus.k];
    const r = row && row.tr.getBoundingClientRect();
    const h = window.innerHeight || 0;
    if (r && (r.top < 70 || r.bottom > h - 10)) row.tr.scrollIntoView({block: 'nearest'});
  }
}

// Sets the focused cell to v (skipped cells untouched); one undo step.
function rsMark(v) {
  const {k, i} = RS.focus;
  const date = rsSg(k);
  if (rsLay(date).skip.has(i)) return;
  const snap = rsSnap();
  const cur = rsDay(date);
  rsSetCells(date, rsFillCells(cur ? cur.c : null, i, i, v, new Set()));
  RS.anchor = {k, i};
  rsCommit(snap, true);
}

function rsGridKey(ev) {
  if (!rsOn()) return;
  const {k, i} = RS.focus;
  const moves = {ArrowLeft: [0, -1], ArrowRight: [0, 1], ArrowUp: [-1, 0], ArrowDown: [1, 0], PageUp: [-7, 0],
    PageDown: [7, 0]};
  if (Object.hasOwn(moves, ev.key) || ev.key === 'Home' || ev.key === 'End') {
    ev.preventDefault();
    const [dk, di] = moves[ev.key] || [0, 0];
    const ni = ev.key === 'Home' ? 0 : ev.key === 'End' ? 47 : i + di;
    rsFocus(k + dk, ni, true);
    if (ev.shiftKey) rsMark(RS.tool);
    rsAnnounce(rsCellSay(RS.focus.k, RS.focus.i));
    return;
  }
  if (ev.key === ' ' || ev.key === 'Enter' || ev.key === 'Delete' || ev.key === 'Backspace') {
    ev.preventDefault();
    const day = rsDay(rsSg(k));
    const v = ev.key === 'Delete' || ev.key === 'Backspace' ? '0'
      : RS.tool !== '0' && day && day.c[i] === RS.tool ? '0' : RS.tool;
    rsMark(v);
    rsAnnounce(rsCellSay(k, i));
  }
}

addI18n({
  'hr.day': ['День', 'Day'],
  'hr.port': ['Судно в порту (по судозаходу)', 'Vessel in port (from the port call)'],
  'hr.cellT': ['{0}, {1} — {2}', '{0}, {1} — {2}'],
  'hr.noRec': ['нет записи', 'no record'],
  'hr.fix': ['Исправить', 'Apply fix'],
  'hr.fixOk': ['→ норма', '→ OK'],
  'hr.onDay': ['{0}: ', 'On {0}: '],
  'hr.fx.none': ['не хватает {0} ч отдыха — уменьшите работу в этот или соседние дни',
    '{0} h of rest short — reduce work on this or the neighbouring days'],
  'hr.fx.none0': ['простого исправления нет — перераспределите работу', 'no simple fix — redistribute the work'],
  'hr.fixed': ['Исправлено — проверьте и сохраните', 'Fixed — check and save'],
});
