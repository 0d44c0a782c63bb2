// The hours-of-rest screen: one seafarer's month as a grid of days by 48 half hours, painted
// into a draft that the server checks before anything is saved, with its quick tools, dialogs
// and suggestions; the crew of one day, the templates and the documents tabs.
'use strict';

// Task types in the order of the tool bar and the keys 1-9: cell character, code, text key.
const RS_TASKS = [['w', 'SW'], ['s', 'SN'], ['p', 'PW'], ['n', 'PN'], ['b', 'SB'], ['t', 'ST'], ['2', 'DR'],
  ['3', 'EM'], ['1', 'WK']];
const RS_CODE = Object.fromEntries(RS_TASKS);
const RS_CHAR = Object.fromEntries(RS_TASKS.map(([c, k]) => [k, c]));
const RS_REST = '0'.repeat(48);
const RS_UNDO_MAX = 200;
const RS_REFS = {r24: 'MLC A2.3.5(b) · STCW A-VIII/1.2', r7: 'MLC A2.3.5(b) · STCW A-VIII/1.2',
  long: 'MLC A2.3.6 · STCW A-VIII/1.3', split: 'MLC A2.3.6 · STCW A-VIII/1.3', gap: 'MLC A2.3.6 · STCW A-VIII/1.3',
  x3: 'STCW A-VIII/1.9', x2w: 'STCW A-VIII/1.9'};

// ---- work texts ----

const RS_SP = '[ \\t\\n\\r\\f\\v]*';
const RS_WORK_RE = new RegExp('\\b(SW|SN|PW|PN|SB|ST|DR|EM|WK)\\b|(\\d{1,2})(?:[:.h]?(\\d{2}))?' + RS_SP +
  '[-–—]' + RS_SP + '(\\d{1,2})(?:[:.h]?(\\d{2}))?', 'gi');

// The slot 0..48 of an hour and minutes text, to the nearest half hour (quarters up); null when
// the time cannot be.
function rsSlotOf(hour, minutes) {
  if (!/^\d{1,2}$/.test(hour || '') || (minutes && !/^\d{1,2}$/.test(minutes))) return null;
  const h = Number(hour), m = minutes ? Number(minutes) : 0;
  if (h > 24 || m > 59 || h * 60 + m > 1440) return null;
  return Math.floor((h * 60 + m + 15) / 30);
}

// A range found at s[pos, end) is a time range only when no digit touches it and no dash and
// digit follow it (a date such as 2025-03-04 is text).
function rsStandsAlone(s, pos, end) {
  const dig = (c) => c >= '0' && c <= '9';
  if (pos > 0 && dig(s[pos - 1])) return false;
  if (end < s.length && dig(s[end])) return false;
  return !('-–—'.includes(s[end] || 'x') && end + 1 < s.length && dig(s[end + 1]));
}

// Reads a work text as the server does: {c: 48 cells} (WK before any code), or {err: the text
// that could not be read}.
function rsParseWork(text) {
  const s = String(text === undefined || text === null ? '' : text);
  const used = [];
  let anyRange = false, anyCode = false;
  for (const m of s.matchAll(RS_WORK_RE)) {
    if (m[1]) {
      anyCode = true;
      used.push(m);
    } else if (rsStandsAlone(s, m.index, m.index + m[0].length)) {
      anyRange = true;
      used.push(m);
    }
  }
  if (!anyRange) {
    const rest = s.replace(/^[,;/ ]+/, '').replace(/[,;/ ]+$/, '').trim();
    return !anyCode && rest === '' ? {c: RS_REST} : {err: s};
  }
  const c = RS_REST.split('');
  let cur = '1';
  for (const m of used) {
    if (m[1]) {
      cur = RS_CHAR[m[1].toUpperCase()];
      continue;
    }
    const a = rsSlotOf(m[2], m[3]), b = rsSlotOf(m[4], m[5]);
    if (a === null || b === null) return {err: m[0]};
    let start = a === 48 ? 0 : a, end = b;
    if (start === end) {
      if (end !== 0 || m[0].indexOf('24') < 0) continue;
      end = 48;
    }
    for (let i = start; i !== end;) {
      if (i >= 48) {
        if (end === 48) break;
        i = 0;
        if (i === end) break;
      }
      c[i] = cur;
      i++;
    }
  }
  return {c: c.join('')};
}

// "HH:MM" of a slot 0..48.
function rsSlotHM(s) {
  return pad2(Math.floor(s / 2)) + ':' + (s % 2 ? '30' : '00');
}

// A day's cells as a work text: runs of equal work cells, each preceded by its code when the
// code changes (any other character as WK); rest left out.
function rsWorkText(cells) {
  const c = String(cells || '');
  const parts = [];
  let prev = '';
  for (let i = 0; i < c.length;) {
    if (c[i] === '0') {
      i++;
      continue;
    }
    let j = i;
    while (j < c.length && c[j] === c[i]) j++;
    const code = RS_CODE[c[i]] || 'WK';
    parts.push((code !== prev ? code + ' ' : '') + rsSlotHM(i) + '-' + rsSlotHM(j));
    prev = code;
    i = j;
  }
  return parts.join(', ');
}

// ---- the clock, counts and the draft ----

// The half hours a date's clock changes skip (advanced) and repeat (retarded).
function rsLayout(changes) {
  const skip = new Set(), rep = [];
  for (const ch of (changes || []).slice().sort((a, b) => a.at - b.at)) {
    const k = Math.trunc((Number(ch.min) || 0) / 30), at = Number(ch.at) || 0;
    if (k > 0) for (let s = at; s < at + k; s++) skip.add(s);
    else for (let s = at + k; s < at; s++) if (s >= 0) rep.push(s);
  }
  return {skip, rep};
}

// Work half hours and the day's length in half hours: non-skipped work cells plus the repeated
// slots' work, from the day's `x` as the server lays it (a short one goes on with the slots' own
// cells, a long one is cut).
function rsCounts(day, lay) {
  const c = day.c || '';
  let work = 0;
  for (let i = 0; i < 48; i++) if (!lay.skip.has(i) && c[i] && c[i] !== '0') work++;
  const def = lay.rep.map((s) => c[s] || '0').join(''), own = day.x || '';
  const x = own.length >= def.length ? own.slice(0, def.length) : own + def.slice(own.length);
  for (const ch of x) if (ch !== '0') work++;
  return {work, len: 48 - lay.skip.size + lay.rep.length};
}

function rsSameDay(a, b) {
  if (!a || !b) return !a && !b;
  return a.c === b.c && (a.x || '') === (b.x || '') && (a.n || '') === (b.n || '');
}

// Puts a day (null: no record) into the draft, or takes the date out when it equals the stored day.
function rsDraftSet(draft, stored, date, day) {
  if (rsSameDay(day, stored)) delete draft[date];
  else draft[date] = day ? {c: day.c, x: day.x || '', n: day.n || ''} : null;
}

// Pushes a snapshot, dropping the oldest beyond the cap.
function rsPushUndo(stack, snap) {
  stack.push(snap);
  while (stack.length > RS_UNDO_MAX) stack.shift();
}

// The cells of a row with slots lo..hi set to v, skipped slots untouched.
function rsFillCells(cells, lo, hi, v, skip) {
  const c = (cells || RS_REST).split('');
  for (let i = lo; i <= hi; i++) if (!skip.has(i)) c[i] = v;
  return c.join('');
}

// The cells from (k0, i0) to (k1, i1), continuously in time: [row, lo, hi] per row.
function rsSpan(k0, i0, k1, i1) {
  if (k1 < k0 || (k1 === k0 && i1 < i0)) [k0, i0, k1, i1] = [k1, i1, k0, i0];
  const out = [];
  for (let k = k0; k <= k1; k++) out.push([k, k === k0 ? i0 : 0, k === k1 ? i1 : 47]);
  return out;
}

// Whether a suggestion would change the day: a drill where any cell is not DR, another where any
// cell is rest.
function rsWouldChange(p, cells) {
  for (let i = p.a; i < p.b; i++) {
    const ch = cells[i] || '0';
    if (p.src === 'drill' ? ch !== '2' : ch === '0') return true;
  }
  return false;
}

