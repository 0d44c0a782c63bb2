// The hours-of-rest screen's reckoning, shared by its tabs: work texts read and written as the
// server reads them, the clock layout and day counts, the draft and its undo cap, painting spans,
// suggestions, the rule presets, the import's column pairs, and the short texts and day strips.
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

function rsStripHTML(cells, lay) {
  const skip = lay ? lay.skip : new Set();
  let s = '';
  for (let i = 0; i < 48; i++) s += `<i class="${skip.has(i) ? 'sk' : cells ? 'k' + esc(cells[i]) : 'nr'}"></i>`;
  return `<span class="rs-strip" aria-hidden="true">${s}</span>`;
}

addI18n({
  'hr.fx.shift': ['сдвинуть работу {0}–{1} на {2}–{3}', 'shift work {0}–{1} to {2}–{3}'],
  'hr.fx.move': ['перенести {0} ч ({1}–{2}) на {3}–{4}', 'move {0} h ({1}–{2}) to {3}–{4}'],
  'hr.fx.trim': ['закончить работу {0}–{1} в {2} (−{3} ч)', 'end work {0}–{1} at {2} (−{3} h)'],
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
  'hr.tpl.w04': ['Вахта 00-04 / 12-16', 'Watch 00-04 / 12-16'],
  'hr.tpl.w48': ['Вахта 04-08 / 16-20', 'Watch 04-08 / 16-20'],
  'hr.tpl.w812': ['Вахта 08-12 / 20-24', 'Watch 08-12 / 20-24'],
  'hr.tpl.day': ['Дневная работа 08-12 / 13-17', 'Day work 08-12 / 13-17'],
  'hr.tpl.day6': ['Дневная работа 06-12 / 13-17', 'Day work 06-12 / 13-17'],
  'hr.tpl.galley': ['Камбуз 05:30-09:00 / 10:30-13:30 / 16:00-18:30', 'Galley 05:30-09:00 / 10:30-13:30 / 16:00-18:30'],
  'hr.tpl.mess': ['Буфетчик 06:00-09:30 / 11:00-13:30 / 16:30-19:00', 'Messman 06:00-09:30 / 11:00-13:30 / 16:30-19:00'],
  'hr.months': ['январь,февраль,март,апрель,май,июнь,июль,август,сентябрь,октябрь,ноябрь,декабрь',
    'january,february,march,april,may,june,july,august,september,october,november,december'],
});
