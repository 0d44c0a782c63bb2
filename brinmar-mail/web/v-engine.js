// The engine-room pages' shared parts (grades, typed numbers, the fuel tab bar, the suggestion
// card), the report form's ROB button and the maintenance counter of the menu. The pages: the
// fuel page v-engine-fuel.js with v-engine-tanks.js and v-engine-bunker.js (the daily
// consumption tab is v-nav.js's), the Oil Record Book v-engine-orb.js and the running hours
// v-engine-hours.js.
'use strict';

const ENG_GRADES = ['hfo', 'vlsfo', 'mgo', 'lo'];

// A typed number: blanks removed, the first "," as the point; {v: null} for empty, {bad: true}
// for anything that is not a plain decimal number.
function engNumIn(text) {
  const s = String(text === undefined || text === null ? '' : text).replace(/\s/g, '').replace(',', '.');
  if (s === '') return {v: null, bad: false};
  if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(s)) return {v: null, bad: true};
  return {v: Number(s), bad: false};
}

function engBadge(g) {
  return `<span class="tag eng-g eng-${esc(g)}">${esc(String(g).toUpperCase())}</span>`;
}

function engTabsHTML(on) {
  const tab = (k, href) => `<a class="tab${on === k ? ' on' : ''}" href="${href}"` +
    (on === k ? ' aria-current="page"' : '') + `>${esc(t('eng.tab.' + k))}</a>`;
  return `<nav class="tabbar eng-tabs">${tab('round', '#/fuel')}${tab('cons', '#/fuel/cons')}` +
    `${tab('tanks', '#/fuel/tanks')}${tab('bunker', '#/fuel/bunker')}</nav>`;
}

function engErrCard(root, on, e) {
  root.innerHTML = engTabsHTML(on);
  root.appendChild(el('div', {class: 'card err', role: 'alert', text: errText(e)}));
}

// The card of suggested tanks (or machines) for a ship without any; a failed request, the
// route's 404 included, is no suggestion.
async function engSuggestCard(root, manual, what) {
  const kind = what === 'machines' ? 'machines' : 'tanks';
  let s = null;
  try {
    s = await api('/api/eng/suggest');
  } catch (e) {
    s = null;
  }
  const items = s && Array.isArray(s[kind]) ? s[kind] : [];
  const card = el('section', {class: 'card eng-suggest'});
  const M = kind === 'machines' ? 'M' : '';
  if (!items.length) {
    if (!manual) return;
    card.appendChild(el('p', {text: t('eng.sg.none' + M)}));
    card.appendChild(el('a', {class: 'btn', href: manual, text: t('eng.sg.manual' + M)}));
    root.appendChild(card);
    return;
  }
  const from = s.tanksFrom === 'reports' ? 'eng.sg.fromReports' : s.tanksFrom === 'mail' ? 'eng.sg.fromMail' : 'eng.sg.fromDefault';
  card.innerHTML = `<h3>${esc(t('eng.sg.' + kind))}</h3>` + (M ? '' : `<p class="muted">${esc(t(from))}</p>`) +
    `<ul class="eng-sg-list">${items.map((x) => `<li>${x.grade ? engBadge(x.grade) + ' ' : ''}${esc(x.name)}</li>`).join('')}</ul>` +
    (M ? '' : `<p>${esc(t('eng.sg.text'))}</p>`) + '<div class="row"><button type="button" class="btn primary" id="engSgAdd">' +
    `${esc(t('eng.sg.add', items.length))}</button>` +
    (manual ? ` <a href="${manual}">${esc(t('eng.sg.byHand'))}</a>` : '') + '</div>';
  root.appendChild(card);
  onClick('engSgAdd', (ev) => once(ev.currentTarget, async () => {
    try {
      await api('/api/eng/suggest', {body: {what: kind}});
      toast(t('eng.sg.added', items.length));
      rerender(false);
    } catch (e) {
      toastErr(e);
    }
  }));
}

// A signed figure: "+" before a positive value.
function engSigned(v, dec, plain) {
  const n = Number(v) || 0;
  return (n > 0 ? '+' : '') + (plain ? String(n) : nf(n, dec, true));
}

// ---- the report form's ROB button ----

