// The safety screens' shared part: the menu section with its icons and counters, the counters
// from the Today reply, the names of drill kinds and of people, weekday and long dates, small
// form parts, the report-notes AI call, the safety error texts and the screens' tips.
'use strict';

Object.assign(ICONS, {
  rest: 'M3 18V7M3 14h18v4M21 14v-2a3 3 0 00-3-3h-7v5M7 12a2 2 0 100-4 2 2 0 000 4zM14 4h3l-3 3h3',
  lsa: 'M12 21a9 9 0 100-18 9 9 0 000 18zM12 16a4 4 0 100-8 4 4 0 000 8zM5.6 5.6l3.6 3.6M18.4 5.6l-3.6 3.6' +
    'M5.6 18.4l3.6-3.6M18.4 18.4l-3.6-3.6',
  drills: 'M7 20v-6a5 5 0 0110 0v6M5 20h14M12 3v3M4.5 6.5l2 2M19.5 6.5l-2 2',
});
ICONS.drill = ICONS.drills;
Object.assign(NAVICON, {rest: 'rest', lsa: 'lsa', drills: 'drills'});
Object.assign(NAVCNTKEY, {rest: 'cntRest', lsa: 'cntLsa', drills: 'cntDrills'});
navAdd(['s:safety', 'rest', 'lsa', 'drills'], {before: 's:tools'});

// ---- names ----

const SF_DRILLS = ['abandon', 'fire', 'enclosed', 'lifeboat', 'freefall', 'rescue', 'steering', 'security',
  'sopep', 'mob'];

// A kind's name for a reminder or a card: the interface's own name of a built-in key, else the
// name given, else the key.
function drillTypeName(key, name) {
  const k = String(key || '');
  if (SF_DRILLS.indexOf(k) >= 0) return t('dk.' + k);
  return String(name || '').trim() || k;
}

// A kind's name on the drill screen: its stored name in English, the built-in name in Russian.
function drillKindName(kind) {
  if (!kind) return '';
  if (L === 'ru' && SF_DRILLS.indexOf(kind.key) >= 0) return t('dk.' + kind.key);
  return kind.name || kind.key || '';
}

// Family and given name of a crew object or of a plain name ("Given Middle Family").
function sfSplit(p) {
  if (p && typeof p === 'object') {
    if (String(p.family || '').trim()) return [String(p.family).trim(), String(p.given || '').trim()];
    p = p.name;
  }
  const w = String(p || '').trim().split(/\s+/).filter(Boolean);
  if (!w.length) return ['', ''];
  return [w[w.length - 1], w.slice(0, -1).join(' ')];
}

// "Family Given" of a crew object or a plain name.
function sfFamily(p) {
  const [f, g] = sfSplit(p);
  return (f + ' ' + g).trim();
}

// The person of a crew id in a crew list by "Family Given"; an id not on the list as it is.
function sfPerson(crew, id) {
  const m = (crew || []).find((c) => c.id === id);
  return m ? sfFamily(m) : String(id || '');
}

