// Added to the pages the other view scripts draw: recognition of waiting scans, the missing-data
// view, and the automatic mode's settings card and home cards. Every text from the server is set
// as text, never as markup.
'use strict';

// ---- Scan recognition ----

// ---- Missing data ----

var MS = {items: [], root: null};

ICO.missing = 'M6 3h9l4 4v5M15 3v4h4M6 3v18h6M17 14v4M17 21v.01M17 12.5a5 5 0 110 10 5 5 0 010-10z';

// The navigation entry, right after the ship file.
(function msNav() {
  for (const [, items] of NAV) {
    if (items.some(([name]) => name === 'missing')) return;
  }
  for (const [, items] of NAV) {
    const i = items.findIndex(([name]) => name === 'ship');
    if (i >= 0) {
      items.splice(i + 1, 0, ['missing', 'nav.missing']);
      return;
    }
  }
})();

// The rows' style sheet, added to the page once.
function msStyle() {
  if ($('msStyle')) return;
  document.head.appendChild(el('style', {id: 'msStyle', text:
    '.ms-card{max-width:1080px}' +
    '.ms-sec{margin-top:18px}' +
    '.ms-row{display:flex;gap:12px;align-items:center;justify-content:space-between;padding:10px 0;border-top:1px solid var(--line)}' +
    '.ms-main{min-width:0;flex:1}' +
    '.ms-main .muted{font-size:.88em}' +
    '.ms-act{display:flex;gap:8px;align-items:center;flex-wrap:wrap;justify-content:flex-end}' +
    '.ms-act .inp{width:240px}' +
    '.ms-bar{position:sticky;bottom:0;padding:12px 0;background:var(--card)}'}));
}

// Where the add button leads: the host's screen when embedded, else the ship file.
const MS_HUB = {crew: '#/crew', certs: '#/certs', ports: '#/portcall', portcall: '#/portcall',
  reports: '#/reports/departure'};
const MS_SHIP = {crew: '#/ship?tab=crew', certs: '#/ship?tab=certs', ports: '#/ship?tab=ports',
  portcall: '#/ship?g=voyage', reports: '#/ship?g=voyage', stores: '#/ship?tab=stores',
  waste: '#/ship?g=waste'};

function msOpen(from) {
  if (EMBED && Object.hasOwn(MS_HUB, from)) openHub(MS_HUB[from]);
  else go(Object.hasOwn(MS_SHIP, from) ? MS_SHIP[from] : '#/ship');
}

function msAddButton(m) {
  const from = String(m.from || '');
  const key = m.kind === 'table' && from === 'crew' ? 'ms.from.crewt' : 'ms.from.' + from;
  return [
    el('button', {class: 'btn sm', type: 'button', onclick: () => msOpen(from)}, el('span', {text: t('ms.open')}), ' →'),
    from && has(key) ? el('span', {class: 'muted', text: t(key)}) : null,
  ];
}

function msInput(m) {
  const name = L === 'ru' ? m.ru || m.en : m.en || m.ru;
  return el('input', {class: 'inp ms-inp', type: 'text', autocomplete: 'off', dataset: {id: m.id},
    placeholder: m.type === 'date' ? 'dd-Mmm-yyyy' : name || m.label || '', 'aria-label': m.label || name || m.id});
}

function msRow(m) {
  const count = Number(m.count) || 0;
  const dict = m.key ? (L === 'ru' ? m.ru || m.en : m.en || m.ru) : '';
  const forms = Array.isArray(m.forms) ? m.forms : [];
  const sub = [dict && dict !== m.label ? dict : '', forms.length ? t('ms.forms', forms.join(', ')) : '']
    .filter(Boolean).join(' · ');
  let act;
  if (m.kind === 'ask' || m.kind === 'voyage') act = m.input ? [msInput(m)] : msAddButton(m);
  else if (m.kind === 'source') act = [...msAddButton(m), m.input ? el('span', {class: 'muted', text: t('ms.orType')}) : null, m.input ? msInput(m) : null];
  else act = msAddButton(m);
  return el('div', {class: 'ms-row', dataset: {id: m.id}},
    el('div', {class: 'ms-main'},
      el('b', {text: m.label || m.id}), ' ',
      el('span', {class: 'badge' + (count > 1 ? ' warn' : ''), text: t('ms.n', count)}),
      sub ? el('div', {class: 'muted', text: sub}) : null),
    el('div', {class: 'ms-act'}, act));
}

function msSection(id, title, items, lead) {
  if (!items.length) return null;
  return el('section', {id, class: 'ms-sec'}, el('h3', {text: title}),
    lead ? el('p', {class: 'muted', text: lead}) : null, items.map(msRow));
}