// A suggestion laid on a day's cells: a drill overwrites, any other fills rest only.
function rsAcceptCells(p, cells) {
  const c = cells.split('');
  for (let i = p.a; i < p.b; i++) if (p.src === 'drill' || c[i] === '0') c[i] = p.code;
  return c.join('');
}

// The slot of a clock dialog's typed time (minutes / 30 rounded); null when it cannot be read.
function rsClockSlot(text) {
  const m = /^(\d{1,2})(?::?(\d{2}))?$/.exec(String(text || '').trim());
  if (!m) return null;
  const h = Number(m[1]), mi = m[2] ? Number(m[2]) : 0;
  if (h > 23 || mi > 59) return null;
  return Math.round((h * 60 + mi) / 30);
}

// The rule select's choice of a rule set.
function rsRuleChoice(r) {
  if (!r) return 'stcw';
  if (r.preset === 'exc') return 'exc';
  if (r.preset === 'custom') return 'custom';
  return r.set === 'mlc' ? 'mlc' : 'stcw';
}

// The rules of a preset choice of the rule select over the current rules.
function rsRulesFor(choice, cur, presets) {
  const p = (presets && presets[choice === 'exc' ? 'exc' : 'std']) || {};
  return Object.assign({}, cur, p, {preset: choice === 'exc' ? 'exc' : 'std', set: choice === 'mlc' ? 'mlc' : 'stcw',
    excuseDrills: cur.excuseDrills, excuseEmerg: cur.excuseEmerg, shadeWork: cur.shadeWork, basis: cur.basis});
}

// A number field of the rules dialog: decimal comma read as a point; NaN when not a number.
function rsNum(text) {
  const s = String(text || '').trim().replace(',', '.');
  return s === '' ? NaN : Number(s);
}

// Column pairs "3-4; 5-6" as zero-based pairs; null when unreadable.
function rsPairs(text) {
  const out = [];
  for (const part of String(text || '').split(/[,;]/)) {
    const p = part.trim();
    if (!p) continue;
    const m = /^(\d+)\s*[-–]\s*(\d+)$/.exec(p);
    if (!m || +m[1] < 1 || +m[2] < 1) return null;
    out.push([+m[1] - 1, +m[2] - 1]);
  }
  return out;
}

// ---- texts ----

function rsTime(s) {
  return rsSlotHM(Number(s) || 0);
}

function rsIssueText(is, rules) {
  const one = (v) => nf(Number(v) || 0, 1, false);
  let s = t('hr.i.' + is.rule, one(is.val), one(is.lim), (rules && rules.maxPeriods) || 2);
  if (is.exc) s += ' — ' + t('hr.exc.' + is.exc);
  return s;
}

function rsFixText(f) {
  if (f.kind === 'shift') return t('hr.fx.shift', rsTime(f.a), rsTime(f.b), rsTime(f.to), rsTime(f.to + f.n));
  if (f.kind === 'move') return t('hr.fx.move', nf(f.n / 2, 1, false), rsTime(f.a), rsTime(f.b), rsTime(f.to), rsTime(f.to + f.n));
  return t('hr.fx.trim', rsTime(f.a), rsTime(f.b), rsTime(f.to), nf(f.n / 2, 1, false));
}

// "05 Mar" of a date.
function rsShort(ymd) {
  const d = fmtDate(ymd, 0);
  return d.slice(0, d.lastIndexOf(' '));
}

function rsMonthName(month) {
  const names = t('hr.months').split(',');
  const n = names[Number(month.slice(5, 7)) - 1] || month;
  return n.charAt(0).toUpperCase() + n.slice(1) + ' ' + month.slice(0, 4);
}

function rsTplName(tp) {
  return tp && has('hr.tpl.' + tp.id) ? t('hr.tpl.' + tp.id) : (tp && tp.name) || '';
}

function rsTaskName(ch) {
  if (ch === '0') return t('hr.k.0');
  return (RS_CODE[ch] || '') + ' ' + t('hr.k.' + ch);
}

function rsClockText(changes) {
  return (changes || []).slice().sort((a, b) => a.at - b.at).map((c) =>
    (c.min > 0 ? '+' : '−') + fmtDur(Math.abs(c.min)) + ' ' + t('hr.at') + ' ' + rsTime(c.at)).join(', ');
}

// "2025-03-11 18:00" (a "*" after the time marks the repeated hour) as the short date and time.
function rsWhen(s) {
  const m = /^(\d{4}-\d{2}-\d{2}) (\d{2}:\d{2})(\*?)$/.exec(String(s || ''));
  return m ? rsShort(m[1]) + ' ' + m[2] + (m[3] ? '′' : '') : String(s || '');
}

// ---- screen state ----

var RS = null;
let RS_KEEP = null;  // the tool and focused cell, kept across redraws of the screen

function rsFresh() {
  return {m: null, crew: '', month: '', draft: {}, undo: [], redo: [], acc: new Set(), rej: new Set(), tool: 'w',
    focus: {k: 0, i: 16}, anchor: null, drag: null, chk: null, chkSeq: 0, chkPend: false, chkFix: false,
    chkT: null, dragT: 0, rows: [], cache: [], v: null, date: '', impFile: null, impMap: null, seq: 0};
}

function rsOn() {
  return RS && RS.m && !RS.m.empty && $('v-rest');
}

function rsStored(date) {
  return (RS.m.days && RS.m.days[date]) || null;
}

function rsDay(date) {
  return Object.hasOwn(RS.draft, date) ? RS.draft[date] : rsStored(date);
}

function rsLay(date) {
  return rsLayout((RS.m.clock || {})[date]);
}

function rsDirty() {
  return !!RS && (Object.keys(RS.draft).length > 0 || RS.rej.size > 0);
}

function rsSnap() {
  return {draft: JSON.stringify(RS.draft), acc: [...RS.acc], rej: [...RS.rej]};
}

function rsRestore(s) {
  RS.draft = JSON.parse(s.draft);
  RS.acc = new Set(s.acc);
  RS.rej = new Set(s.rej);
}

function rsSame(a, b) {
  return a.draft === b.draft && a.acc.join() === b.acc.join() && a.rej.join() === b.rej.join();
}

// Ends a user action begun with `snap`: an undo step and the change processing when it changed.
function rsCommit(snap, fix) {
  if (rsSame(snap, rsSnap())) return false;
  rsPushUndo(RS.undo, snap);
  RS.redo = [];
  rsChanged(fix);
  return true;
}

function rsChanged(fix) {
  rsPaintAll();
  rsFrameState();
  rsSuggDraw();
  rsSchedule(fix !== false);
}

function rsUndo(dir) {
  const from = dir < 0 ? RS.undo : RS.redo, to = dir < 0 ? RS.redo : RS.undo;
  if (!from.length) return;
  to.push(rsSnap());
  rsRestore(from.pop());
  rsAnnounce(t(dir < 0 ? 'hr.undo' : 'hr.redo'));
  rsChanged(true);
}

// Sets one date's cells, keeping its x and note.
function rsSetCells(date, cells) {
  const cur = rsDay(date);
  rsDraftSet(RS.draft, rsStored(date), date, {c: cells, x: cur ? cur.x : '', n: cur ? cur.n : ''});
}

function rsDraftOut() {
  const out = {};
  for (const [d, v] of Object.entries(RS.draft)) out[d] = v ? {c: v.c, x: v.x || '', n: v.n || ''} : null;
  return out;
}

// ---- checking ----

function rsSchedule(fix) {
  RS.chkFix = RS.chkFix || !!fix;
  RS.chkPend = true;
  clearTimeout(RS.chkT);
  RS.chkT = setTimeout(rsCheck, RS.chkFix ? 120 : 220);
}

async function rsCheck() {
  const st = RS;
  if (!rsOn()) return;
  const seq = ++st.chkSeq, fix = st.chkFix;
  st.chkFix = false;
  let r;
  try {
    r = await api('/api/rest/check', {body: {crew: st.crew, month: st.month, days: rsDraftOut(), fix}});
  } catch (e) {
    if (st !== RS || seq !== st.chkSeq) return;
    st.chkPend = false;
    toastErr(e);
    rsPaintAll();
    return;
  }
  if (st !== RS || seq !== st.chkSeq || !rsOn()) return;
  if (!fix && st.chk && st.chk.fixes) r.fixes = st.chk.fixes;
  st.chk = r;
  st.chkPend = false;
  rsPaintAll();
  rsIssuesDraw();
  rsSummaryDraw();
  if (!fix) rsSchedule(true);
}