const SF_WD = {en: ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'], ru: ['вс', 'пн', 'вт', 'ср', 'чт', 'пт', 'сб']};

// The weekday abbreviation of an ISO date, read at noon UTC; '' for no date.
function sfWeekday(ymd) {
  const ms = DATE_ONLY.test(String(ymd || '')) ? toMs(ymd) : null;
  if (ms === null) return '';
  return SF_WD[L === 'ru' ? 'ru' : 'en'][new Date(ms + 12 * 3600000).getUTCDay()];
}

function sfDateLong(ymd) {
  const w = sfWeekday(ymd);
  return (w ? w + ', ' : '') + fmtDate(ymd, 0);
}

// "overdue 2 d" / "today" / "in 24 h" of a number of days.
function sfRel(days) {
  const d = Number(days) || 0;
  if (d < 0) return t('sf.over', fmtDur(-d * 1440));
  if (d === 0) return t('sf.today');
  return t('sf.in', fmtDur(d * 1440));
}

// The date `months` before a date, the day clamped to the shorter month (as the server plans).
function sfMonthsBack(ymd, months) {
  const m = DATE_ONLY.exec(String(ymd || ''));
  if (!m) return '';
  let y = +m[1], mo = +m[2] - 1 - (Number(months) || 0);
  y += Math.floor(mo / 12);
  mo = ((mo % 12) + 12) % 12;
  const last = new Date(Date.UTC(y, mo + 1, 0)).getUTCDate();
  return String(y).padStart(4, '0') + '-' + pad2(mo + 1) + '-' + pad2(Math.min(+m[3], last));
}

// ---- form parts ----

// A labelled field around an input.
function sfField(label, input, extra) {
  return el('label', {class: 'fld'}, el('span', {class: 'fld-l', text: label}),
    el('span', {class: 'fld-in'}, input), extra || null);
}

function sfInput(value, attrs) {
  const n = el('input', Object.assign({type: 'text', class: 'inp'}, attrs || {}));
  n.value = value === undefined || value === null ? '' : String(value);
  return n;
}

function sfArea(value, rows) {
  const n = el('textarea', {class: 'inp', rows: String(rows || 3)});
  n.value = value || '';
  return n;
}

// ---- counters ----

// Sets the three safety counters of the menu from the Today reply.
function safetyTodayHTML(d) {
  const sf = (d && d.safety) || {};
  const nc = Number(sf.restNC) || 0;
  const miss = Array.isArray(sf.restMissing) ? sf.restMissing.length : 0;
  NAVCNT.cntRest = nc > 0 ? {n: nc, bad: true} : miss > 0 ? {n: miss, bad: false} : null;
  const over = Number(sf.lsaOverdue) || 0, due = Number(sf.lsaDue) || 0;
  NAVCNT.cntLsa = over > 0 ? {n: over, bad: true} : due > 0 ? {n: due, bad: false} : null;
  const drills = Array.isArray(sf.drillOver) ? sf.drillOver.length : 0;
  NAVCNT.cntDrills = drills || sf.rule25 ? {n: drills || 1, bad: true} : null;
  renderNav();
  return '';
}

// ---- AI ----

// Rewrites report notes through `/api/safety/ai`: the reply, or null when AI is off, the notice
// is declined or the call fails (shown).
async function safetyAI(input, btn) {
  await aiState(true);
  if (!aiOn()) {
    aiOffModal();
    return null;
  }
  if (!(await aiNotice())) return null;
  const kept = btn ? Array.from(btn.childNodes) : null;
  if (btn) {
    btn.disabled = true;
    put(btn, el('span', {class: 'spin', 'aria-hidden': 'true'}), el('span', {text: t('ai.working')}));
  }
  try {
    const r = await api('/api/safety/ai', {body: {text: input.text || '', what: input.what || '', type: input.type || ''}});
    if (r && r.usage && AIST) AIST.usage = r.usage;
    return r || null;
  } catch (e) {
    console.error(e);
    toast(errText(e), {err: true, ms: 9000});
    return null;
  } finally {
    if (btn) {
      btn.disabled = false;
      put(btn, ...kept);
    }
  }
}

// ---- tips ----

const SF_TOURS = {
  rest: [['#restGrid, [data-tip="grid"]', 'tip.rest.grid'], ['#restTools, [data-tip="tools"]', 'tip.rest.tools'],
    ['#restIssues, [data-tip="issues"]', 'tip.rest.issues'], ['#btnRestSave, [data-tip="save"]', 'tip.rest.save'],
    ['[data-tip="docs"], .tabbar [data-tab-id="docs"]', 'tip.rest.docs']],
  lsa: [['#lsaInsp-weekly', 'tip.lsa.insp'], ['#lsaReg', 'tip.lsa.reg']],
  drills: [['#drPlan', 'tip.drills.plan'], ['#btnDrAdd', 'tip.drills.add']],
};

window.addEventListener('load', () => {
  if (typeof TOURS !== 'object' || !TOURS || Object.hasOwn(TOURS, 'rest')) return;
  Object.assign(TOURS, SF_TOURS);
});

addI18n({
  'nav.s:safety': ['Экипаж и безопасность', 'Crew and safety'],
  'nav.lsa': ['LSA / FFE', 'LSA / FFE'],
  'e.rest_range': ['Не удалось прочитать «{0}» — пишите, например, 04:00-08:00, 16:00-20:00',
    'Could not read “{0}” — write e.g. 04:00-08:00, 16:00-20:00'],
  'e.rest_clock': ['Перевод часов: кратно 30 минутам, не более 2 ч, переводы одного дня не должны пересекаться',
    'Clock change: a multiple of 30 minutes, at most 2 h, changes on one day must not overlap'],
  'e.lsa_name': ['Укажите название', 'Enter the name'],
  'dk.abandon': ['Шлюпочная тревога (оставление судна)', 'Abandon ship drill'],
  'dk.fire': ['Пожарная тревога', 'Fire drill'],
  'dk.enclosed': ['Вход в закрытые помещения и спасение', 'Enclosed space entry and rescue'],
  'dk.lifeboat': ['Спуск спасательной шлюпки и маневрирование', 'Lifeboat launching and manoeuvring'],
  'dk.freefall': ['Шлюпка свободного падения (спуск или имитация)', 'Free-fall lifeboat (launch or simulated)'],
  'dk.rescue': ['Спуск дежурной шлюпки', 'Rescue boat launching'],
  'dk.steering': ['Учение по аварийному управлению рулём', 'Emergency steering drill'],
  'dk.security': ['Учение по охране судна (ОСПС)', 'Security drill (ISPS)'],
  'dk.sopep': ['Учение по борьбе с загрязнением нефтью (SOPEP)', 'Oil pollution (SOPEP) drill'],
  'dk.mob': ['Человек за бортом', 'Man overboard drill'],
  'sf.delete': ['Удалить', 'Delete'],
  'sf.over': ['просрочено {0}', 'overdue {0}'],
  'sf.today': ['сегодня', 'today'],
  'sf.in': ['через {0}', 'in {0}'],
  'tip.rest.grid.t': ['Месяц моряка', 'The seafarer’s month'],
  'tip.rest.grid': ['Строка — день, 48 получасов. Выберите вид работы (SW, SN, PW, PN, SB, ST, DR) и протяните по ' +
    'клеткам — можно сразу по нескольким дням. Ctrl+Z — отменить.',
  'One row per day, 48 half-hours. Pick a task type (SW, SN, PW, PN, SB, ST, DR) and drag across the cells — ' +
    'several days at once too. Ctrl+Z — undo.'],
  'tip.rest.tools.t': ['Виды работ', 'Task types'],
  'tip.rest.tools': ['Клавиши 1–9 выбирают вид работы, 0 — ластик. «Как вчера», «Копировать неделю → следующую», ' +
    '«Заполнить месяц по шаблону» — для быстрого ввода.',
  'Keys 1–9 pick the task type, 0 — eraser. “Same as yesterday”, “Copy week → next week”, “Fill month from ' +
    'template” — for quick entry.'],
  'tip.rest.issues.t': ['Проверка до сохранения', 'Checked before saving'],
  'tip.rest.issues': ['10 ч в любые 24 ч, 77 ч за 7 дней, не более двух периодов, промежуток не более 14 ч — ' +
    'скользящие окна, через полночь. Клетки нарушения обведены; у дня — причина и «Исправить».',
  '10 h in any 24 h, 77 h in 7 days, at most two periods, interval not over 14 h — rolling windows, across ' +
    'midnight. Cells causing a breach are outlined; the day shows the reason and “Apply fix”.'],
  'tip.rest.save.t': ['Сохранение', 'Save'],
  'tip.rest.save': ['Изменения — черновик, пока вы не нажмёте «Сохранить» (Ctrl+S). Предложения из учений и SOF ' +
    'записываются, только если вы их примете.',
  'Changes are a draft until you press Save (Ctrl+S). Suggestions from drills and the SOF are recorded only if ' +
    'you accept them.'],
  'tip.rest.docs.t': ['Отчёт и сводка', 'Record and summary'],
  'tip.rest.docs': ['Месячный отчёт по форме ILO/IMO (PDF, Excel, CSV) с подписями капитана и моряка; пакет на ' +
    'весь экипаж; сводка нарушений для офиса; импорт таблиц.',
  'Monthly record in the ILO/IMO layout (PDF, Excel, CSV) with master’s and seafarer’s signatures; the ' +
    'whole-crew pack; the non-conformity summary for the office; table import.'],
  'tip.lsa.insp.t': ['Осмотры SOLAS III/20', 'SOLAS III/20 inspections'],
  'tip.lsa.insp': ['Еженедельный и ежемесячный — по чек-листу, с дефектами и замечаниями для журнала.',
    'Weekly and monthly — from the checklist, with defects and remarks for the log-book.'],
  'tip.lsa.reg.t': ['Реестр со сроками', 'Register with due dates'],
  'tip.lsa.reg': ['Добавляйте из шаблонов: интервалы и ссылки на правила заполнятся, их можно поправить под флаг и ' +
    'компанию.',
  'Add from templates: intervals and rule references fill in and can be adjusted for the flag and company.'],
  'tip.drills.plan.t': ['План учений', 'Drill plan'],
  'tip.drills.plan': ['Следующее учение считается от последнего. Красным — просрочено.',
    'The next drill is counted from the last one. Red — overdue.'],
  'tip.drills.add.t': ['Записать учение', 'Record a drill'],
  'tip.drills.add': ['Участники — из судовой роли; английский отчёт строится сам, учение отмечается в часах отдыха.',
    'Participants come from the crew list; the English report is built automatically and the drill is marked ' +
      'in the hours of rest.'],
});