function msDraw(root, d) {
  const items = MS.items;
  const of = (...kinds) => items.filter((m) => kinds.includes(m.kind));
  const card = el('div', {class: 'card ms-card'},
    el('h2', {text: t('ms.sub')}),
    el('p', {class: 'muted', text: t('ms.lead', Number(d.forms) || 0)}),
    items.length ? null : el('div', {class: 'empty'}, '✓ ', t('ms.none')),
    msSection('msAsk', t('ms.ask'), of('ask')),
    msSection('msSrc', t('ms.src'), of('source', 'table')),
    msSection('msVoy', t('ms.voy'), of('voyage'), t('ms.voyD')),
    items.some((m) => m.input) ? el('div', {class: 'ms-bar'},
      el('button', {id: 'msSave', class: 'btn primary', type: 'button', onclick: msSave}, '✓ ', t('ms.save'))) : null);
  put(root, card);
  const inputs = [...root.querySelectorAll('input.ms-inp')];
  inputs.forEach((inp, i) => inp.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Enter') return;
    ev.preventDefault();
    if (i + 1 < inputs.length) inputs[i + 1].focus();
    else msSave();
  }));
  if (inputs.length) inputs[0].focus();
}

async function msSave() {
  const root = MS.root;
  if (!root) return;
  const answers = [...root.querySelectorAll('input.ms-inp')]
    .map((inp) => ({id: inp.dataset.id, value: inp.value.trim()}))
    .filter((a) => a.value !== '');
  if (!answers.length) return toast(t('ms.nothing'));
  try {
    const r = await api('/api/missing', {body: {answers}});
    toast(t('ms.saved', Number(r && r.filled) || 0));
    hostPost({type: 'bkx-count', docs: Number(r && r.pending) || 0});
    rerender(false);
  } catch (e) {
    toastErr(e);
  }
}

VIEWS.missing = {
  title: () => t('ms.t'),
  sub: () => t('ms.sub'),
  async render(root, r, stale) {
    msStyle();
    put(root, el('div', {class: 'spinner', role: 'progressbar', 'aria-label': t('c.loading')}));
    let d;
    try {
      d = await api('/api/missing');
    } catch (e) {
      if (!stale()) put(root, el('div', {class: 'card err', role: 'alert', text: errText(e)}));
      return;
    }
    if (stale()) return;
    d = d || {};
    MS.items = Array.isArray(d.items) ? d.items : [];
    MS.root = root;
    msDraw(root, d);
  },
  leave() {
    MS.root = null;
  },
};

addI18n({
  'nav.missing': ['Чего не хватает', 'Missing data'],
  'ms.t': ['Чего не хватает', 'Missing data'],
  'ms.sub': ['Заполните один раз — и это будет заполняться всегда', 'Fill it once — and it is filled forever'],
  'ms.lead': ['Собрано из всех бланков ({0}): чего не было в карточке судна. Сначала — то, что спрашивают чаще. Ответ сохраняется в карточку и сам подставляется во все следующие бланки.',
    'Collected from all forms ({0}): what the ship file did not have. Most asked first. Answers go into the ship file and fill every later form by themselves.'],
  'ms.ask': ['Заполнить один раз — навсегда', 'Fill once — forever'],
  'ms.src': ['Возьмётся само — добавьте в список', 'Comes by itself — add it to the list'],
  'ms.voy': ['Для этого захода', 'For this port call'],
  'ms.voyD': ['Меняется от захода к заходу; обычно приходит из отчётов Brinmar. Вписанное здесь — до следующей правки.',
    'Changes every call; usually comes from Brinmar reports. What you type here is used until changed.'],
  'ms.n': [(n) => 'в ' + n + ' ' + ruPl(n, 'бланке', 'бланках', 'бланках'), (n) => 'in ' + n + ' form' + (n === 1 ? '' : 's')],
  'ms.save': ['Сохранить и заполнить бланки', 'Save and fill the forms'],
  'ms.none': ['Всё есть: в бланках нет полей без данных.', 'Nothing missing: no fields without data in the forms.'],
  'ms.saved': ['Сохранено. Заполнено полей в бланках: {0}', 'Saved. Fields filled in the forms: {0}'],
  'ms.nothing': ['Впишите хотя бы одно значение', 'Type at least one value'],
  'ms.from.crew': ['Из судовой роли', 'From the crew list'],
  'ms.from.certs': ['Из сертификатов', 'From the certificates'],
  'ms.from.ports': ['Из последних 10 портов', 'From the last 10 ports'],
  'ms.from.portcall': ['Из судозахода (порт, ETA/ETD, агент)', 'From the port call (port, ETA/ETD, agent)'],
  'ms.from.reports': ['Из отчётов (отход, полуденный)', 'From reports (departure, noon)'],
  'ms.from.stores': ['Таблица припасов (FAL 3)', "Ship's stores table (FAL 3)"],
  'ms.from.crewt': ['Таблица экипажа', 'Crew table'],
  'ms.from.waste': ['Отходы — в карточке судна', 'Waste — in the ship file'],
  'ms.open': ['Добавить', 'Add'],
  'ms.orType': ['или впишите', 'or type it'],
  'ms.forms': ['Бланки: {0}', 'Forms: {0}'],
});

// ---- Automatic mode ----