// ---- the grid ----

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

// ---- frame ----

function rsPersonLabel(p) {
  return sfFamily(p) + ' — ' + (p.rank || '—') + (p.inCrew === false ? ' (' + t('hr.notInCrew') + ')' : '');
}

function rsFrameHTML() {
  const m = RS.m, p = m.person || {}, r = m.rules || {};
  const people = (m.people || []).map((x) => `<option value="${esc(x.id)}"${x.id === RS.crew ? ' selected' : ''}>` +
    `${esc(rsPersonLabel(x))}</option>`).join('');
  const rule = rsRuleChoice(r);
  const rules = ['stcw', 'exc', 'mlc', 'custom'].map((k) => `<option value="${k}"${k === rule ? ' selected' : ''}>` +
    `${esc(t('hr.r.' + k))}</option>`).join('');
  const tpls = `<option value="-"${p.tplOwn ? '' : ' selected'}>${esc(t('hr.byRank', rsTplName((m.templates || [])
    .find((x) => x.id === p.tplRank))))}</option>` + (m.templates || []).map((x) => `<option value="${esc(x.id)}"` +
    `${x.id === p.tplOwn ? ' selected' : ''}>${esc(rsTplName(x))}</option>`).join('');
  return `<div class="rs-bar"><label class="rs-pl"><span class="sr-only">${esc(t('hr.person'))}</span>` +
    `<select id="rsPerson" class="inp" aria-label="${esc(t('hr.person'))}">${people}</select></label>` +
    `<button type="button" class="btn sm" id="rsPrev" title="${esc(t('hr.prevM'))}" aria-label="${esc(t('hr.prevM'))}">‹</button>` +
    `<b class="rs-mon" id="rsMon">${esc(rsMonthName(RS.month))}</b>` +
    `<button type="button" class="btn sm" id="rsNext" title="${esc(t('hr.nextM'))}" aria-label="${esc(t('hr.nextM'))}">›</button>` +
    `<span class="tag warn" id="rsDirty" hidden></span><span class="rs-sp"></span>` +
    `<button type="button" class="btn sm" id="rsUndo" title="${esc(t('hr.undo'))}" aria-label="${esc(t('hr.undo'))}">↶</button>` +
    `<button type="button" class="btn sm" id="rsRedo" title="${esc(t('hr.redo'))}" aria-label="${esc(t('hr.redo'))}">↷</button>` +
    `<button type="button" class="btn primary" id="btnRestSave">${esc(t('hr.save'))}</button></div>` +
    `<div class="rs-bar2"><label class="rs-f">${esc(t('hr.rule'))} <select id="rsRule" class="inp">${rules}</select></label>` +
    `<button type="button" class="btn sm ghost" id="rsRulesBtn" title="${esc(t('hr.rulesT'))}" aria-label="${esc(t('hr.rulesT'))}">⚙</button>` +
    `<span class="rs-f">${esc(t('hr.rank'))}: <b>${esc(p.rank || '—')}</b></span>` +
    `<span class="rs-f rs-date">${fieldHTML({id: 'rsOn', kind: 'date', label: t('hr.on'), value: p.on || '', ph: '—'})}</span>` +
    `<span class="rs-f rs-date">${fieldHTML({id: 'rsOff', kind: 'date', label: t('hr.off'), value: p.off || '', ph: '—'})}</span>` +
    `<label class="rs-f" title="${esc(t('hr.watchT'))}"><input type="checkbox" id="rsWatch"${p.watch ? ' checked' : ''}> ` +
    `${esc(t('hr.watch'))}</label>` +
    `<label class="rs-f">${esc(t('hr.tplSel'))} <select id="rsTplSel" class="inp">${tpls}</select></label>` +
    (r.basis ? `<span class="rs-f muted" title="${esc(m.ruleName + ' · ' + r.basis)}">${esc(r.basis)}</span>` : '') + '</div>';
}

function rsFrameState() {
  if (!rsOn()) return;
  const n = Object.keys(RS.draft).length;
  const badge = $('rsDirty');
  if (badge) {
    badge.hidden = !rsDirty();
    badge.textContent = n ? t('hr.unsavedP', n) : t('hr.unsaved');
  }
  const set = (id, off) => {
    const b = $(id);
    if (b && !b.dataset.busy) b.disabled = off;
  };
  set('btnRestSave', !rsDirty());
  set('rsUndo', !RS.undo.length);
  set('rsRedo', !RS.redo.length);
  for (const id of ['rsDocDirty', 'rsTodayDirty']) {
    const w = $(id);
    if (w) w.hidden = !Object.keys(RS.draft).length;
  }
}

function rsFrameBind() {
  const sel = $('rsPerson');
  sel.addEventListener('change', async () => {
    if (!(await rsSwitch(sel.value, RS.month))) sel.value = RS.crew;
  });
  onClick('rsPrev', () => rsSwitch(RS.crew, rsAddMonth(RS.month, -1)));
  onClick('rsNext', () => rsSwitch(RS.crew, rsAddMonth(RS.month, 1)));
  onClick('rsUndo', () => rsUndo(-1));
  onClick('rsRedo', () => rsUndo(1));
  onClick('btnRestSave', (ev) => once(ev.currentTarget, () => rsSave()));
  const rule = $('rsRule');
  rule.addEventListener('change', () => {
    const v = rule.value;
    if (v === 'custom') {
      rule.value = rsRuleChoice(RS.m.rules);
      return rsRulesDialog();
    }
    rsSettingsSave({rules: rsRulesFor(v, RS.m.rules, RS.m.presets)});
  });
  onClick('rsRulesBtn', () => rsRulesDialog());
  const root = $('v-rest');
  bindInputs(root.querySelector('.rs-bar2'));
  const dateF = (id, key) => {
    const f = $(id);
    if (!f) return;
    f.addEventListener('change', () => {
      const v = fval(f);
      // A date that cannot be read stays in the field, marked, and clears nothing.
      if (!v && f.value.trim()) return;
      if (v === (RS.m.person[key] || '')) return;
      rsPersonSave({[key]: v});
    });
  };
  dateF('rsOn', 'on');
  dateF('rsOff', 'off');
  $('rsWatch').addEventListener('change', (ev) => rsPersonSave({watch: ev.target.checked}));
  $('rsTplSel').addEventListener('change', (ev) => rsPersonSave({tpl: ev.target.value}));
}

function rsAddMonth(month, n) {
  let y = Number(month.slice(0, 4)), mo = Number(month.slice(5, 7)) - 1 + n;
  y += Math.floor(mo / 12);
  mo = ((mo % 12) + 12) % 12;
  return y + '-' + pad2(mo + 1);
}

// Stores a person setting and takes the person and proposals back.
async function rsPersonSave(field) {
  const st = RS;
  try {
    await api('/api/rest/person', {body: Object.assign({crew: st.crew, month: st.month}, field)});
    const m = await api('/api/rest/month?' + new URLSearchParams({crew: st.crew, month: st.month}));
    if (st !== RS) return;
    RS.m.person = m.person;
    RS.m.proposals = m.proposals;
    toast(t('hr.saved'));
    rsDrawAll();
    if (rsDirty()) rsSchedule(true);
  } catch (e) {
    toastErr(e);
  }
}

// The settings save: store the part, take the month's settings back, redraw on the same tab.
async function rsSettingsSave(part) {
  const st = RS;
  try {
    await api('/api/rest/settings', {body: Object.assign({month: st.month}, part)});
    const m = await api('/api/rest/month?' + new URLSearchParams({crew: st.crew, month: st.month}));
    if (st !== RS) return false;
    for (const k of ['rules', 'ruleName', 'templates', 'presets', 'person', 'proposals']) RS.m[k] = m[k];
    if (!rsDirty()) {
      RS.m.check = m.check;
      RS.chk = null;
    }
    rsDrawAll();
    if (rsDirty()) rsSchedule(true);
    rsLoadView(RS.date || RS.m.today);
    toast(t('hr.saved'));
    return true;
  } catch (e) {
    toastErr(e);
    return false;
  }
}

