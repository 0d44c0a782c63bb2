// The navigation pages' scripts: the source tags and formats other pages share, the report
// form's source tags and "Update from sources", the settings' receiver and sharing cards, the
// "Passage & fuel" page (#/passage) and the daily fuel-log panel, shown as the "Daily
// consumption" tab of the fuel page (#/fuel/cons).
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
  const stored = !!(day.id && (st.older === day.id || st.d.days.some((x) => x.id === day.id)));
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

// The entries the panel lists, newest first; it asks for no more.
const FL_PAGE = 20;

function flListHTML(st) {
  const days = (st.d.days || []).slice(0, FL_PAGE);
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
// every ROB cell that holds a number; `bad` lists the cells that do not read as numbers and
// the negative consumptions.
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
    if (v !== null && v < 0) {
      f.classList.add('bad');
      bad.push(f);
      return;
    }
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
      const res = await api('/api/fuel/days?limit=' + FL_PAGE, {body: {lng: box.checked}});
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
      toast(t('rm.num'), {err: true});
      return;
    }
    let res;
    try {
      res = await api('/api/fuel/days?limit=' + FL_PAGE, {body: {day}});
    } catch (e) {
      toastErr(e);
      return;
    }
    st.dirty = false;
    toast(t('fl.saved'), {action: {label: t('fl.toNoon'), fn: () => { window.location.hash = '#/reports/noon'; }}});
    const isSame = (x) => x.date === day.date && x.time === day.time;
    let same = ((res && res.days) || []).find(isSame);
    // An entry older than the page is looked up in the whole log.
    if (!same) same = ((await api('/api/fuel/days').catch(() => null)) || {days: []}).days.find(isSame);
    const next = '#/fuel/cons' + (same ? '?id=' + encodeURIComponent(same.id) : '');
    if (curHash() === next) rerender(false);
    else window.location.hash = next;
  }));
  if ($('flDel')) {
    onClick('flDel', (ev) => once(ev.currentTarget, async () => {
      const when = fmtDateIn(st.day.date) + ' ' + (st.day.time || '');
      if (!(await confirmBox(t('fl.del'), t('fl.delQ', when), t('fl.del'), true))) return;
      try {
        await api('/api/fuel/days?limit=0', {body: {delete: st.day.id}});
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
    d = await api('/api/fuel/days?limit=' + FL_PAGE);
  } catch (e) {
    if (!stale()) engErrCard(root, 'cons', e);
    return;
  }
  if (stale()) return;
  d.days = d.days || [];
  const id = (r.q && r.q.get('id')) || '';
  let day = id && d.days.find((x) => x.id === id);
  let older = '';
  if (id && !day) {
    // An address to an entry older than the page: the whole log holds it.
    const all = await api('/api/fuel/days').catch(() => null);
    if (stale()) return;
    day = all && (all.days || []).find((x) => x.id === id);
    if (day) older = id;
  }
  day = day || d.new || {};
  const st = {d, day: JSON.parse(JSON.stringify(day)), older, dirty: false, timer: null, cons: true};
  VIEWS.fuel.st = st;
  flDraw(root, st);
}

addI18n({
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

// ---- source tags and formats ----

Object.assign(ICONS, {
  passage: 'M4 18l6-12 4 8 2-4 4 8zM3 20h18',
  sof: 'M6 3h9l4 4v14H6zM9 9h6M9 13h6M9 17h4',
  anchor: 'M12 5a2 2 0 100-4 2 2 0 000 4zM12 5v16M8 9h8M4 13a8 8 0 0016 0',
  gps: 'M12 21s-6-6-6-11a6 6 0 0112 0c0 5-6 11-6 11zM12 12a2 2 0 100-4 2 2 0 000 4z',
  flame: 'M12 21a6 6 0 006-6c0-4-3-6-4-10-2 2-2 4-2 6-1-1-2-2-2-4-2 2-4 5-4 8a6 6 0 006 6z',
});

// The label of a source tag: "peer:<name>" as "PC <name>", else its text, else the tag itself.
function srcLabel(tag) {
  const s = String(tag || '');
  if (s === 'peer' || s.startsWith('peer:')) return t('src.peer', s.slice(5) || '?');
  return has('src.' + s) ? t('src.' + s) : s;
}

function stagHTML(tag) {
  const s = String(tag || '');
  return `<span class="stag s-${esc(s.split(':')[0])}">${esc(srcLabel(s))}</span>`;
}

// The label of the origin of a position a peer relayed.
function origLabel(orig, note) {
  if (orig === 'mail' && note) return note;
  return has('src.orig.' + orig) ? t('src.orig.' + orig) : String(orig || '');
}

// A log record's tag as this page shows it.
function recTagJS(r) {
  const s = r.src || '';
  if (['manual', 'mail', 'usb', 'phone', 'ais', 'pms'].indexOf(s) >= 0) return s;
  if (s === 'peer') return 'peer:' + (r.via || '?');
  return 'gps';
}

function posSrcText(tag, orig, note) {
  const s = String(tag || '');
  if (s === 'peer' || s.startsWith('peer:')) return srcLabel(s) + (orig ? ' — ' + origLabel(orig, note) : '');
  if (s === 'mail' && note) return note;
  return srcLabel(s) + (s === 'manual' && note ? ' — ' + note : '');
}

// An age in seconds, short.
function ageShort(sec) {
  return fmtDur(Math.max(0, Number(sec) || 0) / 60);
}

// A time in UTC as day, month and hours:minutes.
function utcHM(v) {
  const ms = toMs(v);
  if (ms === null) return '—';
  const c = civil(ms, 0);
  return pad2(c.d) + ' ' + MONTHS[L][c.mo] + ' ' + pad2(c.h) + ':' + pad2(c.mi);
}

// Runs an action while its button is disabled; a second click meanwhile is ignored and an
// error becomes an error toast.
async function navBusy(btn, fn) {
  if (btn && btn.dataset.busy) return undefined;
  try {
    return await once(btn, fn);
  } catch (e) {
    toastErr(e);
    return undefined;
  }
}

// A typed latitude or longitude in degrees; null when it does not read or is out of range.
// The sign is taken from a leading "-" (so "-00 30.0" is -0.5) or from S and W.
function parseCoordIn(text, isLat) {
  let s = String(text === undefined || text === null ? '' : text).toUpperCase()
    .replace(/[°º′″'",]/g, ' ').replace(/\s+/g, ' ').trim();
  if (!s) return null;
  let neg = false;
  const m = /[NSEW]/.exec(s);
  if (m) {
    if ((isLat && /[EW]/.test(s)) || (!isLat && /[NS]/.test(s))) return null;
    if (/[NSEW].*[NSEW]/.test(s)) return null;
    neg = m[0] === 'S' || m[0] === 'W';
    s = s.replace(/[NSEW]/g, ' ').replace(/\s+/g, ' ').trim();
  }
  if (s.startsWith('-')) {
    neg = true;
    s = s.slice(1).trim();
  }
  const parts = s.split(' ');
  if (!parts.length || parts.length > 3 || parts.some((p) => !/^(\d+\.?\d*|\.\d+)$/.test(p))) return null;
  const [d, mi = 0, se = 0] = parts.map(Number);
  if (mi >= 60 || se >= 60) return null;
  const v = d + mi / 60 + se / 3600;
  if (v > (isLat ? 90 : 180)) return null;
  return neg ? -v : v;
}

// The Beaufort force of a wind in knots.
function bftOf(kn) {
  const k = Math.round(Number(kn) || 0);
  const top = [1, 4, 7, 11, 17, 22, 28, 34, 41, 48, 56, 64];
  let f = 0;
  while (f < top.length && k >= top[f]) f++;
  return f;
}

// A cross-track distance: its size with one decimal and, from 0.1 NM, its side.
function xtdText(xtd) {
  const v = Number(xtd) || 0;
  const a = Math.abs(v);
  return nf(a, 1, true) + ' NM' + (a >= 0.1 ? ' ' + t(v < 0 ? 'side.port' : 'side.stbd') : '');
}

// The text of a settings or peer error: codes split at "; " and each translated.
function peerErrText(err) {
  return String(err || '').split('; ').filter(Boolean).map((c) => (has('pe.' + c) ? t('pe.' + c) : c)).join('; ');
}

// The typed peer addresses as a list.
function peersIn(text) {
  return String(text || '').split(/[\s,;]+/).filter(Boolean);
}

// The typed staleness limit in hours: a comma reads as a point; 3 when empty or unreadable.
function staleIn(text) {
  const v = Number(String(text || '').trim().replace(',', '.'));
  return String(text || '').trim() !== '' && Number.isFinite(v) ? v : 3;
}

// The time text of the manual form: date, "T", the time with a leading zero, ":00Z"; now
// without a date.
function manualWhen(date, time) {
  if (!date) return new Date(nowMs()).toISOString();
  let tm = String(time || '').trim() || '00:00';
  if (tm.length === 4) tm = '0' + tm;
  return date + 'T' + tm + ':00Z';
}

if (NAV.indexOf('portcall') >= 0 && NAV.indexOf('passage') < 0) navAdd(['sof', 'passage'], {after: 'portcall'});

// ---- report form tags ----

const NAV_POS_KEYS = ['latD', 'latM', 'latH', 'lonD', 'lonM', 'lonH'];

function navFieldBox(form, key) {
  const inp = form.querySelector('#rf-' + CSS.escape(key));
  return inp ? inp.closest('.rf-f') : null;
}

function navSetTag(box, src) {
  box.dataset.src = src;
  box.classList.add('has-src');
  if (box.closest('.rf-rob')) return;
  const lab = box.querySelector('.fld-l');
  if (!lab) return;
  const old = lab.querySelector('.stag');
  if (old) old.remove();
  lab.insertAdjacentHTML('beforeend', ' ' + stagHTML(src));
}

// Tags the fields of `srcs` (field key → source); with `untouched` fields marked "edited" are
// passed over. The count of tagged fields.
function navApplyTags(form, srcs, untouched) {
  let n = 0;
  for (const [k, src] of Object.entries(srcs || {})) {
    const box = navFieldBox(form, k);
    if (!box || (untouched && box.dataset.src === 'edited')) continue;
    navSetTag(box, src);
    n++;
  }
  return n;
}

function navSideArg(a) {
  if (a === 'port' || a === 'stbd') return t('side.' + a);
  return /^\d{4}-\d{2}-\d{2}$/.test(a) ? fmtDateIn(a) : a;
}

// The text of one auto-fill note.
function navNoteLine(n) {
  const a = (n.args || []).map((x) => String(x));
  const tag = (x) => String(x || '').replace(/^src:/, '');
  if (n.code === 'pos.rec') return t('pos.rec', a[0] || '', posSrcText(tag(a[1]), a[2], a[3]));
  if (n.code === 'pos.notat') return t('pos.notat', a[0] || '', posSrcText(tag(a[1]), a[4], a[5]));
  if (String(n.code).startsWith('pos.')) {
    const when = (a[3] ? fmtDateIn(a[3]) + ' ' : '') + (a[0] || '');
    return t('pos.stale', when, posSrcText(tag(a[1]), a[4], a[5]), nf(Number(a[2]) || 0, 1, true));
  }
  if (typeof navNoteText === 'function') {
    const s = navNoteText(n);
    if (s) return s;
  }
  return has('an.' + n.code) ? t('an.' + n.code, ...a.map(navSideArg)) : String(n.code || '');
}

function navNoteIcon(code) {
  const c = String(code || '');
  return c.startsWith('eng.') ? 'flame' : c.startsWith('nav.') ? 'passage' : c.startsWith('tz.') ? 'deadlines' : 'gps';
}

function navPosFill(form, pos) {
  for (const k of NAV_POS_KEYS) {
    if (pos[k] === undefined) continue;
    navSetVal(form, k, pos[k]);
  }
}

// Sets a form field, a hemisphere switch included.
function navSetVal(form, k, v) {
  const f = form.querySelector('#rf-' + CSS.escape(k));
  if (!f) return;
  setFval(f, v);
  form.querySelectorAll(`[data-seg="${CSS.escape(k)}"]`).forEach((b) => {
    b.classList.toggle('on', b.dataset.v === String(v));
    b.setAttribute('aria-pressed', String(b.dataset.v === String(v)));
  });
}

function navNoteDraw(form, update) {
  const prev = $('rfNote');
  if (!prev) return;
  let box = $('navNote');
  if (!box) {
    box = el('div', {id: 'navNote', class: 'nav-note'});
    prev.after(box);
  }
  const auto = REP.auto || {};
  const srcs = auto.src || {};
  const kinds = Array.from(new Set(Object.values(srcs)));
  const kids = [];
  if (kinds.length) {
    const line = el('div', {class: 'row nav-src'}, el('span', {class: 'muted', text: t('nr.from')}));
    for (const k of kinds) line.insertAdjacentHTML('beforeend', stagHTML(k));
    line.appendChild(el('button', {type: 'button', class: 'btn sm', id: 'navUpd', text: t('nr.upd'),
      onclick: (ev) => navBusy(ev.currentTarget, () => navUpdate(form, update))}));
    kids.push(line);
  }
  for (const n of auto.notes || []) {
    kids.push(el('div', {class: 'nav-n' + (n.level === 'warn' ? ' warn' : '')}, icon(navNoteIcon(n.code)),
      el('span', {text: navNoteLine(n)})));
  }
  const p = auto.prev;
  if (p && p.pos && $('rf-latD') && !srcs.latD) {
    const kind = has('rk.' + p.type) ? t('rk.' + p.type) : p.type;
    const row = el('div', {class: 'row nav-prev'}, el('span', {text: t('nr.prev', kind, fmtDateTime(p.when, shipTz()), p.txt || '')}));
    row.appendChild(el('button', {type: 'button', class: 'btn sm', text: t('nr.usePrev'), onclick: () => {
      navPosFill(form, p.pos);
      navApplyTags(form, Object.fromEntries(NAV_POS_KEYS.map((k) => [k, 'report'])), false);
      row.remove();
      update();
    }}));
    kids.push(row);
  }
  put(box, ...kids);
  box.hidden = !kids.length;
}

// "Update from sources": the reply's values go into the fields not edited by hand.
async function navUpdate(form, update) {
  const f = rfCollect(form);
  const q = new URLSearchParams();
  q.set('type', REP.type);
  for (const k of ['date', 'time', 'tz', 'port', 'from', 'to', 'plSpd', 'nextPort']) if (f[k]) q.set(k, f[k]);
  const res = await api('/api/report/auto?' + q.toString());
  const auto = (res && res.auto) || {};
  const vals = (res && res.fields) || {};
  for (const k of Object.keys(auto.src || {})) {
    const box = navFieldBox(form, k);
    if (!box || box.dataset.src === 'edited' || vals[k] === undefined) continue;
    navSetVal(form, k, vals[k]);
  }
  const n = navApplyTags(form, auto.src, true);
  REP.auto = auto;
  navNoteDraw(form, update);
  update();
  toast(t('nr.updated', n));
}

function navReportHook(form, update, marks) {
  if (!form || form.id !== 'rfForm' || !REP.auto) return;
  navApplyTags(form, marks || REP.auto.src, false);
  const edited = (box) => {
    if (!box || !box.classList.contains('has-src') || box.dataset.src === 'edited') return;
    navSetTag(box, 'edited');
  };
  form.addEventListener('input', (ev) => edited(ev.target.closest && ev.target.closest('.rf-f')));
  form.addEventListener('click', (ev) => {
    const b = ev.target.closest && ev.target.closest('[data-seg]');
    if (b) edited(b.closest('.rf-f'));
  });
  navNoteDraw(form, update);
  if (typeof repFillHook === 'function') repFillHook(form, () => navUpdate(form, update));
}

// A new language redraws the report form: its marks, edited ones included, come back.
(() => {
  const v = VIEWS.reports;
  if (!v || !v.relang || v.navWrapped) return;
  v.navWrapped = true;
  const relang = v.relang;
  v.relang = function (r) {
    const marks = {};
    if (REP.form) {
      REP.form.querySelectorAll('.rf-f[data-src]').forEach((box) => {
        const inp = box.querySelector('[id^="rf-"]');
        if (inp) marks[inp.id.slice(3)] = box.dataset.src;
      });
    }
    relang.call(this, r);
    if (REP.form && REP.auto && r.sub !== 'history') navReportHook(REP.form, () => rfUpdate(false), marks);
  };
})();

// ---- settings cards ----

var NAVSET = {gps: null, peer: null, fresh: false};

function navCardHTML(id, title) {
  return `<section class="card" id="${id}" data-tab="pos"><h3>${esc(title)}</h3>` +
    `<div class="nav-body"><div class="spinner sm" role="progressbar" aria-label="${esc(t('c.loading'))}"></div></div></section>`;
}

// The receiver card; the navigation-weather script replaces this function with its own.
function drawGpsSet(body, st) {
  const c = (st && st.config) || {};
  const sim = BQX.demo || c.sim;
  body.innerHTML = `<p class="muted">${esc(t('gs.d'))}</p>` +
    `<label class="rf-chk"><input type="checkbox" id="gsOn"${c.enabled ? ' checked' : ''}> ${esc(t('gs.on'))}</label>` +
    `<div class="row" role="group"><label class="rf-chk"><input type="radio" name="gsMode" value="udp"${c.mode !== 'tcp' ? ' checked' : ''}> ` +
    `${esc(t('gs.udp'))}</label><label class="rf-chk"><input type="radio" name="gsMode" value="tcp"${c.mode === 'tcp' ? ' checked' : ''}> ` +
    `${esc(t('gs.tcp'))}</label></div><div class="grid">` +
    fieldHTML({id: 'gsPort', kind: 'number', label: t('gs.port'), value: String(c.udpPort || 10110)}) +
    fieldHTML({id: 'gsBind', label: t('gs.bind'), value: c.bind || ''}) +
    fieldHTML({id: 'gsTcp', label: t('gs.tcpAddr'), value: c.tcpAddr || '', ph: '192.168.1.10:10110'}) +
    fieldHTML({id: 'gsLog', kind: 'number', label: t('gs.logMin'), value: String(c.logMin || 10)}) + '</div>' +
    (sim ? `<label class="rf-chk"><input type="checkbox" id="gsSim"${c.sim ? ' checked' : ''}> ${esc(t('gs.sim'))}</label>` : '') +
    `<div class="row"><button type="button" class="btn primary" id="gsSave">${esc(t('gs.save'))}</button>` +
    `<span class="nav-state" id="gsState"></span></div>`;
  bindInputs(body);
  const state = body.querySelector('#gsState');
  const showState = (s) => {
    const on = s && s.config && s.config.enabled;
    state.className = 'nav-state ' + (!on ? 'muted' : s.err ? 'bad' : 'ok');
    state.textContent = !on ? t('gp.off') : s.err ? nvGpsErr(s.err, s.config) : s.listenOn || '';
  };
  showState(st);
  body.querySelector('#gsSave').addEventListener('click', (ev) => navBusy(ev.currentTarget, async () => {
    const mode = (body.querySelector('[name="gsMode"]:checked') || {}).value || 'udp';
    const cfg = Object.assign({}, c, {enabled: body.querySelector('#gsOn').checked, mode,
      udpPort: parseInt(fval(body.querySelector('#gsPort')), 10) || 10110, bind: fval(body.querySelector('#gsBind')),
      tcpAddr: fval(body.querySelector('#gsTcp')), logMin: parseInt(fval(body.querySelector('#gsLog')), 10) || 10});
    if (body.querySelector('#gsSim')) cfg.sim = body.querySelector('#gsSim').checked;
    const res = await api('/api/nav/gps/config', {body: cfg});
    NAVSET.gps = res;
    showState(res);
    toast(t('gs.saved'));
  }));
}

// The sharing settings as the card holds them.
function peerCfgOf(body, st, key) {
  const c = (st && st.config) || {};
  const f = (id) => body.querySelector('#' + id);
  const typed = fval(f('peKeyIn'));
  return {share: f('peShare').checked, take: f('peTake').checked, noMail: !f('peMail').checked,
    name: fval(f('peName')), key: key || typed || (f('peKey').textContent || '').trim() || c.key || '',
    port: parseInt(fval(f('pePort')), 10) || 48680, bind: fval(f('peBind')), peers: peersIn(f('pePeers').value),
    staleH: staleIn(fval(f('peStale')))};
}

function peerStateShow(node, st, first) {
  const c = (st && st.config) || {};
  if (!c.share && !c.take) {
    node.className = 'nav-state muted';
    node.textContent = first ? '' : t('pe.off');
  } else if (st.err) {
    node.className = 'nav-state bad';
    node.textContent = peerErrText(st.err);
  } else {
    node.className = 'nav-state ok';
    node.textContent = (st.listen || []).join(' · ');
  }
}

function drawPeerSet(body, st) {
  const c = st.config || {};
  const port = c.port || 48680;
  const stale = c.staleH === undefined ? 3 : c.staleH;
  const adv = !!(c.bind || (c.peers || []).length || port !== 48680 || Number(stale) !== 3);
  const lan = st.lanIps || [];
  body.innerHTML = `<p class="muted">${esc(t('ps2.d', port))}</p>` +
    `<p class="muted" id="peClear">${esc(t('ps2.clear'))}</p>` +
    `<label class="rf-chk"><input type="checkbox" id="peShare"${c.share ? ' checked' : ''}> ${esc(t('ps2.share'))}</label>` +
    `<label class="rf-chk"><input type="checkbox" id="peTake"${c.take ? ' checked' : ''}> ${esc(t('ps2.take'))}</label>` +
    `<label class="rf-chk"><input type="checkbox" id="peMail"${c.noMail ? '' : ' checked'}> ${esc(t('ps2.mail'))}</label>` +
    (st.shipOk === false ? `<div class="box warn">${esc(t('pp.noShip'))}</div>` : '') +
    fieldHTML({id: 'peName', label: t('ps2.name'), value: c.name || ''}) +
    `<div class="fld"><span class="fld-l">${esc(t('ps2.key'))}</span><span class="row"><b class="nav-key" id="peKey">${esc(c.key || '')}</b>` +
    `<button type="button" class="btn sm" id="peNew">${esc(t('ps2.new'))}</button></span></div>` +
    fieldHTML({id: 'peKeyIn', label: t('ps2.keyIn'), value: '', ph: 'XXXX-XXXX-XXXX'}) +
    advHTML('peAdv', fieldHTML({id: 'peStale', label: t('ps2.stale'), value: String(stale).replace('.', L === 'ru' ? ',' : '.')}) +
      fieldHTML({id: 'pePort', kind: 'number', label: t('ps2.port'), value: String(port)}) +
      fieldHTML({id: 'peBind', label: t('ps2.bind'), value: c.bind || '', ph: lan[0] || '192.168.1.20',
        hint: lan.length ? t('ps2.lan', lan.join(', ')) : ''}) +
      fieldHTML({id: 'pePeers', kind: 'textarea', rows: 2, label: t('ps2.peers'), value: (c.peers || []).join('\n'), ph: '192.168.1.21'}),
    adv) +
    `<div class="row"><button type="button" class="btn" id="peTest">${esc(t('pp.test'))}</button>` +
    `<button type="button" class="btn primary" id="peSave">${esc(t('c.save'))}</button><span id="peState"></span></div>`;
  bindInputs(body);
  const state = body.querySelector('#peState');
  peerStateShow(state, st, true);
  const save = async (key) => {
    const res = await api('/api/nav/peer/config', {body: peerCfgOf(body, NAVSET.peer || st, key)});
    NAVSET.peer = res;
    body.querySelector('#peKey').textContent = (res && res.config && res.config.key) || '';
    body.querySelector('#peKeyIn').value = '';
    peerStateShow(state, res, false);
    return res;
  };
  body.querySelector('#peSave').addEventListener('click', (ev) => navBusy(ev.currentTarget, async () => {
    await save('');
    toast(t('ps2.saved'));
  }));
  body.querySelector('#peNew').addEventListener('click', (ev) => navBusy(ev.currentTarget, async () => {
    if (!(await confirmBox(t('ps2.new'), t('ps2.newQ'), t('ps2.new')))) return;
    await save('new');
    toast(t('ps2.saved'));
  }));
  body.querySelector('#peTest').addEventListener('click', (ev) => navBusy(ev.currentTarget, async () => {
    await save('');
    peerTestToast(await api('/api/nav/peer/test', {body: {}}));
  }));
}

// The toast of a connection test.
function peerTestToast(r) {
  const res = (r && r.results) || [];
  const ok = res.filter((x) => x.ok);
  if (ok.length) {
    toast(t('pp.conn', ok.length, ok.reduce((s, x) => s + (x.recs || 0), 0), ok.reduce((s, x) => s + (x.added || 0), 0)));
    return;
  }
  const touch = ((r && r.peers) || []).filter((p) => p.keyOk);
  if (!res.length && touch.length) {
    toast(t('pp.touch', touch.length));
    return;
  }
  toast((res[0] && res[0].err ? peerErrText(res[0].err) + ' — ' : '') + t('pp.none'), {err: true});
}

// The two cards before the AI card of the settings, each loaded once per visit.
function navSettingsCards(root) {
  const ai = root.querySelector('#set-ai');
  if (!ai || root.querySelector('#set-gps')) return;
  ai.insertAdjacentHTML('beforebegin', navCardHTML('set-gps', t('gs.t')) + navCardHTML('set-peer', t('ps2.t')));
  const gpsBody = root.querySelector('#set-gps .nav-body'), peerBody = root.querySelector('#set-peer .nav-body');
  const one = async (k, path, draw, body) => {
    try {
      if (!NAVSET[k]) NAVSET[k] = await api(path);
      if (body.isConnected) draw(body, NAVSET[k]);
    } catch (e) {
      /* the spinner stays */
    }
  };
  Promise.all([one('gps', '/api/nav/gps', (b, s) => drawGpsSet(b, s), gpsBody),
    one('peer', '/api/nav/peer', (b, s) => drawPeerSet(b, s), peerBody)]).then(() => {
    if (root.isConnected && typeof summaryDraw === 'function') summaryDraw(root);
    if (typeof tabsApply === 'function') tabsApply(ROUTE);
  });
  if (typeof tabsApply === 'function') tabsApply(ROUTE);
}

function navSettingsHook() {
  const v = VIEWS.settings;
  if (!v || v.navWrapped || typeof setDraw !== 'function') return;
  v.navWrapped = true;
  const draw = setDraw;
  // A redraw of the form keeps the cards as they are, typed values included; a new language
  // draws them again.
  setDraw = function (root) {
    const kept = NAVSET.fresh ? [] : ['set-gps', 'set-peer'].map((id) => root.querySelector('#' + id)).filter(Boolean);
    NAVSET.fresh = false;
    draw(root);
    const ai = root.querySelector('#set-ai');
    if (kept.length === 2 && ai) {
      for (const n of kept) ai.before(n);
      if (typeof tabsApply === 'function') tabsApply(ROUTE);
      return;
    }
    navSettingsCards(root);
  };
  const relang = v.relang;
  v.relang = function (...a) {
    NAVSET.fresh = true;
    return relang.apply(this, a);
  };
  const render = v.render;
  v.render = async function (root, r, stale) {
    NAVSET.gps = null;
    NAVSET.peer = null;
    await render.call(this, root, r, stale);
    if (stale()) return;
    for (const [k, id, ms] of [['gps', 'set-gps', 80], ['peer', 'set-peer', 300]]) {
      if (!r.q.has(k)) continue;
      setTimeout(() => {
        const n = $(id);
        if (!n) return;
        if (typeof tabReveal === 'function') tabReveal(n, true);
        n.scrollIntoView({block: 'start'});
      }, ms);
    }
  };
}
navSettingsHook();

// ---- the passage page ----

var NV = {ov: null, src: null, peer: null, log: null, timer: null, tick: 0};

function nvRow(label, value) {
  return `<tr><th>${esc(label)}</th><td>${value}</td></tr>`;
}

// The support mail address the program was built with ('' when none, null before the first ask).
function nvSupportAddr() {
  return typeof SUP === 'object' && SUP ? SUP.addr : null;
}

function nvSupportHTML() {
  const addr = nvSupportAddr();
  const act = addr === '' ? `<p class="muted">${esc(t('e.sup_unset'))}</p>`
    : `<button type="button" class="btn sm" data-act="support">${esc(addr ? t('gp.supBtn', addr) : t('gp.supBtn0'))}</button>`;
  return `<div class="box info nv-sup"><b>${esc(t('gp.supT'))}</b><p>${esc(t('gp.supD'))}</p>${act}</div>`;
}

function nvSupportMail() {
  const p = P();
  const ship = [p.vessel ? (p.prefix ? p.prefix + ' ' : '') + p.vessel : '', p.imo ? 'IMO ' + p.imo : '',
    p.mmsi ? 'MMSI ' + p.mmsi : ''].filter(Boolean).join(', ') || 'Brinmar';
  const body = t('gp.supQ', ship, BQX.version || '');
  return api('/api/support/list?light=1').then((v) => {
    if (typeof supCounts === 'function') supCounts(v);
    if (!v.addr) return toast(t('e.sup_unset'), {err: true});
    return api('/api/draft', {body: {to: [v.addr], subject: t('gp.supSubj', ship), body, kind: 'new'}})
      .then((r) => draftToast(r, 1));
  });
}

// A receiver's error as the user reads it: a known code explained with the port, else the
// system's own text.
function nvGpsErr(err, c) {
  return has('gp.e.' + err) ? t('gp.e.' + err, (c && c.udpPort) || 10110, (c && c.bind) || '0.0.0.0') : err;
}

function nvGpsBody(g) {
  const c = g.config || {};
  if (!c.enabled) return `<div class="box info">${esc(t('gp.offD'))}</div>` + nvSupportHTML();
  let state;
  if (g.err && !g.connected) state = `<span class="bad">${esc(t('gp.err'))}</span>`;
  else if (g.connected && g.fresh) state = `<span class="ok">${esc(t('gp.conn'))}</span>`;
  else if (g.connected) state = `<span class="warn">${esc(t('gp.stale'))}</span>`;
  else state = `<span class="warn">${esc(t('gp.wait'))}</span>`;
  let h = `<p class="nv-state">${state} <span class="muted">${esc(g.listenOn || '')}</span></p>`;
  if (g.err) h += `<div class="box bad">${esc(nvGpsErr(g.err, c))}</div>`;
  const f = g.fix && g.fix.havePos ? g.fix : null;
  const rows = [];
  if (f) {
    rows.push(nvRow(t('gp.pos'), esc(fmtPos(f.lat, f.lon))));
    // The receiver's own time of the fix, else the time it came in.
    const at = f.posTime && !String(f.posTime).startsWith('0001-') ? f.posTime : f.posAt;
    rows.push(nvRow(t('gp.recv'), esc(t('gp.at', fmtTime(at, 0)) + ' · ' + t('gp.ago', ageShort(g.ageSec)))));
    if (f.sog !== undefined) rows.push(nvRow(t('gp.sogcog'), esc(nf(f.sog, 1, true) + ' kn' + (f.cog !== undefined ? ' / ' + nf(f.cog, 0, true) + '°' : ''))));
    if (f.heading !== undefined) rows.push(nvRow(t('gp.hdg'), esc(nf(f.heading, 0, true) + '°')));
    if (f.windKn !== undefined) {
      rows.push(nvRow(t('gp.wind'), esc((f.windDir !== undefined ? nf(f.windDir, 0, true) + '° ' : '') +
        nf(f.windKn, 1, true) + ' kn · BF ' + bftOf(f.windKn))));
    }
    if (f.depth !== undefined) rows.push(nvRow(t('gp.depth'), esc(nf(f.depth, 1, true) + ' m')));
  }
  const types = Object.keys(g.counts || {}).sort();
  rows.push(nvRow(t('gp.source'), esc(t('gp.lines', g.lines || 0, g.bad || 0) + (types.length ? ' · ' + types.join(', ') : ''))));
  h += `<table class="nv-kv">${rows.join('')}</table>`;
  if (Math.abs(Number(g.clockSec) || 0) > 30) h += `<p class="warn">${esc(t('gp.clock', nf(g.clockSec, 0, true)))}</p>`;
  if (g.future) h += `<p class="warn">${esc(t('gp.future', fmtDateTime(g.future, 0) + ' UTC'))}</p>`;
  if (!f || !g.connected) h += nvSupportHTML();
  const jumps = g.jumps || [];
  if (jumps.length) h += `<p class="warn">${esc(t('gp.jumps', jumps.length, nf(jumps[jumps.length - 1].dist, 1, true)))}</p>`;
  h += `<div class="row"><button type="button" class="btn sm" data-act="gpsTest">${esc(t('gp.test'))}</button>` +
    `<button type="button" class="btn sm" data-act="logNow">${esc(t('gp.logNow'))}</button></div>`;
  return h;
}

function nvPlanBody(rv) {
  const r = rv && rv.route;
  if (!r) return `<p class="muted">${esc(t('pl2.none'))}</p>`;
  const p = rv.progress;
  const tz = shipTz();
  const rows = [nvRow(t('pl2.len'), esc(nf(r.total || 0, 1, true) + ' NM · ' + t('pl2.wps', (r.wps || []).length))),
    nvRow(t('pl2.speed'), esc(nf(r.speed || 12, 1, true) + ' kn'))];
  if (p) {
    rows.push(nvRow(t('pl2.dtg'), esc(nf(p.dtg, 1, true) + ' NM') + ` <span class="muted">${esc(t('pl2.from', fmtDateTime(rv.at, tz)))}</span>`));
    rows.push(nvRow(t('pl2.xtd'), esc(xtdText(p.xtd))));
    rows.push(nvRow(t('pl2.next'), esc(p.nextWp || '—')));
    if (rv.etaPlan) rows.push(nvRow(t('pl2.etaPlan'), esc(fmtDateTime(rv.etaPlan, tz) + ' · ' + fmtDateTime(rv.etaPlan, 0) + ' UTC')));
    if (rv.etaSog) rows.push(nvRow(t('pl2.etaSog', nf(rv.sog, 1, true)), esc(fmtDateTime(rv.etaSog, tz) + ' · ' + fmtDateTime(rv.etaSog, 0) + ' UTC')));
    if (rv.etaAvg) rows.push(nvRow(t('pl2.etaAvg'), esc(fmtDateTime(rv.etaAvg, tz) + ' · ' + fmtDateTime(rv.etaAvg, 0) + ' UTC')));
    if (rv.sinceDist !== undefined) {
      rows.push(nvRow(t('pl2.since'), esc(t('pl2.sinceV', nf(rv.sinceDist, 1, true), nf(rv.sinceHrs, 1, true), nf(rv.sinceAvg, 2, true)))));
    }
  }
  if (r.file) rows.push(nvRow(t('pl2.file'), esc(r.file)));
  return `<p><b>${esc(r.name || '')}</b> ${r.format ? `<span class="badge">${esc(String(r.format).toUpperCase())}</span>` : ''}</p>` +
    `<table class="nv-kv">${rows.join('')}</table>` +
    `<div class="row"><button type="button" class="btn sm danger" data-act="planDel">${esc(t('pl2.del'))}</button></div>`;
}

// The sources table: one group of rows per source.
function drawPosSources(v) {
  const list = (v && v.sources) || [];
  if (!list.length) return `<p class="muted">${esc(t('pq.none'))}</p>`;
  const rows = list.map((s) => {
    const tag = s.kind === 'gps' ? 'gps' : s.tag;
    const kindText = ['gps', 'usb', 'report', 'dr'].indexOf(s.kind) >= 0 && has('pq.k.' + s.kind) ? t('pq.k.' + s.kind) : '';
    const badge = s.chosen ? `<span class="tag ok">${esc(t('pq.chosen'))}</span>`
      : s.stale ? `<span class="tag warn">${esc(t('pq.stale'))}</span>`
        : s.kind === 'report' ? `<span class="tag">${esc(t('pq.fallback'))}</span>` : `<span class="muted small">${esc(t('pq.usable'))}</span>`;
    let pos = esc(fmtPos(s.lat, s.lon));
    if (s.sog >= 0) pos += ' · ' + esc(nf(s.sog, 1, true) + ' kn' + (s.cog >= 0 ? ' ' + nf(s.cog, 0, true) + '°' : ''));
    let second = '';
    if (String(s.tag || '').startsWith('peer') && s.orig) second = origLabel(s.orig, s.note);
    else if ((s.kind === 'mail' || s.kind === 'report') && s.note) second = String(s.note).replace(/^e-mail: /, '');
    else if ((s.kind === 'manual' || s.kind === 'phone') && s.note) second = s.note;
    else if (s.kind === 'dr' && s.dr && has('pq.drFrom')) {
      const d = s.dr;
      second = t('pq.drFrom', srcLabel(d.fixTag), fmtTime(d.fixT, 0), nf(d.ageH, 1, true), nf(d.speed, 1, true),
        has('dr.spd.' + d.speedSrc) ? t('dr.spd.' + d.speedSrc) : d.speedSrc || '');
    }
    return `<tbody class="nv-grp${s.chosen ? ' chosen' : s.stale ? ' stale' : ''}"><tr><td>${stagHTML(tag)} ` +
      `${kindText ? esc(kindText) + ' ' : ''}${badge}</td><td>${pos}</td>` +
      `<td>${esc(fmtTime(s.t, 0))} <span class="muted">${esc(t('gp.ago', ageShort(s.ageSec)))}</span></td></tr>` +
      (second ? `<tr><td colspan="3" class="muted small">${esc(second)}</td></tr>` : '') + '</tbody>';
  });
  return `<table class="tbl nv-src"><thead><tr><th>${esc(t('pq.c.src'))}</th><th>${esc(t('pq.c.pos'))}</th>` +
    `<th>${esc(t('pq.c.t'))}</th></tr></thead>${rows.join('')}</table>`;
}

function nvMailHTML(v) {
  const mail = (v && v.mail) || [];
  if (!mail.length) return '';
  const st = {added: ['pq.st.added', 'ok'], dup: ['pq.st.dup', ''], jump: ['pq.st.jump', 'warn'],
    future: ['pq.st.future', 'warn'], range: ['pq.st.range', 'warn']};
  const open = mail.some((m) => m.status === 'added');
  return `<details class="nv-mail"${open ? ' open' : ''}><summary>${esc(t('pq.found'))} · ${mail.length}</summary><ul>` +
    mail.slice(0, 8).map((m) => {
      const s = st[m.status] || st.dup;
      return `<li>${esc(fmtPos(m.lat, m.lon))} · ${esc(utcHM(m.t))} UTC · ${esc(has('pq.ts.' + m.tsrc) ? t('pq.ts.' + m.tsrc) : m.tsrc || '')} ` +
        `<span class="tag ${s[1]}">${esc(t(s[0]))}</span><div class="muted small">${esc(t(m.own ? 'pq.own' : 'pq.incoming'))} · ` +
        `${esc(m.subject || '')}</div></li>`;
    }).join('') + '</ul></details>';
}

function nvSrcBody(v) {
  const jumps = ((v && v.jumps) || []).filter((j) => j.src);
  const last = jumps[jumps.length - 1];
  return drawPosSources(v) +
    `<p class="muted small nv-rule">${esc(t('pq.rule', nf(v && v.staleH !== undefined ? v.staleH : 3, 0, true)))}</p>` +
    (last ? `<p class="warn">${esc(t('pq.jumps', jumps.length))} · ${esc(posSrcText(last.src))} ${esc(nf(last.dist, 1, true))} NM</p>` : '') +
    nvMailHTML(v);
}

function nvManualHTML() {
  const c = civil(nowMs(), 0);
  const date = c.y + '-' + pad2(c.mo + 1) + '-' + pad2(c.d);
  return `<div class="nv-manual"><h4>${esc(t('pm.t'))}</h4><p class="muted small">${esc(t('pm.d'))}</p><div class="grid">` +
    fieldHTML({id: 'pmLat', label: t('pm.lat'), ph: '03 24.5 N'}) + fieldHTML({id: 'pmLon', label: t('pm.lon'), ph: '089 20.1 E'}) +
    fieldHTML({id: 'pmDate', kind: 'date', label: t('pm.date'), value: date}) +
    fieldHTML({id: 'pmTime', kind: 'time', label: t('pm.time'), value: pad2(c.h) + ':' + pad2(c.mi)}) +
    fieldHTML({id: 'pmNote', label: t('pm.note'), ph: t('pm.notePh')}) + '</div>' +
    `<button type="button" class="btn primary" data-act="manual">${esc(t('pm.set'))}</button></div>`;
}

function nvPeerBody(st) {
  const c = st.config || {};
  let h = '';
  if (st.shipOk === false) h += `<div class="box warn">${esc(t('pp.noShip'))}</div>`;
  if (!c.share && !c.take) h += `<p class="muted">${esc(t('pp.off'))}</p>`;
  const onoff = (b) => `<span class="${b ? 'ok' : 'muted'}">${esc(t(b ? 'pp.on' : 'pp.offW'))}</span>`;
  h += `<table class="nv-kv">${nvRow(t('pp.this'), esc(t('src.peer', c.name || '?')) + ' · ' + esc(t('pp.sharing')) + ' ' +
    onoff(c.share) + ' · ' + esc(t('pp.taking')) + ' ' + onoff(c.take))}` +
    nvRow(t('pp.key'), `<b class="nav-key">${esc(c.key || '')}</b><div class="muted small">${esc(t('pp.keyD'))}</div>`) +
    nvRow(t('pp.listen'), esc((st.listen || []).join(' · '))) + '</table>';
  if (st.err) h += `<div class="box bad">${esc(peerErrText(st.err))}</div>`;
  const peers = st.peers || [];
  h += `<h4>${esc(t('pp.found'))}</h4>`;
  if (!peers.length) h += `<p class="muted">${esc(t('pp.nobody'))}</p>`;
  else {
    const zero = (v) => !v || String(v).startsWith('0001-');
    h += `<table class="tbl nv-peers"><thead><tr><th>${esc(t('pp.c.pc'))}</th><th>${esc(t('pp.c.seen'))}</th>` +
      `<th>${esc(t('pp.c.share'))}</th><th>${esc(t('pp.c.last'))}</th></tr></thead><tbody>` + peers.map((p) => {
      const seen = !zero(p.seen) ? p.seen : !zero(p.fetchOk) ? p.fetchOk : null;
      const last = p.last ? esc(fmtPos(p.last.la, p.last.lo) + ' · ' + utcHM(p.last.t) + ' UTC' + (p.src ? ' · ' + origLabel(p.src, p.note) : ''))
        : p.err ? esc(peerErrText(p.err)) : '—';
      return `<tr><td>${esc(p.name ? t('src.peer', p.name) : p.addr || '')}<div class="muted small">${esc(p.addr || '')}` +
        `${p.manual ? ' · ' + esc(t('pp.manual')) : ''}</div>` +
        (p.badKey ? `<span class="tag warn">${esc(t('pp.badKey'))}</span>` : p.keyOk ? `<span class="tag ok">${esc(t('pp.keyOk'))}</span>` : '') +
        `</td><td>${esc(seen ? t('gp.ago', ageShort((nowMs() - toMs(seen)) / 1000)) : t('pp.noAns'))}</td>` +
        `<td>${onoff(p.share)}</td><td>${last}</td></tr>`;
    }).join('') + '</tbody></table>';
  }
  if (c.share) h += `<p class="muted small">${esc(t('pp.served', st.served || 0, st.denied || 0))}</p>`;
  h += `<button type="button" class="btn sm" data-act="peerTest"${!c.share && !c.take ? ' disabled' : ''}>${esc(t('pp.test'))}</button>`;
  return h;
}

const NV_GRADES = ['hfo', 'vlsfo', 'mgo', 'lng'];

function nvPassagesBody(ov) {
  const ps = ov.passages || [];
  const tz = shipTz();
  const note = `<p class="muted small">${esc(t('fp.note', nf(ov.euTarget || 89.34, 2, true)))}</p>`;
  if (!ps.length) return `<p class="muted">${esc(t('fp.none'))}</p>` + note;
  const scopes = [['', '—'], ['none', t('fp.s.none')], ['half', '50 %'], ['full', '100 %']];
  return `<div class="scroll-x"><table class="tbl nv-pass"><thead><tr>${['fp.c.pass', 'fp.c.sp', 'fp.c.dist', 'fp.c.fuel', 'fp.c.co2', 'fp.c.ets', 'fp.c.eu']
    .map((k) => `<th>${esc(t(k))}</th>`).join('')}</tr></thead><tbody>` + ps.map((p) => {
    const fuel = NV_GRADES.filter((g) => (p.fuel || {})[g] > 0).map((g) => g.toUpperCase() + ' ' + nf(p.fuel[g], 1, true)).join(' · ') || '—';
    const eu = p.euInt !== undefined && p.euInt !== null
      ? `<span class="${p.euInt > (p.euTarget || 89.34) ? 'warn' : 'ok'}">${esc(nf(p.euInt, 2, true))}</span>` : '—';
    return `<tr><td>${esc((p.from || '—') + ' → ' + (p.to || '—'))}${p.open ? ` <span class="tag good">${esc(t('fp.open'))}</span>` : ''}` +
      (p.voy ? `<div class="muted small">VOY ${esc(p.voy)}</div>` : '') + '</td>' +
      `<td>${esc(fmtDateTime(p.cosp, tz) + ' → ' + (p.eosp ? fmtDateTime(p.eosp, tz) : '…'))}<div class="muted small">${esc(nf(p.hours || 0, 1, true))} h</div></td>` +
      `<td>${esc(nf(p.dist || 0, 1, true))} NM · ${esc(nf(p.avgSpd || 0, 2, true))} kn<div class="muted small">${esc(t(p.distSrc === 'gps' ? 'fp.byGps' : 'fp.byRep'))}</div></td>` +
      `<td>${esc(fuel)}${p.fuelSrc ? `<div class="muted small">${esc(t(p.fuelSrc === 'eng' ? 'fp.byEng' : 'fp.byRob'))}</div>` : ''}</td>` +
      `<td>${esc(nf(p.co2 || 0, 1, true))}</td>` +
      `<td><select class="inp sm" data-scope="${esc(p.key)}" aria-label="EU ETS">${scopes.map(([v, l]) =>
        `<option value="${v}"${(p.scope || '') === v ? ' selected' : ''}>${esc(l)}</option>`).join('')}</select>` +
      (p.etsCo2 !== undefined && p.etsCo2 !== null ? `<div class="muted small">≈ ${esc(nf(p.etsCo2, 1, true))} t</div>` : '') + '</td>' +
      `<td>${eu}</td></tr>`;
  }).join('') + '</tbody></table></div>' + note;
}

// The log card: open stops, then the newest 48 records.
function nvLogBody(v) {
  const tz = shipTz();
  const log = ((v && v.log) || []).slice().sort((a, b) => (toMs(b.t) || 0) - (toMs(a.t) || 0)).slice(0, 48);
  const stops = ((v && v.stops) || []).filter((s) => !s.End || String(s.End).startsWith('0001-'));
  let h = stops.map((s) => `<p class="warn">${esc(t('lg.stopped', fmtDateTime(s.Start, tz)))}</p>`).join('');
  if (!log.length) return h + `<p class="muted">${esc(t('lg.none'))}</p>`;
  h += '<div class="nv-log"><table class="tbl"><tbody>' + log.map((r) => {
    const tag = recTagJS(r);
    const del = ['manual', 'mail', 'peer'].indexOf(r.src) >= 0
      ? `<button type="button" class="btn sm ghost" data-del="${esc(r.t)}" aria-label="${esc(t('lg.del'))}" title="${esc(t('lg.del'))}">×</button>` : '';
    return `<tr><td>${esc(fmtDateTime(r.t, tz))}</td><td>${esc(fmtPos(r.la, r.lo))}</td>` +
      `<td>${r.s >= 0 ? esc(nf(r.s, 1, true) + ' kn') : ''}</td><td>${r.c >= 0 ? esc(nf(r.c, 0, true) + '°') : ''}</td>` +
      `<td><span title="${esc(r.note || '')}">${stagHTML(tag)}</span></td><td>${del}</td></tr>`;
  }).join('') + '</tbody></table></div>';
  return h;
}

function nvCard(id, tab, title, acts) {
  return `<section class="card nv-card" id="${id}" data-tab="${tab}"><div class="row"><h3>${esc(title)}</h3><span class="grow"></span>${acts || ''}</div>` +
    `<div class="nv-body"><div class="spinner sm" role="progressbar" aria-label="${esc(t('c.loading'))}"></div></div></section>`;
}

function nvFill(id, html) {
  const n = document.querySelector('#' + id + ' > .nv-body');
  if (n) n.innerHTML = html;
  return n;
}

function nvDraw(root) {
  const ov = NV.ov;
  root.innerHTML = `<div class="nv-row">` +
    nvCard('nvGps', 'now', t('gp.t'), `<a class="btn sm ghost" href="#/settings?gps=1">${esc(t('nv.setup'))}</a>`) +
    nvCard('nvPlan', 'now', t('pl2.t'), `<label class="btn sm">${esc(t('pl2.load'))}<input type="file" id="nvPlanFile" ` +
      `accept=".json,.rtz,.xml,.csv,.gpx" hidden></label>`) + '</div>' +
    `<p class="muted small nv-wx" data-tab="now">${esc(t('rt2.weather'))}</p>` +
    `<div class="nv-row">` +
    nvCard('nvSrc', 'src', t('pq.t'), `<button type="button" class="btn sm" data-act="mailpos">${esc(t('pq.mail'))}</button>`) +
    nvCard('nvPeer', 'src', t('pp.t'), `<a class="btn sm ghost" href="#/settings?peer=1">${esc(t('nv.setup'))}</a>`) + '</div>' +
    nvCard('nvPass', 'fuel', t('fp.t'), `<button type="button" class="btn sm" data-act="csv">CSV</button>` +
      `<button type="button" class="btn sm" data-act="xlsx">Excel</button>`) +
    nvCard('nvLog', 'log', t('lg.t'));
  nvFill('nvGps', nvGpsBody(ov.gps || {}));
  nvFill('nvPlan', nvPlanBody(ov.route));
  nvFill('nvPass', nvPassagesBody(ov));
  nvRedrawLoaded();
  bindInputs(root);
  if (typeof tabsApply === 'function') tabsApply(ROUTE);
}

// The cards whose data came from their own calls, from what is held.
function nvRedrawLoaded() {
  if (NV.src) {
    const box = nvFill('nvSrc', nvSrcBody(NV.src) + nvManualHTML());
    if (box) bindInputs(box);
  }
  if (NV.peer) nvFill('nvPeer', nvPeerBody(NV.peer));
  if (NV.log) nvFill('nvLog', nvLogBody(NV.log));
}

async function nvLoad(what) {
  const calls = {src: ['/api/nav/sources', 'nvSrc'], peer: ['/api/nav/peer', 'nvPeer'], log: ['/api/nav/poslog?hours=24', 'nvLog']};
  await Promise.all(what.map(async (k) => {
    try {
      NV[k] = await api(calls[k][0]);
    } catch (e) {
      return;  // the card keeps what it showed
    }
    if (k === 'src') {
      const box = document.querySelector('#nvSrc > .nv-body');
      if (!box) return;
      // The typed manual form stays as it is.
      const form = box.querySelector('.nv-manual');
      box.innerHTML = nvSrcBody(NV.src);
      if (form) box.appendChild(form);
      else {
        box.insertAdjacentHTML('beforeend', nvManualHTML());
        bindInputs(box);
      }
    } else nvFill(calls[k][1], k === 'peer' ? nvPeerBody(NV.peer) : nvLogBody(NV.log));
  }));
}

function nvStop() {
  clearInterval(NV.timer);
  NV.timer = null;
}

function nvStart(root) {
  nvStop();
  NV.tick = 0;
  NV.timer = setInterval(async () => {
    if (ROUTE.name !== 'passage' || !root.isConnected) return nvStop();
    NV.tick++;
    try {
      const g = await api('/api/nav/gps');
      if (!root.isConnected) return;
      NV.ov.gps = g;
      nvFill('nvGps', nvGpsBody(g));
    } catch (e) {
      /* the card keeps its last content */
    }
    if (NV.tick % 3 === 0) nvLoad(['src', 'peer']);
  }, 5000);
}

async function nvManual(btn) {
  const box = btn.closest('.nv-manual');
  const latF = box.querySelector('#pmLat'), lonF = box.querySelector('#pmLon');
  const lat = parseCoordIn(latF.value, true), lon = parseCoordIn(lonF.value, false);
  latF.classList.toggle('bad', lat === null);
  lonF.classList.toggle('bad', lon === null);
  if (lat === null || lon === null || blockInvalid(box)) return;
  const body = {lat, lon, when: manualWhen(fval(box.querySelector('#pmDate')), fval(box.querySelector('#pmTime'))),
    note: fval(box.querySelector('#pmNote'))};
  let r = await api('/api/nav/gps/manual', {body});
  if (!r.ok && r.res && r.res.reason === 'jump' && r.res.jump) {
    const j = r.res.jump;
    if (!(await confirmBox(t('pm.jumpT'), t('pm.jumpQ', nf(j.dist, 1, true), nf(j.speed, 0, true)), t('pm.jumpBtn')))) return;
    r = await api('/api/nav/gps/manual', {body: Object.assign({}, body, {force: true})});
  }
  if (!r.ok) {
    toast(t(r.res && r.res.reason === 'future' ? 'pm.future' : 'pm.dup'), {err: true});
    return;
  }
  toast(t('pm.logged'));
  latF.value = '';
  lonF.value = '';
  box.querySelector('#pmNote').value = '';
  await nvLoad(['log', 'src']);
}

async function nvAct(root, b) {
  const act = b.dataset.act;
  if (act === 'support') return nvSupportMail();
  if (act === 'gpsTest') {
    const r = await api('/api/nav/gps/test', {body: (NV.ov.gps || {}).config || {}});
    if (r && r.ok) toast(t('gp.testOk', r.lines || 0));
    else toast(r && r.err ? nvGpsErr(r.err, (NV.ov.gps || {}).config) : t('gp.testNone'), {err: true});
    return undefined;
  }
  if (act === 'logNow') {
    await api('/api/nav/gps/lognow', {body: {}});
    toast(t('pm.logged'));
    return nvLoad(['log']);
  }
  if (act === 'planDel') {
    if (!(await confirmBox(t('pl2.del'), t('pl2.delQ'), t('pl2.del'), true))) return undefined;
    await api('/api/nav/route', {body: {delete: true}});
    return rerender(false);
  }
  if (act === 'mailpos') {
    const r = await api('/api/nav/mailpos', {body: {}});
    const mail = (r && r.mail) || [];
    if (!mail.length) toast(t('pq.mailNone'), {err: true});
    else toast(t('pq.mailFound', mail.length, mail.filter((m) => m.status === 'added').length));
    return nvLoad(['log', 'src']);
  }
  if (act === 'manual') return nvManual(b);
  if (act === 'peerTest') {
    peerTestToast(await api('/api/nav/peer/test', {body: {}}));
    return nvLoad(['peer', 'src', 'log']);
  }
  if (act === 'csv') return download('/api/fuel/passages.csv');
  if (act === 'xlsx') return download('/api/fuel/passages.xlsx');
  return undefined;
}

function nvBind(root) {
  root.addEventListener('click', (ev) => {
    const b = ev.target.closest && ev.target.closest('[data-act], [data-del]');
    if (!b || !root.contains(b)) return;
    if (b.dataset.del) {
      navBusy(b, async () => {
        if (!(await confirmBox(t('lg.del'), t('lg.delQ', fmtDateTime(b.dataset.del, shipTz())), t('lg.del'), true))) return;
        await api('/api/nav/poslog', {body: {delete: [b.dataset.del]}});
        await nvLoad(['log', 'src']);
      });
      return;
    }
    navBusy(b, () => nvAct(root, b));
  });
  root.addEventListener('change', (ev) => {
    const s = ev.target;
    if (s.id === 'nvPlanFile' && s.files && s.files[0]) {
      const fd = new FormData();
      fd.append('file', s.files[0]);
      s.value = '';
      navBusy(null, async () => {
        const v = await api('/api/nav/route', {form: fd});
        const r = (v && v.route) || {};
        toast(t('pl2.loaded', (r.wps || []).length, nf(r.total || 0, 0, true)));
        await rerender(false);
      });
    } else if (s.dataset && s.dataset.scope !== undefined) {
      navBusy(null, async () => {
        await api('/api/fuel/passages', {body: {key: s.dataset.scope, scope: s.value}});
        await rerender(false);
      });
    }
  });
}

VIEWS.passage = {
  title: () => t('ps.t'),
  sub: () => t('ps.sub'),
  async render(root, r, stale) {
    nvStop();
    NV.src = NV.peer = NV.log = null;
    let ov;
    try {
      ov = await api('/api/nav/overview');
    } catch (e) {
      if (!stale()) put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
      return;
    }
    if (stale()) return;
    NV.ov = ov || {};
    VIEWS.passage.draw(root);
    nvBind(root);
    nvStart(root);
    await nvLoad(['src', 'peer', 'log']);
  },
  relang() {
    const root = $('v-passage');
    if (root && NV.ov && root.querySelector('#nvGps')) VIEWS.passage.draw(root);
  },
  // The whole page from the held overview; other scripts wrap it to add their cards.
  draw: (root) => nvDraw(root),
  drawLog: (v) => nvLogBody(v),
  leave() {
    nvStop();
  },
};

addI18n({
  'nav.sof': ['Акт стоянки (SOF)', 'Statement of Facts'],
  'nav.passage': ['Переход и топливо', 'Passage & fuel'],
  'src.peer': ['ПК {0}', 'PC {0}'],
  'src.gps': ['GPS', 'GPS'],
  'src.gpslog': ['журнал GPS', 'GPS log'],
  'src.nav': ['Навигатор', 'Navigator'],
  'src.eng': ['машина', 'Engine'],
  'src.calc': ['расч.', 'calc.'],
  'src.est': ['оценка', 'estimate'],
  'src.now': ['«сейчас»', '“now”'],
  'src.edited': ['изменено', 'edited'],
  'src.orig.gps': ['GPS', 'GPS'],
  'src.orig.sim': ['GPS (демо)', 'GPS (demo)'],
  'src.orig.manual': ['вручную', 'manual'],
  'src.orig.mail': ['почта', 'e-mail'],
  'side.port': ['левый борт', 'port'],
  'side.stbd': ['правый борт', 'stbd'],
  'ps.t': ['Переход и топливо', 'Passage & fuel'],
  'ps.sub': ['Позиция GPS, план перехода из Навигатора, топливо и CO₂ по переходам',
    'GPS position, Navigator passage plan, fuel and CO₂ per passage'],
  'nv.setup': ['Настроить', 'Set up'],
  'gp.t': ['Позиция из судовой сети (GPS)', 'Position from the ship’s LAN (GPS)'],
  'gp.offD': ['Включите приём NMEA в Настройках — позиция, курс, скорость, ветер и глубина сами пойдут в отчёты. Если подключаться к судовым системам нельзя — задайте позицию вручную, найдите её в почте или возьмите с другого ПК Brinmar (ниже, «Позиция судна: все источники»).',
    'Turn on NMEA reception in Settings — position, course, speed, wind and depth then go into the reports by themselves. If connecting to ship systems is not allowed — set the position by hand, find it in e-mail or take it from another Brinmar PC (below, “Ship’s position: all sources”).'],
  'gp.err': ['Ошибка приёма', 'Reception error'],
  'gp.conn': ['Подключено', 'Connected'],
  'gp.stale': ['Позиция устарела', 'Position is stale'],
  'gp.wait': ['Ждём данные', 'Waiting for data'],
  'gp.pos': ['Позиция', 'Position'],
  'gp.recv': ['Получено', 'Received'],
  'gp.at': ['Позиция от GPS в {0} UTC', 'Position from GPS at {0} UTC'],
  'gp.ago': ['{0} назад', '{0} ago'],
  'gp.sogcog': ['SOG / COG', 'SOG / COG'],
  'gp.hdg': ['Курс (гирокомпас)', 'Heading'],
  'gp.wind': ['Ветер (истинный)', 'Wind (true)'],
  'gp.depth': ['Глубина', 'Depth'],
  'gp.source': ['Источник', 'Source'],
  'gp.lines': ['Предложений: {0}, с ошибкой: {1}', 'Sentences: {0}, bad: {1}'],
  'gp.clock': ['Часы ПК расходятся с GPS на {0} с', 'PC clock differs from GPS by {0} s'],
  'gp.future': ['Позиция приёмника с временем {0} — позже часов ПК больше чем на 10 минут — отброшена: проверьте дату и время приёмника и ПК',
    'Receiver fix stamped {0}, more than 10 minutes ahead of the PC clock, refused: check the receiver’s and the PC’s date and time'],
  'gp.jumps': ['Отброшено скачков позиции: {0} (последний {1} миль)', 'Position jumps rejected: {0} (last {1} NM)'],
  'gp.test': ['Проверить приём', 'Test reception'],
  'gp.e.gps_udp_busy': ['Другая программа уже слушает UDP-порт {0}: закройте её или выберите другой порт',
    'Another program already listens on UDP port {0}: close it or choose another port'],
  'gp.e.gps_udp_denied': ['Порт UDP {0} закрыт для обычных программ (порты ниже 1024): выберите порт от 1024, например 10110',
    'UDP port {0} is closed to ordinary programs (ports below 1024): choose a port from 1024 up, such as 10110'],
  'gp.e.gps_udp_addr': ['Адрес {1} не принадлежит этому компьютеру: оставьте поле адреса пустым или укажите адрес его сетевой карты',
    'The address {1} is not one of this computer\'s: leave the address empty or give one of its network cards'],
  'gp.e.tcp_addr': ['Не указан адрес TCP: введите адрес и порт источника NMEA, например 192.168.1.10:10110',
    'No TCP address: enter the NMEA source\'s address and port, such as 192.168.1.10:10110'],
  'gp.e.com_port': ['Не выбран COM-порт: выберите порт, к которому подключён приёмник',
    'No COM port chosen: choose the port the receiver is connected to'],
  'gp.testOk': ['Предложений за 3 с: {0}', 'Sentences received in 3 s: {0}'],
  'gp.testNone': ['За 3 с ничего не пришло. Проверьте порт, сетевую карту и брандмауэр.',
    'Nothing received in 3 s. Check the port, the network card and the firewall.'],
  'gp.logNow': ['Записать позицию сейчас', 'Log position now'],
  'gp.off': ['Приём выключен', 'Reception is off'],
  'gp.supT': ['Нужен судовой GPS в Brinmar?', 'Need the ship’s GPS in Brinmar?'],
  'gp.supD': ['Напишите нам — подскажем, как подключить GPS на вашем судне (через сеть мостика или кабелем). В письме уже есть вопросы: ответьте на то, что знаете.',
    'Write to us — we will tell you how to connect the GPS on your ship (via the bridge network or a cable). The e-mail already has the questions: answer what you know.'],
  'gp.supBtn': ['Написать на {0}', 'Write to {0}'],
  'gp.supBtn0': ['Написать в поддержку Brinmar', 'Write to Brinmar support'],
  'gp.supSubj': ['Подключить GPS к Brinmar — {0}', 'Connect GPS to Brinmar — {0}'],
  'gp.supQ': ['Судно: {0}\nВаше имя и должность:\nЕсть ли на борту электромеханик:\nНа каком ПК работает Brinmar:\nВ одной ли сети ПК с ECDIS, VDR или мультиплексором:\nЕсть ли права администратора:\nGPS (марка, модель, выходы NMEA):\nECDIS (марка, модель, выходы NMEA):\nМультиплексор (марка, модель):\nМожно ли проложить кабель:\nРазрешает ли компания подключение:\nИнтернет на судне:\nПриложите фото разъёмов и табличек, если можно.\nВерсия программы: {1}\n',
    'Ship: {0}\nYour name and rank:\nIs an electrical officer on board:\nWhere Brinmar runs (which PC):\nDoes the PC share a network with the ECDIS, VDR or multiplexer:\nAdministrator rights on the PC:\nGPS (make, model, NMEA outputs):\nECDIS (make, model, NMEA outputs):\nMultiplexer (make, model):\nCan a cable be run:\nDoes the company allow the connection:\nShip’s internet link:\nPlease attach photos of the connectors and name plates if you can.\nProgram version: {1}\n'],
  'pl2.t': ['План перехода (Brinmar Navigator)', 'Passage plan (Brinmar Navigator)'],
  'pl2.load': ['Загрузить план из Навигатора', 'Load plan from Navigator'],
  'pl2.none': ['Плана нет. В Brinmar Navigator нажмите «Сохранить план» (.bxnav.json), RTZ или CSV и загрузите файл сюда — расстояние до конца и ETA в отчётах будут считаться по маршруту.',
    'No plan. In Brinmar Navigator press Save plan (.bxnav.json), RTZ or CSV and load the file here — distance to go and ETA in the reports then follow the route.'],
  'pl2.len': ['Длина', 'Length'],
  'pl2.wps': ['точек: {0}', '{0} waypoints'],
  'pl2.speed': ['Плановая скорость', 'Planned speed'],
  'pl2.dtg': ['Осталось', 'Distance to go'],
  'pl2.from': ['от позиции на {0}', 'from the position at {0}'],
  'pl2.xtd': ['Отклонение от линии пути', 'Cross-track'],
  'pl2.next': ['Следующая точка', 'Next waypoint'],
  'pl2.etaPlan': ['ETA при плановой скорости', 'ETA at planned speed'],
  'pl2.etaSog': ['ETA при текущей скорости ({0} уз)', 'ETA at current speed ({0} kn)'],
  'pl2.etaAvg': ['ETA при средней с отчёта', 'ETA at average since report'],
  'pl2.since': ['С последнего отчёта', 'Since the last report'],
  'pl2.sinceV': ['{0} миль за {1} ч, средняя {2} уз', '{0} NM in {1} h, average {2} kn'],
  'pl2.file': ['Файл', 'File'],
  'pl2.del': ['Убрать план', 'Remove plan'],
  'pl2.delQ': ['Убрать план перехода?', 'Remove the passage plan?'],
  'pl2.loaded': ['План загружен: точек {0}, {1} миль', 'Plan loaded: {0} waypoints, {1} NM'],
  'rt2.weather': ['Погода по маршруту — на странице «Навигация и погода».', 'Weather along the route is on the Navigation and weather page.'],
  'pq.t': ['Позиция судна: все источники', 'Ship’s position: all sources'],
  'pq.mail': ['Найти позицию в почте', 'Find position in e-mail'],
  'pq.none': ['Позиции пока нет. Задайте её ниже, найдите в почте (свои полуденные отчёты) или возьмите с другого ПК Brinmar.',
    'No position yet. Set it below, find it in e-mail (your own noon reports) or take it from another Brinmar PC.'],
  'pq.c.src': ['Источник', 'Source'],
  'pq.c.pos': ['Позиция', 'Position'],
  'pq.c.t': ['Время (UTC)', 'Time (UTC)'],
  'pq.k.gps': ['GPS сейчас (NMEA)', 'GPS now (NMEA)'],
  'pq.k.gpslog': ['журнал GPS', 'GPS log'],
  'pq.k.manual': ['Вручную', 'Manual'],
  'pq.k.mail': ['Почта', 'E-mail'],
  'pq.k.peer': ['ПК {0}', 'PC {0}'],
  'pq.k.report': ['Последний отчёт', 'Last report'],
  'pq.chosen': ['выбрано', 'chosen'],
  'pq.stale': ['устарело', 'stale'],
  'pq.fallback': ['запасной', 'fallback'],
  'pq.usable': ['годится', 'usable'],
  'pq.rule': ['Берётся самый свежий источник; старше {0} ч — устаревший; если свежего нет — счисление по маршруту; скачки позиции отбрасываются.',
    'The freshest source is used; older than {0} h is stale; with nothing fresh, dead reckoning along the route; position jumps are rejected.'],
  'pq.jumps': ['Отброшено скачков: {0}', 'Jumps rejected: {0}'],
  'pq.found': ['Найдено в почте', 'Found in e-mail'],
  'pq.ts.utc': ['время UTC из письма', 'UTC time from the mail'],
  'pq.ts.lt': ['судовое время из письма', 'ship time from the mail'],
  'pq.ts.noon': ['судовой полдень', 'ship’s noon'],
  'pq.ts.mail': ['время письма', 'mail time'],
  'pq.st.added': ['записано', 'logged'],
  'pq.st.dup': ['уже в журнале', 'already logged'],
  'pq.st.jump': ['скачок — отброшено', 'jump — rejected'],
  'pq.st.future': ['время в будущем', 'future time'],
  'pq.st.range': ['неверные координаты', 'bad coordinates'],
  'pq.own': ['свой отчёт', 'own report'],
  'pq.incoming': ['входящее, называет судно', 'incoming, names the vessel'],
  'pq.mailFound': ['Позиций найдено в почте: {0}, записано в журнал: {1}', 'Positions found in e-mail: {0}, added to the log: {1}'],
  'pq.mailNone': ['За последние 7 дней в почте не нашлось позиции своего судна', 'No own-ship position found in the last 7 days of e-mail'],
  'pm.t': ['Задать позицию сейчас', 'Set position now'],
  'pm.d': ['Позиция и время (UTC) — например, с карты или из судового журнала. Идёт в журнал позиций, в отчёты и на другие ПК Brinmar.',
    'Position and time (UTC) — e.g. from the chart or the deck log. Goes into the position log, the reports and to the other Brinmar PCs.'],
  'pm.lat': ['Широта', 'Latitude'],
  'pm.lon': ['Долгота', 'Longitude'],
  'pm.date': ['Дата (UTC)', 'Date (UTC)'],
  'pm.time': ['Время (UTC)', 'Time (UTC)'],
  'pm.note': ['Примечание', 'Note'],
  'pm.notePh': ['с карты, 3-й пом.', 'from chart, 3/O'],
  'pm.set': ['Задать позицию', 'Set position'],
  'pm.jumpT': ['Скачок позиции', 'Position jump'],
  'pm.jumpQ': ['Соседняя позиция в журнале в {0} милях — это {1} уз. Всё равно записать?',
    'The neighbouring logged position is {0} NM away — that is {1} kn. Log it anyway?'],
  'pm.jumpBtn': ['Записать', 'Log it'],
  'pm.future': ['Время в будущем — проверьте дату и время UTC', 'The time is in the future — check the UTC date and time'],
  'pm.dup': ['В журнале уже есть позиция на это время', 'The log already has a position for this time'],
  'pm.logged': ['Позиция записана', 'Position logged'],
  'pp.t': ['Другие ПК Brinmar в судовой сети', 'Other Brinmar PCs on the ship’s network'],
  'pp.noShip': ['Заполните карточку судна (название или IMO) — ПК объединяются только с ПК того же судна.',
    'Fill in the vessel card (name or IMO) — PCs only pair with PCs of the same ship.'],
  'pp.off': ['Обмен выключен. Если позиция есть на одном ПК (например, у капитана из полуденного отчёта), включите там «Делиться позицией», а на остальных — «Брать позицию с другого ПК». Подключаться к ECDIS, GPS или AIS не нужно.',
    'Sharing is off. If one PC has the position (e.g. the master’s PC from the noon report), turn on “Share position” there and “Take position from another PC” on the others. No connection to ECDIS, GPS or AIS is needed.'],
  'pp.this': ['Этот ПК', 'This PC'],
  'pp.sharing': ['Делится', 'Sharing'],
  'pp.taking': ['Берёт', 'Taking'],
  'pp.on': ['вкл', 'on'],
  'pp.offW': ['выкл', 'off'],
  'pp.key': ['Ключ судна', 'Ship key'],
  'pp.keyD': ['Один и тот же на всех ПК Brinmar этого судна — введите его один раз в Настройках на других ПК.',
    'The same on all Brinmar PCs of this ship — enter it once in Settings on the other PCs.'],
  'pp.listen': ['Слушает', 'Listening'],
  'pp.found': ['Найденные ПК', 'PCs found'],
  'pp.nobody': ['Пока никого. Проверьте, что на другом ПК включён обмен с тем же ключом; если широковещание в сети закрыто, впишите адрес другого ПК вручную.',
    'Nobody yet. Check that sharing is on at the other PC with the same key; if broadcast is blocked on the network, enter the other PC’s address by hand.'],
  'pp.c.pc': ['ПК', 'PC'],
  'pp.c.seen': ['Последний раз', 'Last seen'],
  'pp.c.share': ['Делится', 'Sharing'],
  'pp.c.last': ['Последняя позиция', 'Last position'],
  'pp.manual': ['адрес вручную', 'manual address'],
  'pp.badKey': ['другой ключ', 'different key'],
  'pp.keyOk': ['ключ верный', 'key OK'],
  'pp.noAns': ['ответа ещё нет', 'no answer yet'],
  'pp.served': ['Отдано другим ПК: {0}, отказано: {1}', 'Served to other PCs: {0}, refused: {1}'],
  'pp.test': ['Проверить связь', 'Test connection'],
  'pp.conn': ['Связь есть: ПК {0}, позиций получено {1}, новых {2}', 'Connected: {0} PC(s), positions received {1}, new {2}'],
  'pp.touch': ['ПК Brinmar на связи: {0} (позицией не делятся)', 'Brinmar PCs in touch: {0} (not sharing a position)'],
  'pp.none': ['Ни один ПК Brinmar не ответил', 'No Brinmar PC answered'],
  'pe.peer_noconn': ['нет ответа', 'no answer'],
  'pe.peer_denied': ['отказ — другой ключ?', 'refused — different key?'],
  'pe.peer_badsig': ['подпись не совпала', 'signature mismatch'],
  'pe.peer_ship': ['другое судно', 'another ship'],
  'pe.peer_busy': ['слишком часто', 'too frequent'],
  'pe.peer_notshare': ['не делится', 'not sharing'],
  'pe.peer_self': ['этот же ПК', 'this same PC'],
  'pe.peer_noship': ['нет карточки судна', 'no vessel card'],
  'pe.peer_nolan': ['нет адреса в офисной сети', 'no office network address'],
  'pe.off': ['выкл', 'off'],
  'e.peer_key': ['Ключ — 12 знаков, как на другом ПК (например, K7QF-3MZP-9HXA)', 'The key is 12 characters, as on the other PC (e.g. K7QF-3MZP-9HXA)'],
  'e.peer_bind': ['Адрес сетевой карты — IPv4, например 192.168.1.20: {0}', 'Network card address must be IPv4, e.g. 192.168.1.20: {0}'],
  'e.peer_addr': ['Адрес ПК — IP или IP:порт, например 192.168.1.21: {0}', 'PC address must be IP or IP:port, e.g. 192.168.1.21: {0}'],
  'fp.t': ['Переходы: топливо и CO₂', 'Passages: fuel and CO₂'],
  'fp.none': ['Переходов пока нет — они появятся после отчёта об отходе.', 'No passages yet — they appear after a departure report.'],
  'fp.c.pass': ['Переход', 'Passage'],
  'fp.c.sp': ['COSP → EOSP', 'COSP → EOSP'],
  'fp.c.dist': ['Расстояние, ср. скорость', 'Distance, avg speed'],
  'fp.c.fuel': ['Топливо, т', 'Fuel, MT'],
  'fp.c.co2': ['CO₂', 'CO₂'],
  'fp.c.ets': ['EU ETS', 'EU ETS'],
  'fp.c.eu': ['FuelEU', 'FuelEU'],
  'fp.open': ['в пути', 'under way'],
  'fp.byGps': ['по GPS', 'by GPS'],
  'fp.byRep': ['по отчётам', 'by reports'],
  'fp.byEng': ['журнал СМ', 'C/E log'],
  'fp.byRob': ['по ROB', 'by ROB'],
  'fp.s.none': ['не ЕС', 'non-EU'],
  'fp.note': ['CO₂ по коэффициентам Cf ИМО (HFO 3,114, VLSFO/LFO 3,151, MGO 3,206, LNG 2,750 т/т). EU ETS и FuelEU — оценки по стандартным коэффициентам, не верифицированные выбросы. Цель FuelEU на 2025–2029: {0} гCO₂экв/МДж.',
    'CO₂ by IMO Cf factors (HFO 3.114, VLSFO/LFO 3.151, MGO 3.206, LNG 2.750 t/t). EU ETS and FuelEU are estimates by standard default factors, not verified emissions. FuelEU target 2025–2029: {0} gCO₂eq/MJ.'],
  'lg.t': ['Журнал позиций (24 ч)', 'Position log (24 h)'],
  'lg.stopped': ['Стоим с {0}', 'Stopped since {0}'],
  'lg.none': ['Записей пока нет', 'No records yet'],
  'lg.del': ['Удалить запись', 'Remove record'],
  'lg.delQ': ['Удалить позицию на {0} из журнала?', 'Remove the position for {0} from the log?'],
  'gs.t': ['Источник позиции (GPS, NMEA 0183)', 'Position source (GPS, NMEA 0183)'],
  'gs.d': ['Многие мостики отдают NMEA по сети: ECDIS, GPS, VDR или мультиплексор. Приём по умолчанию выключен. Когда вы его включите, Windows может спросить о брандмауэре — разрешите для частной сети судна.',
    'Many bridges send NMEA over the LAN: ECDIS, GPS, VDR or a multiplexer. Reception is off by default. When you turn it on, Windows may ask about the firewall — allow it for the ship’s private network.'],
  'gs.on': ['Принимать NMEA из судовой сети', 'Receive NMEA from the ship’s network'],
  'gs.udp': ['UDP (широковещательно)', 'UDP (broadcast)'],
  'gs.tcp': ['TCP (к шлюзу)', 'TCP (to a gateway)'],
  'gs.port': ['Порт UDP', 'UDP port'],
  'gs.bind': ['Адрес сетевой карты (пусто — все)', 'Network card address (empty — all)'],
  'gs.tcpAddr': ['TCP хост:порт', 'TCP host:port'],
  'gs.logMin': ['Записывать позицию каждые … мин', 'Log position every … min'],
  'gs.sim': ['Демо: имитатор NMEA на этот порт', 'Demo: NMEA simulator to this port'],
  'gs.save': ['Сохранить источник позиции', 'Save position source'],
  'gs.saved': ['Источник позиции сохранён', 'Position source saved'],
  'ps2.t': ['Позиция с других ПК Brinmar (офисная сеть судна)', 'Position from other Brinmar PCs (ship’s office network)'],
  'ps2.d': ['ПК Brinmar одного судна находят друг друга сами (широковещание в офисной сети, порт {0}) и обмениваются только позицией: время UTC, широта/долгота, скорость/курс, источник. Сам интерфейс Brinmar остаётся доступен только с этого компьютера. Когда вы это включите, Windows может спросить о брандмауэре — разрешите для частной сети судна.',
    'Brinmar PCs of one ship find each other by themselves (broadcast on the office network, port {0}) and exchange only the position: UTC time, lat/lon, speed/course, source. The Brinmar interface itself stays reachable from this computer only. When you turn this on, Windows may ask about the firewall — allow it for the ship’s private network.'],
  'ps2.clear': ['Ключ подписывает позиции, чтобы чужой ПК не выдал себя за ПК судна, но не шифрует их: любой в этой сети может прочитать передаваемые позиции.',
    'The key signs the positions so that no other PC can pass for one of the ship’s, but it does not encrypt them: anyone on this network can read the positions shared.'],
  'ps2.share': ['Делиться позицией с другими ПК Brinmar в этой сети', 'Share position with other Brinmar PCs on this network'],
  'ps2.take': ['Брать позицию с другого ПК Brinmar', 'Take position from another Brinmar PC'],
  'ps2.mail': ['Искать позицию своего судна в почте (свои отчёты; входящие о судне от погодной проводки, фрахтователей, агентов)',
    'Find own ship’s position in e-mail (own reports; incoming mail about the vessel from weather routing, charterers, agents)'],
  'ps2.name': ['Имя этого ПК (видно как «ПК …»)', 'This PC’s name (shown as “PC …”)'],
  'ps2.key': ['Ключ судна на этом ПК', 'This PC’s ship key'],
  'ps2.new': ['Новый ключ', 'New key'],
  'ps2.newQ': ['Создать новый ключ? Его придётся заново ввести на всех других ПК.', 'Create a new key? It must then be entered again on all other PCs.'],
  'ps2.keyIn': ['Ввести ключ с другого ПК', 'Enter the key from another PC'],
  'ps2.stale': ['Позиция старше … ч считается устаревшей', 'Position older than … h is stale'],
  'ps2.port': ['Порт (UDP и TCP)', 'Port (UDP and TCP)'],
  'ps2.bind': ['Адрес сетевой карты (пусто — офисная сеть, автоматически)', 'Network card address (empty — office network, automatic)'],
  'ps2.lan': ['Сетевые адреса этого ПК: {0}', 'This PC’s network addresses: {0}'],
  'ps2.peers': ['Адреса других ПК вручную (если широковещание закрыто), по одному в строке',
    'Other PCs’ addresses by hand (if broadcast is blocked), one per line'],
  'ps2.saved': ['Обмен позицией сохранён', 'Position sharing saved'],
  'nr.from': ['Откуда значения:', 'Where values come from:'],
  'nr.upd': ['Обновить из источников', 'Update from sources'],
  'nr.updated': ['Обновлено полей: {0}. Ваши правки сохранены.', 'Fields updated: {0}. Your edits were kept.'],
  'nr.prev': ['Предыдущая позиция ({0}, {1}): {2}', 'Previous position ({0}, {1}): {2}'],
  'nr.usePrev': ['Взять позицию прошлого отчёта', 'Use the previous report position'],
  'pos.rec': ['Позиция на {0} UTC — {1}', 'Position at {0} UTC — {1}'],
  'pos.notat': ['Позиция на {0} UTC ({1}), а не на время отчёта — проверьте', 'Position is for {0} UTC ({1}), not the report time — check it'],
  'pos.stale': ['Последняя позиция ({1}, {0} UTC) старше {2} ч — устарела, не подставлена', 'Latest position ({1}, {0} UTC) is {2} h old — stale, not filled in'],
  'an.gps.stamp': ['Позиция от GPS в {0} UTC', 'Position from GPS at {0} UTC'],
  'an.gps.log': ['Позиция на {0} UTC — из журнала GPS', 'Position at {0} UTC — from the GPS log'],
  'an.gps.ahead': ['Счислимая позиция на {1} UTC от обсервации GPS в {0} UTC', 'DR position for {1} UTC from the GPS fix at {0} UTC'],
  'an.gps.notat': ['Позиция GPS на {0} UTC, а не на время отчёта — проверьте', 'GPS position is for {0} UTC, not the report time — check it'],
  'an.gps.none': ['Нет позиции GPS — введите её или возьмите прошлую', 'No GPS position — enter it or use the previous one'],
  'an.gps.jump': ['Скачок позиции: {0} миль за {1} ч ({2} уз) — проверьте позицию', 'Position jump: {0} NM in {1} h ({2} kn) — check the position'],
  'an.gps.dr': ['Отличие от счислимой позиции {0} миль (счисл. {1})', 'Deviation from DR position {0} NM (DR {1})'],
  'an.nav.on': ['На линии пути: XTD {0} миль, следующая точка {1}', 'On track: XTD {0} NM, next waypoint {1}'],
  'an.nav.xtd': ['Уход с линии пути {0} миль ({1})', 'Off track {0} NM ({1})'],
  'an.eng.day': ['ROB и расход — запись старшего механика {0} {1}', 'ROB and consumption — chief engineer’s entry {0} {1}'],
  'an.eng.none': ['Старший механик ещё не внёс расход на это время', 'The chief engineer has not entered consumption for this time yet'],
  'an.eng.est': ['Записи старшего механика ещё нет: ROB от {0} перенесён по среднему расходу {1} т/сут, потребители — как вчера, пресная вода перенесена. Проверьте',
    'No chief engineer’s entry yet: ROB from {0} carried forward at the average burn of {1} MT/day, consumers split as yesterday, fresh water carried forward. Please check'],
  'an.tz.hint': ['Долгота подсказывает поясное время {0}', 'Longitude suggests zone time {0}'],
});