async function engRobHook(form) {
  const box = form.querySelector('.rf-rob');
  if (!box) return;
  const snd = ROUTE.q.get('snd') || '';
  let r;
  try {
    r = await api('/api/eng/rob' + (snd ? '?id=' + encodeURIComponent(snd) : ''));
  } catch (e) {
    return;
  }
  if (!r || !r.round || !form.isConnected) return;
  const when = fmtDateTime(r.round.when, r.round.tz);
  const note = t('eng.robNote', when);
  const head = box.closest('.rf-sec') && box.closest('.rf-sec').querySelector('h3');
  const btn = el('button', {type: 'button', class: 'btn sm eng-robbtn', text: t('eng.robBtn', when)});
  btn.addEventListener('click', () => {
    for (const [k, v] of Object.entries(r.rob || {})) {
      const f = form.querySelector('#rf-' + CSS.escape(k));
      if (!f) continue;
      f.value = v;
      f.classList.add('flash');
      f.dispatchEvent(new Event('input', {bubbles: true}));
    }
    toast(note);
  });
  if (head) head.after(btn);  // beside the heading, which stays its own text
  if (snd) box.insertBefore(el('p', {class: 'hint eng-robnote', text: note}), box.firstChild);
}

// ---- the maintenance counter of the menu ----

function engNavSet(overdue, due) {
  NAVCNT.cntPms = overdue ? {n: overdue, bad: true} : {n: due || 0, bad: false};
  renderNav();
}

// From the `eng` member of the Today reply.
function engNavCnt(eng) {
  if (!eng) return;
  engNavSet(Number(eng.overdue) || 0, Number(eng.due) || 0);
}

function engNavCntJobs(jobs) {
  const n = (s) => jobs.filter((j) => j.st && j.st.status === s).length;
  engNavSet(n('overdue'), n('due'));
}

addI18n({
  'eng.tab.round': ['Замер танков', 'Sounding round'],
  'eng.tab.cons': ['Суточный расход', 'Daily consumption'],
  'eng.tab.tanks': ['Танки и таблицы', 'Tanks and tables'],
  'eng.tab.bunker': ['Бункеровка и BDN', 'Bunkering vs BDN'],
  'eng.f.date': ['Дата', 'Date'],
  'eng.f.time': ['Время (судовое)', 'Time (ship)'],
  'eng.kind.routine': ['плановый', 'routine'],
  'eng.kind.before': ['до бункеровки', 'before bunkering'],
  'eng.kind.after': ['после бункеровки', 'after bunkering'],
  'eng.c.tank': ['Танк', 'Tank'],
  'eng.sounding': ['замер', 'sounding'],
  'eng.ullage': ['пустота', 'ullage'],
  'eng.ref': ['высота {0} см', 'ref. {0} cm'],
  'eng.del': ['Удалить', 'Delete'],
  'eng.robBtn': ['По замерам танков · {0}', 'From tank soundings · {0}'],
  'eng.robNote': ['ROB взят из замера танков от {0} — проверьте', 'ROB taken from the tank sounding round of {0} — please check'],
  'eng.e.save': ['Сохранить', 'Save'],
  'eng.sg.tanks': ['Предлагаемые танки', 'Suggested tanks'],
  'eng.sg.fromReports': ['Сорта топлива взяты из ваших отчётов.', 'Fuel grades are taken from your reports.'],
  'eng.sg.fromMail': ['Сорта топлива взяты из бункерных писем и отчётов в почте.', 'Fuel grades are taken from bunker e-mails and reports in your mail.'],
  'eng.sg.fromDefault': ['Обычный набор для судна на VLSFO.', 'The usual set for a ship on VLSFO.'],
  'eng.sg.text': ['Нажмите «Добавить», и список появится сразу; переименовать или удалить танки можно позже. Вместимости и калибровочные таблицы — из судовых документов.',
    'Press “Add” and the list is there at once; rename or remove tanks later. Capacities and calibration tables come from the ship’s documents.'],
  'eng.sg.add': ['Добавить эти {0}', 'Add these {0}'],
  'eng.sg.added': ['Добавлено: {0}', 'Added: {0}'],
  'eng.sg.byHand': ['Настроить вручную', 'Set up by hand'],
  'eng.sg.none': ['Сначала добавьте танки и их калибровочные таблицы.', 'Add the tanks and their calibration tables first.'],
  'eng.sg.manual': ['К танкам', 'To the tanks'],
  'eng.sg.machines': ['Предлагаемые механизмы', 'Suggested machinery'],
  'eng.sg.noneM': ['Сначала добавьте механизмы.', 'Add the machinery first.'],
  'eng.sg.manualM': ['К механизмам', 'To the machinery'],
});