// Asks what to do with a draft before leaving the month: true to go on.
async function rsAskSave() {
  if (!rsDirty()) return true;
  const v = await new Promise((resolve) => modal({title: t('hr.askT'), body: t('hr.askQ'), onClose: (x) => resolve(x),
    buttons: [{label: t('c.cancel'), value: 'cancel'}, {label: t('hr.discard'), value: 'drop'},
      {label: t('hr.save'), primary: true, value: 'save'}]}));
  if (v === 'drop') return true;
  if (v === 'save') return rsSave();
  return false;
}

// Another person or month: true when it was shown.
async function rsSwitch(crew, month, focusDate) {
  if (!(await rsAskSave())) return false;
  const st = RS;
  let m;
  try {
    m = await api('/api/rest/month?' + new URLSearchParams({crew, month}));
  } catch (e) {
    toastErr(e);
    return false;
  }
  if (st !== RS || !$('v-rest')) return false;
  const old = RS.m ? RS.m.dates[RS.focus.k] : '';
  rsTake(m);
  const dates = m.dates || [];
  let k = dates.indexOf(focusDate || '');
  if (k < 0 && old && old.slice(0, 7) === m.month) k = dates.indexOf(old);
  if (k < 0) k = dates.indexOf(m.today);
  if (k < 0 && old) k = dates.findIndex((d) => d.slice(8) === old.slice(8));
  RS.focus = {k: Math.max(0, k), i: RS.focus.i};
  history.replaceState(null, '', '#/rest?' + new URLSearchParams({crew: RS.crew, month: RS.month}));
  ROUTE = parseHash(curHash());
  rsDrawAll();
  if (!RS.v || RS.v.month !== RS.month) rsLoadView(RS.month === (m.today || '').slice(0, 7) ? m.today : dates[0]);
  return true;
}

// Takes a month view as the screen's, dropping the draft.
function rsTake(m) {
  RS.m = m;
  RS.crew = m.crew || '';
  RS.month = m.month || RS.month;
  RS.draft = {};
  RS.undo = [];
  RS.redo = [];
  RS.acc = new Set();
  RS.rej = new Set();
  RS.chk = null;
  RS.chkPend = false;
  RS.chkSeq++;
  clearTimeout(RS.chkT);
  RS.anchor = null;
}

async function rsSave() {
  if (!rsDirty()) return true;
  const st = RS;
  let m;
  try {
    m = await api('/api/rest/save', {body: {crew: st.crew, month: st.month, days: rsDraftOut(), reject: [...st.rej]}});
  } catch (e) {
    toastErr(e);
    return false;
  }
  if (st !== RS) return true;
  const focus = RS.focus;
  rsTake(m);
  RS.focus = {k: Math.min(focus.k, m.dates.length - 1), i: focus.i};
  rsDrawAll();
  toast(t('hr.saved'));
  rsLoadView(RS.date || m.today);
  refreshStatus(false).catch(() => {});
  return true;
}

// ---- drawing ----

function rsDrawAll() {
  const root = $('v-rest');
  if (!root || !RS.m) return;
  const frame = root.querySelector('.rs-frame');
  frame.innerHTML = rsFrameHTML();
  rsFrameBind();
  rsMonthDraw();
  rsTodayDraw();
  rsTplDraw();
  rsDocsDraw();
  rsFrameState();
  if (typeof tabsApply === 'function') tabsApply(ROUTE);
}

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

function rsStripHTML(cells, lay) {
  const skip = lay ? lay.skip : new Set();
  let s = '';
  for (let i = 0; i < 48; i++) s += `<i class="${skip.has(i) ? 'sk' : cells ? 'k' + esc(cells[i]) : 'nr'}"></i>`;
  return `<span class="rs-strip" aria-hidden="true">${s}</span>`;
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

// ---- crew today ----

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

// ---- templates ----

function rsTplDraw() {
  const box = $('rsTpl');
  if (!box) return;
  RS.tplCopy = (RS.m.templates || []).map((x) => Object.assign({}, x));
  box.innerHTML = `<section class="card"><div class="sf-head"><h3>${esc(t('hr.tpls'))}</h3>` +
    `<button type="button" class="btn sm" id="rsTplDay">${esc(t('hr.fromDay'))}</button>` +
    `<button type="button" class="btn sm" id="rsTplAdd">${esc(t('hr.addTpl'))}</button>` +
    `<button type="button" class="btn sm primary" id="rsTplSave">${esc(t('hr.saveTpls'))}</button></div>` +
    `<p class="muted">${esc(t('hr.tplsD'))}</p><div id="rsTplList"></div></section>` +
    `<section class="card"><h3>${esc(t('hr.who'))}</h3><p class="muted">${esc(t('hr.whoD'))}</p><div id="rsTplWho"></div></section>`;
  rsTplList();
  onClick('rsTplAdd', () => {
    rsTplRead();
    RS.tplCopy.push({id: '', name: '', work: ''});
    rsTplList();
    const f = box.querySelectorAll('[data-f="name"]');
    if (f.length) f[f.length - 1].focus();
  });
  onClick('rsTplDay', () => {
    rsTplRead();
    const date = rsSg(RS.focus.k), day = rsDay(date);
    RS.tplCopy.push({id: '', name: ((RS.m.person || {}).rank || '') + ' ' + fmtDate(date, 0), work: day ? rsWorkText(day.c) : ''});
    rsTplList();
  });
  onClick('rsTplSave', (ev) => once(ev.currentTarget, async () => {
    rsTplRead();
    for (const x of RS.tplCopy) {
      if (x.work && rsParseWork(x.work).err !== undefined) return toast(t('e.rest_range', x.work), {err: true});
    }
    const list = RS.tplCopy.filter((x) => x.builtin || (x.name && x.work));
    await rsSettingsSave({templates: list});
  }));
  rsTplWho();
}

function rsTplRead() {
  document.querySelectorAll('#rsTplList .rs-tr').forEach((row) => {
    const x = RS.tplCopy[Number(row.dataset.i)];
    if (!x) return;
    if (!x.builtin) x.name = row.querySelector('[data-f="name"]').value.trim();
    x.work = row.querySelector('[data-f="work"]').value.trim();
  });
}

function rsTplList() {
  const box = $('rsTplList');
  if (!box) return;
  box.innerHTML = RS.tplCopy.map((x, i) => `<div class="rs-tr" data-i="${i}">` +
    `<input type="text" class="inp" data-f="name" value="${esc(x.builtin ? rsTplName(x) : x.name)}"${x.builtin ? ' readonly' : ''}` +
    ` aria-label="${esc(t('hr.tplName'))}"><input type="text" class="inp mono" data-f="work" value="${esc(x.work)}"` +
    ` aria-label="${esc(t('hr.workPer'))}">` +
    (x.builtin ? '<span></span>' : `<button type="button" class="btn sm ghost" data-del="${i}" aria-label="×">×</button>`) +
    `<span data-strip></span></div>`).join('');
  box.querySelectorAll('.rs-tr').forEach((row) => {
    const f = row.querySelector('[data-f="work"]');
    const strip = () => {
      const r = rsParseWork(f.value);
      f.classList.toggle('bad', r.err !== undefined);
      row.querySelector('[data-strip]').innerHTML = r.c ? rsStripHTML(r.c) : '';
    };
    f.addEventListener('input', strip);
    strip();
    const del = row.querySelector('[data-del]');
    if (del) del.addEventListener('click', () => {
      rsTplRead();
      RS.tplCopy.splice(Number(del.dataset.del), 1);
      rsTplList();
    });
  });
}

function rsTplWho() {
  const box = $('rsTplWho');
  if (!box) return;
  const v = RS.v;
  if (!v) {
    put(box, el('div', {class: 'spinner'}));
    clearTimeout(RS.whoT);
    RS.whoT = setTimeout(rsTplWho, 300);
    return;
  }
  const tpls = v.templates || [];
  box.innerHTML = v.people.filter((p) => p.inCrew !== false).map((p) => `<div class="rs-who"><span><b>${esc(sfFamily(p))}</b>` +
    ` · ${esc(p.rank || '')}</span><select class="inp" data-id="${esc(p.id)}">${tpls.map((x) => `<option value="${esc(x.id)}"` +
    `${x.id === p.tpl ? ' selected' : ''}>${esc(rsTplName(x))}</option>`).join('')}</select></div>`).join('');
  box.querySelectorAll('select[data-id]').forEach((s) => s.addEventListener('change', async () => {
    const st = RS;
    try {
      const r = await api('/api/rest/person', {body: {crew: s.dataset.id, tpl: s.value, month: st.v.month}});
      if (st !== RS) return;
      RS.v = r;
      toast(t('hr.saved'));
      if (s.dataset.id === RS.crew) {
        const m = await api('/api/rest/month?' + new URLSearchParams({crew: st.crew, month: st.month}));
        if (st !== RS) return;
        RS.m.person = m.person;
        RS.m.proposals = m.proposals;
        const frame = $('v-rest').querySelector('.rs-frame');
        frame.innerHTML = rsFrameHTML();
        rsFrameBind();
        rsFrameState();
      }
    } catch (e) {
      toastErr(e);
    }
  }));
}

// ---- documents ----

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

// ---- rules dialog ----

const RS_NUMS = [['min24', 0.5], ['min7', 0.5], ['maxPeriods', 1], ['minLong', 0.5], ['minOther', 0.5], ['maxGap', 0.5]];
const RS_EXC = [['min7norm', 0.5], ['excDays7', 1], ['excWeeks', 1]];
const RS_RULE_REFS = [['MLC 2006 Standard A2.3.5(b)', 'hr.ref.1'], ['MLC A2.3.6 · STCW A-VIII/1.3', 'hr.ref.2'],
  ['STCW A-VIII/1.2', 'hr.ref.3'], ['STCW A-VIII/1.4 · MLC A2.3.7', 'hr.ref.4'], ['STCW A-VIII/1.6 · MLC A2.3.8', 'hr.ref.5'],
  ['STCW A-VIII/1.8 · MLC A2.3.14', 'hr.ref.6'], ['STCW A-VIII/1.9', 'hr.ref.7'], ['MLC A2.3.12 · STCW A-VIII/1.7', 'hr.ref.8'],
  ['MLC A2.3.13', 'hr.ref.9']];

// Whether the exception block shows for a preset and the typed values.
function rsExcShown(preset, v) {
  return preset === 'exc' || v.maxPeriods > 2 || v.min7 < v.min7norm;
}

// The rules of the dialog's fields over the current rules.
function rsRulesRead(cur, preset, fields) {
  const out = Object.assign({}, cur, {preset});
  for (const [k] of RS_NUMS.concat(RS_EXC)) {
    if (!Object.hasOwn(fields, k)) continue;
    let v = rsNum(fields[k]);
    if (k === 'minOther' && String(fields[k]).trim() === '') v = 0;
    if (Number.isNaN(v)) continue;
    if (k === 'maxPeriods' || k === 'excDays7' || k === 'excWeeks') v = Math.round(v);
    out[k] = v;
  }
  for (const k of ['excuseDrills', 'excuseEmerg', 'shadeWork']) if (Object.hasOwn(fields, k)) out[k] = !!fields[k];
  if (Object.hasOwn(fields, 'set')) out.set = fields.set;
  if (Object.hasOwn(fields, 'basis')) out.basis = String(fields.basis || '').trim();
  return out;
}

function rsRulesDialog() {
  const cur = RS.m.rules || {};
  let preset = cur.preset === 'exc' || cur.preset === 'custom' ? cur.preset : 'std';
  const body = el('div', {class: 'rs-dlg'});
  const num = (k, step, v) => `<label class="fld"><span class="fld-l">${esc(t('hr.f.' + k))}</span><span class="fld-in">` +
    `<input type="text" class="inp" data-n="${k}" inputmode="decimal" step="${step}" value="${esc(nf(v, step < 1 ? 1 : 0, false))}">` +
    `${step < 1 ? `<span class="unit">${esc(t('hr.h'))}</span>` : ''}</span></label>`;
  body.innerHTML = `<div class="rs-f">${esc(t('hr.preset'))}: ` + ['std', 'exc', 'custom'].map((p) =>
    `<button type="button" class="btn sm" data-p="${p}">${esc(t('hr.p' + p[0].toUpperCase() + p.slice(1)))}</button>`).join(' ') +
    '</div><div class="sf-grid2" id="rsRNums">' + RS_NUMS.map(([k, s]) => num(k, s, cur[k])).join('') + '</div>' +
    '<div class="sf-grid2" id="rsRExc">' + RS_EXC.map(([k, s]) => num(k, s, cur[k])).join('') +
    `<p class="muted sm">${esc(t('hr.excNote'))}</p></div>` +
    `<label class="rs-f"><input type="checkbox" data-b="excuseDrills"${cur.excuseDrills ? ' checked' : ''}> ` +
    `${esc(t('hr.f.excuseDrills'))} <span class="muted sm">STCW A-VIII/1.4 · MLC A2.3.7</span></label>` +
    `<label class="rs-f"><input type="checkbox" data-b="excuseEmerg"${cur.excuseEmerg ? ' checked' : ''}> ` +
    `${esc(t('hr.f.excuseEmerg'))} <span class="muted sm">STCW A-VIII/1.8 · MLC A2.3.14</span></label>` +
    `<div class="rs-f">${esc(t('hr.f.shade'))} <label><input type="radio" name="rsShade" value="0"${cur.shadeWork ? '' : ' checked'}> ` +
    `${esc(t('hr.f.shadeRest'))}</label> <label><input type="radio" name="rsShade" value="1"${cur.shadeWork ? ' checked' : ''}> ` +
    `${esc(t('hr.f.shadeWork'))}</label></div>` +
    `<div class="rs-f">${esc(t('hr.f.set'))} <label><input type="radio" name="rsSet" value="stcw"${cur.set === 'mlc' ? '' : ' checked'}> ` +
    `IMO STCW 2010</label> <label><input type="radio" name="rsSet" value="mlc"${cur.set === 'mlc' ? ' checked' : ''}> ILO MLC 2006</label></div>` +
    fieldHTML({id: 'rsRBasis', label: t('hr.f.basis'), value: cur.basis || ''}) +
    `<h4>${esc(t('hr.refsH'))}</h4><dl class="rs-refs">` + RS_RULE_REFS.map(([r, k]) => `<dt>${esc(r)}</dt><dd>${esc(t(k))}</dd>`)
    .join('') + '</dl>';
  const fields = () => {
    const f = {};
    body.querySelectorAll('[data-n]').forEach((n) => (f[n.dataset.n] = n.value));
    return f;
  };
  const sync = () => {
    body.querySelectorAll('[data-p]').forEach((b) => b.classList.toggle('on', b.dataset.p === preset));
    const v = rsRulesRead(cur, preset, fields());
    body.querySelector('#rsRExc').hidden = !rsExcShown(preset, v);
  };
  body.querySelectorAll('[data-p]').forEach((b) => b.addEventListener('click', () => {
    preset = b.dataset.p;
    if (preset !== 'custom') {
      const p = (RS.m.presets || {})[preset] || {};
      body.querySelectorAll('[data-n]').forEach((n) => {
        const step = RS_NUMS.concat(RS_EXC).find(([k]) => k === n.dataset.n)[1];
        if (p[n.dataset.n] !== undefined) n.value = nf(p[n.dataset.n], step < 1 ? 1 : 0, false);
      });
    }
    sync();
  }));
  body.querySelectorAll('[data-n]').forEach((n) => n.addEventListener('input', () => {
    preset = 'custom';
    sync();
  }));
  sync();
  modal({title: t('hr.rulesT'), body, wide: true, buttons: [{label: t('c.cancel')}, {label: t('hr.save'), primary: true,
    fn: async () => {
      const f = fields();
      body.querySelectorAll('[data-b]').forEach((n) => (f[n.dataset.b] = n.checked));
      f.shadeWork = body.querySelector('input[name="rsShade"]:checked').value === '1';
      f.set = body.querySelector('input[name="rsSet"]:checked').value;
      f.basis = body.querySelector('#rsRBasis').value;
      return rsSettingsSave({rules: rsRulesRead(cur, preset, f)});
    }}]});
}

// ---- opening ----

function rsEmptyDraw(root) {
  const m = RS.m;
  const rule = rsRuleChoice(m.rules);
  const rules = ['stcw', 'exc', 'mlc'].map((k) => `<option value="${k}"${k === rule ? ' selected' : ''}>${esc(t('hr.r.' + k))}</option>`).join('');
  root.innerHTML = `<section class="card"><div class="sf-head"><h3>${esc(rsMonthName(m.month || RS.month))}</h3>` +
    `<label class="rs-f">${esc(t('hr.rule'))} <select id="rsRule" class="inp">${rules}</select></label></div>` +
    `<p>${esc(t('hr.noCrew'))}</p><a class="btn primary" href="#/crew">${esc(t('hr.toCrew'))}</a></section>` +
    `<section class="card"><h3>${esc(t('hr.tpls'))}</h3>` + (m.templates || []).map((x) => `<div class="rs-who"><b>` +
    `${esc(rsTplName(x))}</b> <span class="mono">${esc(x.work)}</span> ${rsStripHTML(rsParseWork(x.work).c || null)}</div>`).join('') +
    '</section>';
  $('rsRule').addEventListener('change', async (ev) => {
    try {
      await api('/api/rest/settings', {body: {month: m.month, rules: rsRulesFor(ev.target.value, m.rules, m.presets)}});
      toast(t('hr.saved'));
    } catch (e) {
      toastErr(e);
    }
  });
}

// Ctrl+S anywhere on the screen; undo, redo and the digits only outside fields on the Month tab.
function rsScreenKey(ev) {
  if (!rsOn() || ROUTE.name !== 'rest' || MODALS.length || overlayOpen()) return;
  const code = ev.code || '';
  const ctrl = ev.ctrlKey || ev.metaKey;
  if (ctrl && (code === 'KeyS' || ev.key === 's' || ev.key === 'ы')) {
    if (!rsDirty()) return;  // the shell says there is nothing to save
    ev.preventDefault();
    ev.stopImmediatePropagation();  // registered before the shell's keys, which would look for a save button
    rsSave();
    return;
  }
  if (inField(ev.target) || TAB_CHOSEN.rest !== 'month') return;
  if (ctrl && !ev.shiftKey && (code === 'KeyZ' || ev.key === 'z' || ev.key === 'я')) {
    ev.preventDefault();
    return rsUndo(-1);
  }
  if (ctrl && (code === 'KeyY' || ev.key === 'y' || ev.key === 'н' || (ev.shiftKey && (code === 'KeyZ' || ev.key === 'Z')))) {
    ev.preventDefault();
    return rsUndo(1);
  }
  if (!ctrl && !ev.altKey && !ev.shiftKey && /^Digit[0-9]$|^Numpad[0-9]$/.test(code || 'x')) {
    const n = Number(code.slice(-1));
    ev.preventDefault();
    rsPickTool(n === 0 ? '0' : RS_TASKS[n - 1][0]);
  }
}

document.addEventListener('keydown', rsScreenKey);

VIEWS.rest = {
  title: () => t('hr.t'),
  sub: () => t('hr.sub'),
  isDirty: () => rsDirty(),
  leave() {
    if (RS) {
      RS_KEEP = {tool: RS.tool, focus: RS.focus, month: RS.month};
      RS.drag = null;
      clearTimeout(RS.chkT);
      RS.draft = {};
      RS.rej = new Set();
    }
    RS = null;
  },
  relang() {
    if (!RS || !RS.m || RS.m.empty) return rerender(false);
    rsDrawAll();
  },
  async render(root, r, stale) {
    const prev = RS || RS_KEEP;
    RS = rsFresh();
    if (prev) {
      RS.tool = prev.tool;
      RS.focus = prev.focus;
    }
    const d0 = r.q.get('date') || '';
    let crew = r.q.get('crew') || '';
    const month = r.q.get('month') || d0.slice(0, 7) || (prev && prev.month) || '';
    if (d0 && !r.q.get('tab') && !crew) TAB_CHOSEN.rest = 'today';
    const ask = (c) => api('/api/rest/month?' + new URLSearchParams(Object.assign(c ? {crew: c} : {}, month ? {month} : {})));
    let m;
    try {
      m = await ask(crew);
    } catch (e) {
      if (stale()) return;
      if (!crew) return put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
      crew = '';
      try {
        m = await ask('');
      } catch (e2) {
        if (!stale()) put(root, el('div', {class: 'card err', role: 'alert', text: errText(e2)}));
        return;
      }
    }
    if (stale()) return;
    RS.m = m;
    RS.month = m.month || month;
    if (m.empty) return rsEmptyDraw(root);
    rsTake(m);
    const dates = m.dates || [];
    RS.date = dates.indexOf(m.today) >= 0 ? m.today : dates[0];
    if (d0 && dates.indexOf(d0) >= 0) RS.date = d0;
    let k = dates.indexOf(d0);
    if (k < 0) k = dates.indexOf(m.today);
    RS.focus = {k: Math.max(0, k), i: RS.focus.i};
    root.innerHTML = '<div class="rs-frame" data-tab-after></div><div data-tab="month" id="rsMonth"></div>' +
      '<div data-tab="today" id="rsToday"></div><div data-tab="tpl" id="rsTpl"></div>' +
      '<div data-tab="docs" id="rsDocs" data-tip="docs"></div>';
    rsDrawAll();
    rsLoadView(RS.date);
  },
};

window.addEventListener('beforeunload', (ev) => {
  if (ROUTE.name === 'rest' && rsDirty()) {
    ev.preventDefault();
    ev.returnValue = '';
  }
});

const rsPlural = (n, one, many) => n + (n === 1 ? one : many);

addI18n({
  'hr.t': ['Часы отдыха', 'Hours of rest'],
  'hr.sub': ['MLC 2006 A2.3 · STCW A-VIII/1 — судовое время', 'MLC 2006 A2.3 · STCW A-VIII/1 — ship\'s time'],
  'hr.person': ['Член экипажа', 'Crew member'],
  'hr.noCrew': ['Судовой роли ещё нет — часы отдыха ведутся по членам экипажа.',
    'No crew list yet — hours of rest are kept per crew member.'],
  'hr.toCrew': ['Открыть судовую роль', 'Open the crew list'],
  'hr.prevM': ['Предыдущий месяц', 'Previous month'],
  'hr.nextM': ['Следующий месяц', 'Next month'],
  'hr.prev': ['Предыдущий день', 'Previous day'],
  'hr.next': ['Следующий день', 'Next day'],
  'hr.today': ['Сегодня', 'Today'],
  'hr.yesterday': ['Вчера', 'Yesterday'],
  'hr.rank': ['Должность', 'Rank'],
  'hr.on': ['Прибыл', 'Sign-on'],
  'hr.off': ['Убыл', 'Sign-off'],
  'hr.watch': ['Вахтенный', 'Watchkeeper'],
  'hr.watchT': ['STCW A-VIII/1.2: вахтенные помощники и вахтенные матросы и мотористы',
    'STCW A-VIII/1.2: officers in charge of a watch and watch ratings'],
  'hr.rule': ['Правило судна', 'Vessel rule'],
  'hr.r.stcw': ['IMO STCW 2010', 'IMO STCW 2010'],
  'hr.r.exc': ['STCW 2010 — манильское исключение (A-VIII/1.9)', 'STCW 2010 — Manila exception (A-VIII/1.9)'],
  'hr.r.mlc': ['ILO MLC 2006', 'ILO MLC 2006'],
  'hr.r.custom': ['Свои (флаг, компания)…', 'Custom (flag, company)…'],
  'hr.save': ['Сохранить', 'Save'],
  'hr.saved': ['Сохранено', 'Saved'],
  'hr.unsaved': ['не сохранено', 'unsaved'],
  'hr.unsavedP': [(n) => 'не сохранено: ' + n + ' ' + ruPl(n, 'день', 'дня', 'дней'),
    (n) => 'unsaved: ' + rsPlural(n, ' day', ' days')],
  'hr.discard': ['Не сохранять', 'Don\'t save'],
  'hr.askT': ['Сохранить изменения?', 'Save the changes?'],
  'hr.askQ': ['В этом месяце есть несохранённые изменения.', 'This month has unsaved changes.'],
  'hr.undo': ['Отменить (Ctrl+Z)', 'Undo (Ctrl+Z)'],
  'hr.redo': ['Вернуть (Ctrl+Y)', 'Redo (Ctrl+Y)'],
  'hr.tool': ['Отметить как', 'Mark as'],
  'hr.eraser': ['Ластик (отдых)', 'Eraser (rest)'],
  'hr.k.w': ['Ходовая вахта', 'Sea watch'],
  'hr.k.s': ['Работа в море', 'Sea work'],
  'hr.k.p': ['Стояночная вахта', 'Port watch'],
  'hr.k.n': ['Работа в порту', 'Port work'],
  'hr.k.b': ['Короткий перерыв', 'Short break'],
  'hr.k.t': ['Учёба / тренировка', 'Study / training'],
  'hr.k.2': ['Учение / тревога', 'Drill / muster'],
  'hr.k.3': ['Аварийные работы', 'Emergency work'],
  'hr.k.1': ['Работа (прочее)', 'Work (unspecified)'],
  'hr.k.0': ['Отдых', 'Rest'],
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
  'hr.clock': ['Перевод часов…', 'Clock change…'],
  'hr.day': ['День', 'Day'],
  'hr.workH': ['Работа', 'Work'],
  'hr.restH': ['Отдых', 'Rest'],
  'hr.r7': ['7 дней', '7 days'],
  'hr.st': ['Статус', 'Status'],
  'hr.s.ok': ['Правила соблюдены', 'Rules met'],
  'hr.s.nc': ['Нарушение', 'Non-conformity'],
  'hr.s.exc': ['Исключение (учение, аварийные работы) — компенсирующий отдых',
    'Exception (drill, emergency) — compensatory rest'],
  'hr.s.plan': ['Запланировано (будущий день)', 'Planned (future day)'],
  'hr.s.fnc': ['Будущее нарушение (по плану)', 'Future non-conformity (planned)'],
  'hr.s.miss': ['Нет записи', 'No record'],
  'hr.s.pend': ['Проверка…', 'Checking…'],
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
  'hr.port': ['Судно в порту (по судозаходу)', 'Vessel in port (from the port call)'],
  'hr.clockD': ['Перевод часов: {0}', 'Clock change: {0}'],
  'hr.cellT': ['{0}, {1} — {2}', '{0}, {1} — {2}'],
  'hr.noRec': ['нет записи', 'no record'],
  'hr.fix': ['Исправить', 'Apply fix'],
  'hr.fixOk': ['→ норма', '→ OK'],
  'hr.onDay': ['{0}: ', 'On {0}: '],
  'hr.fx.shift': ['сдвинуть работу {0}–{1} на {2}–{3}', 'shift work {0}–{1} to {2}–{3}'],
  'hr.fx.move': ['перенести {0} ч ({1}–{2}) на {3}–{4}', 'move {0} h ({1}–{2}) to {3}–{4}'],
  'hr.fx.trim': ['закончить работу {0}–{1} в {2} (−{3} ч)', 'end work {0}–{1} at {2} (−{3} h)'],
  'hr.fx.none': ['не хватает {0} ч отдыха — уменьшите работу в этот или соседние дни',
    '{0} h of rest short — reduce work on this or the neighbouring days'],
  'hr.fx.none0': ['простого исправления нет — перераспределите работу', 'no simple fix — redistribute the work'],
  'hr.fixed': ['Исправлено — проверьте и сохраните', 'Fixed — check and save'],
  'hr.i.r24': ['Отдых {0} ч за 24 ч — меньше {1} ч', 'Rest {0} h in 24 h — less than {1} h'],
  'hr.i.r7': ['Отдых {0} ч за 7 дней — меньше {1} ч', 'Rest {0} h in 7 days — less than {1} h'],
  'hr.i.long': ['Нет непрерывного отдыха {1} ч (самый долгий {0} ч)', 'No continuous rest of {1} h (longest {0} h)'],
  'hr.i.split': ['Отдых разбит более чем на {2} периода: {2} самых долгих дают {0} из {1} ч',
    'Rest split into more than {2} periods: the {2} longest give {0} of {1} h'],
  'hr.i.gap': ['{0} ч без отдыха — промежуток между периодами отдыха больше {1} ч',
    '{0} h without rest — interval between rest periods over {1} h'],
  'hr.i.x3': ['Отдых в 3 периода {0} дней за 7 — больше {1}', 'Rest in 3 periods on {0} {0|day|days} in 7 — more than {1}'],
  'hr.i.x2w': ['Недельный отдых ниже нормы {0} дней подряд — больше {1} недель',
    'Weekly rest below the normal minimum for {0} {0|day|days} running — more than {1} {1|week|weeks}'],
  'hr.exc.drill': ['исключение: учение/тревога (STCW A-VIII/1.4, MLC A2.3.7) — дайте компенсирующий отдых',
    'exception: drill/muster (STCW A-VIII/1.4, MLC A2.3.7) — give compensatory rest'],
  'hr.exc.emerg': ['исключение: аварийные работы по приказу капитана (STCW A-VIII/1.8, MLC A2.3.14)',
    'exception: emergency work on master\'s order (STCW A-VIII/1.8, MLC A2.3.14)'],
  'hr.exc.drill+emerg': ['исключение: учение и аварийные работы — дайте компенсирующий отдых',
    'exception: drill and emergency work — give compensatory rest'],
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
  'hr.tplSel': ['Шаблон', 'Template'],
  'hr.byRank': ['по должности: {0}', 'by rank: {0}'],
  'hr.onlyEmpty': ['Только пустые дни', 'Only empty days'],
  'hr.overwrite': ['Заменить все дни месяца', 'Replace all days of the month'],
  'hr.fromToday': ['С сегодняшнего дня (план)', 'From today on (plan)'],
  'hr.setDef': ['Сделать шаблоном этого моряка', 'Make it this seafarer’s template'],
  'hr.portNote': ['Дни в порту (по судозаходу): SW → PW, SN → PN.', 'Days in port (from the port call): SW → PW, SN → PN.'],
  'hr.doFill': ['Заполнить', 'Fill'],
  'hr.filledN': [(n) => 'Заполнено ' + n + ' ' + ruPl(n, 'день', 'дня', 'дней') + ' — проверьте и сохраните',
    (n) => 'Filled ' + rsPlural(n, ' day', ' days') + ' — check and save'],
  'hr.copiedW': [(n) => 'Скопировано ' + n + ' ' + ruPl(n, 'день', 'дня', 'дней'), (n) => 'Copied ' + rsPlural(n, ' day', ' days')],
  'hr.noYest': ['Нет записи за предыдущий день', 'No record for the previous day'],
  'hr.edT': ['{0} — {1}', '{0} — {1}'],
  'hr.workPer': ['Работа (периоды с кодами)', 'Work (periods with codes)'],
  'hr.workHint': ['Напр. SW 04:00-08:00, 16:00-20:00; SN 10:00-11:00 · через полночь: 22:00-02:00 · коды: SW SN PW PN SB ST DR EM',
    'E.g. SW 04:00-08:00, 16:00-20:00; SN 10:00-11:00 · across midnight: 22:00-02:00 · codes: SW SN PW PN SB ST DR EM'],
  'hr.note': ['Примечание (на английском — идёт в отчёт)', 'Note (in English — goes into the record)'],
  'hr.delDay': ['Удалить запись', 'Delete record'],
  'hr.apply': ['Применить', 'Apply'],
  'hr.rep': ['Повторный час (часы переведены назад)', 'Repeated hour (clocks retarded)'],
  'hr.repFirst': ['как в первый раз', 'as the first time'],
  'hr.work': ['Работа', 'Work'],
  'hr.rest': ['Отдых', 'Rest'],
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
  'hr.notInCrew': ['нет в судовой роли', 'not in the crew list'],
  'hr.todayDirty': ['На вкладке «Месяц» есть несохранённые изменения — здесь показаны сохранённые записи.',
    'The Month tab has unsaved changes — saved records are shown here.'],
  'hr.tpls': ['Шаблоны вахт и работ', 'Watch and work templates'],
  'hr.tplsD': ['Периоды с кодом работы впереди: «SW 04:00-08:00, 16:00-20:00». В порту SW и SN сами становятся PW и PN.',
    'Periods with the task code in front: “SW 04:00-08:00, 16:00-20:00”. In port SW and SN become PW and PN by themselves.'],
  'hr.tplName': ['Название', 'Name'],
  'hr.addTpl': ['Добавить шаблон', 'Add template'],
  'hr.fromDay': ['Из выбранного дня', 'From the selected day'],
  'hr.saveTpls': ['Сохранить шаблоны', 'Save templates'],
  'hr.who': ['Кто по какому шаблону', 'Who uses which template'],
  'hr.whoD': ['По умолчанию — по должности: помощники держат свои вахты, матросы 4-8, 12-4, 8-12, механики (БВО) — ' +
    'дневная работа, боцман и матросы без вахты — с 06:00, повар и буфетчик — часы камбуза.',
  'By default — by rank: officers keep their watches, ABs rotate 4-8, 12-4, 8-12, engineers (UMS) — day work, bosun ' +
    'and OS — from 06:00, cook and messman — galley hours.'],
  'hr.tpl.w04': ['Вахта 00-04 / 12-16', 'Watch 00-04 / 12-16'],
  'hr.tpl.w48': ['Вахта 04-08 / 16-20', 'Watch 04-08 / 16-20'],
  'hr.tpl.w812': ['Вахта 08-12 / 20-24', 'Watch 08-12 / 20-24'],
  'hr.tpl.day': ['Дневная работа 08-12 / 13-17', 'Day work 08-12 / 13-17'],
  'hr.tpl.day6': ['Дневная работа 06-12 / 13-17', 'Day work 06-12 / 13-17'],
  'hr.tpl.galley': ['Камбуз 05:30-09:00 / 10:30-13:30 / 16:00-18:30', 'Galley 05:30-09:00 / 10:30-13:30 / 16:00-18:30'],
  'hr.tpl.mess': ['Буфетчик 06:00-09:30 / 11:00-13:30 / 16:30-19:00', 'Messman 06:00-09:30 / 11:00-13:30 / 16:30-19:00'],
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
  'hr.rulesT': ['Правила отдыха', 'Rest rules'],
  'hr.preset': ['Правила', 'Rules'],
  'hr.pStd': ['MLC 2006 / STCW', 'MLC 2006 / STCW'],
  'hr.pExc': ['Исключения STCW A-VIII/1.9', 'STCW A-VIII/1.9 exceptions'],
  'hr.pCustom': ['Свои (флаг, компания)', 'Custom (flag, company)'],
  'hr.h': [' ч', ' h'],
  'hr.f.min24': ['Отдых за любые 24 ч, не менее', 'Rest in any 24 h, at least'],
  'hr.f.min7': ['Отдых за любые 7 дней, не менее', 'Rest in any 7 days, at least'],
  'hr.f.maxPeriods': ['Периодов отдыха, не более', 'Rest periods, at most'],
  'hr.f.minLong': ['Один период не менее', 'One period at least'],
  'hr.f.minOther': ['Остальные периоды не менее', 'Other periods at least'],
  'hr.f.maxGap': ['Промежуток между периодами отдыха, не более', 'Interval between rest periods, at most'],
  'hr.f.min7norm': ['Обычный недельный минимум', 'Normal weekly minimum'],
  'hr.f.excDays7': ['3 периода — не более дней из 7', '3 periods — at most days in 7'],
  'hr.f.excWeeks': ['Недельное исключение — не более недель подряд', 'Weekly exception — at most consecutive weeks'],
  'hr.f.excuseDrills': ['Если нарушение вызвано только учением — записывать как исключение, а не нарушение',
    'If a breach is caused only by a drill — record it as an exception, not a non-conformity'],
  'hr.f.excuseEmerg': ['То же для аварийных работ по приказу капитана', 'The same for emergency work on the master\'s order'],
  'hr.f.shade': ['В печатном отчёте закрашивать', 'In the printed record shade'],
  'hr.f.shadeRest': ['отдых (модель ILO/IMO)', 'rest (ILO/IMO model)'],
  'hr.f.shadeWork': ['работу', 'work'],
  'hr.f.basis': ['Основание (флаг, компания, коллективный договор) — печатается в отчёте',
    'Basis (flag, company, collective agreement) — printed on the record'],
  'hr.f.set': ['Правила, названные в отчёте', 'Rules named on the record'],
  'hr.excNote': ['Исключения должны быть разрешены Администрацией флага. Условие «промежуток между двумя периодами ' +
    'исключения не менее двойной их продолжительности» программа не проверяет — следите сами.',
  'Exceptions must be allowed by the flag Administration. The condition “interval between two exception periods at ' +
    'least twice their duration” is not checked by the program — keep track yourself.'],
  'hr.refsH': ['Откуда правила', 'Where the rules come from'],
  'hr.ref.1': ['не менее 10 ч отдыха за любые 24 ч и 77 ч за любые 7 дней',
    'at least 10 h of rest in any 24 h and 77 h in any 7 days'],
  'hr.ref.2': ['отдых не более чем в два периода, один не менее 6 ч; промежуток между периодами не более 14 ч',
    'rest in no more than two periods, one at least 6 h; interval between periods not more than 14 h'],
  'hr.ref.3': ['относится к вахтенным помощникам, вахтенным рядовым и лицам с обязанностями по безопасности, охране и ' +
    'предотвращению загрязнения',
  'applies to officers in charge of a watch, watch ratings and those with designated safety, security and ' +
    'pollution-prevention duties'],
  'hr.ref.4': ['сборы, пожарные и шлюпочные учения проводятся так, чтобы как можно меньше нарушать отдых',
    'musters, fire-fighting and lifeboat drills are conducted so as to minimise the disturbance of rest periods'],
  'hr.ref.5': ['вызовы во время отдыха (напр. безвахтенное машинное отделение) — достаточный компенсирующий отдых',
    'call-outs during rest (e.g. unattended machinery space) — adequate compensatory rest'],
  'hr.ref.6': ['капитан может потребовать работы ради немедленной безопасности судна, людей или груза; отдых даётся после',
    'the master may require work for the immediate safety of ship, persons or cargo; rest is given afterwards'],
  'hr.ref.7': ['исключения (если разрешены флагом): 70 ч за 7 дней не более 2 недель подряд; отдых в 3 периода ' +
    '(один ≥ 6 ч, остальные ≥ 1 ч) не более двух дней из семи',
  'exceptions (if allowed by the flag): 70 h in 7 days for not more than 2 consecutive weeks; rest in 3 periods ' +
    '(one ≥ 6 h, others ≥ 1 h) on not more than two days in seven'],
  'hr.ref.8': ['ежедневные записи по стандартной форме; копия моряку, заверенная капитаном и моряком',
    'daily records in a standard format; a copy to the seafarer, endorsed by the master and the seafarer'],
  'hr.ref.9': ['флаг может разрешить исключения коллективным договором — укажите основание в настройках',
    'the flag may permit exceptions by collective agreement — state the basis in the settings'],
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
  'hr.at': ['в', 'at'],
  'hr.auto': ['записано при смене судового времени в Brinmar — проверьте, когда часы переводились на самом деле',
    'recorded when ship’s time was changed in Brinmar — check when the clocks were actually changed'],
  'hr.dateline': ['Пересечение линии перемены дат (повтор или пропуск даты) здесь не моделируется — отметьте в комментариях.',
    'Crossing the date line (a repeated or skipped date) is not modelled here — note it in the comments.'],
  'hr.clockSave': ['Сначала сохраните месяц: перевод часов касается всего экипажа.',
    'Save the month first: a clock change affects the whole crew.'],
  'hr.badTime': ['Не удалось прочитать время «{0}» — пишите, например, 02:00', 'Could not read the time “{0}” — write e.g. 02:00'],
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
  'hr.months': ['январь,февраль,март,апрель,май,июнь,июль,август,сентябрь,октябрь,ноябрь,декабрь',
    'january,february,march,april,may,june,july,august,september,october,november,december'],
  'hr.keysT': ['Клавиатура: стрелки — клетка, Shift+стрелка — отмечать по пути, Пробел — отметить/снять, Delete — отдых, ' +
    '1–9 — вид работы, 0 — ластик, PgUp/PgDn — неделя, Ctrl+Z / Ctrl+Y, Ctrl+S — сохранить.',
  'Keyboard: arrows — cell, Shift+arrow — mark along the way, Space — mark/clear, Delete — rest, 1–9 — task type, ' +
    '0 — eraser, PgUp/PgDn — week, Ctrl+Z / Ctrl+Y, Ctrl+S — save.'],
});
