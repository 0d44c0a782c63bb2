// Added to the pages the other view scripts draw: recognition of waiting scans, the missing-data
// view, and the automatic mode's settings card and home cards. Every text from the server is set
// as text, never as markup.
'use strict';

// ---- Scan recognition ----

const OCR = {loading: null, waiting: [], running: false};
const OCR_DONE_WARN = ['ocr_fail', 'ocr', 'not_form'];

// A scan still waiting for recognition: not judged a document, nothing counted, neither
// recognised nor failed.
function ocrWaiting(d) {
  return !!d && d.format === 'scan' && !d.notForm && !((d.counts || {}).total > 0) &&
    !(d.warn || []).some((w) => OCR_DONE_WARN.includes(w));
}

// The runner script, added once; every caller waits for the same loading.
function ocrLoad() {
  if (window.BXOCR) return Promise.resolve();
  if (!OCR.loading) {
    OCR.loading = new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = apiURL('/ocr/runner.js');
      s.onload = () => resolve();
      s.onerror = () => reject(new Error('the recognition runner did not load'));
      document.head.appendChild(s);
    });
  }
  return OCR.loading;
}

// Calls and clears every callback waiting for the current recognition; a failing one is ignored.
function ocrServe(msg) {
  for (const fn of OCR.waiting.splice(0)) {
    try {
      fn(msg);
    } catch (e) {
      console.warn(e);
    }
  }
}

function ocrMessage(m) {
  if (!m || typeof m !== 'object') return;
  if (m.type === 'bkx-ocr') {
    const p = $('ocrProgress');
    if (p) p.textContent = t('ocr.page', m.name, m.page, m.pages);
  } else if (m.type === 'bkx-ocr-done') {
    hostPost({type: 'bkx-ocr-done', id: m.id});
    ocrServe(m);
  } else if (m.type === 'bkx-ocr-busy') {
    setTimeout(() => ocrServe(m), 4000);
  }
}

// Recognises the scan `only` (or every waiting scan); `done` is called when a scan is finished
// or another window is recognising. One recognition at a time: later callers wait for it.
async function ocrRun(only, done) {
  if (done) OCR.waiting.push(done);
  if (OCR.running) return;
  OCR.running = true;
  try {
    await ocrLoad();
    await window.BXOCR.start({base: BKX.base, token: BKX.token, only: only || '', on: ocrMessage});
  } catch (e) {
    console.warn(e);
  } finally {
    OCR.running = false;
  }
}

// The progress line's spinner, sized for a line of text; added once.
function ocrStyle() {
  if ($('ocrStyle')) return;
  document.head.appendChild(el('style', {id: 'ocrStyle',
    text: '.spinner.ocr-spin{display:inline-block;width:14px;height:14px;margin:0 8px -2px 0;border-width:2px}'}));
}

// The document view: a waiting scan shows the progress in its note and is recognised alone.
const ocrDocRender = VIEWS.doc.render;
VIEWS.doc.render = async function (root, r, stale) {
  await ocrDocRender.call(this, root, r, stale);
  const d = DV.doc;
  if (stale() || !ocrWaiting(d)) return;
  const id = d.id;
  const onDoc = () => ROUTE.name === 'doc' && ROUTE.sub === id;
  const note = $('dvNote');
  const text = note ? note.textContent : '';
  if (note && (text === t('leg.scanWait') || text === t('dv.note.scanWait'))) {
    ocrStyle();
    put(note, el('span', {class: 'spinner ocr-spin', role: 'progressbar', 'aria-label': t('c.loading')}),
      el('span', {id: 'ocrProgress', text}));
  }
  ocrRun(id, () => {
    if (onDoc()) rerender(false);
  });
};

// The home list: any waiting scan in the list just read starts the runner for all of them; the
// list is read again when it reports back.
const ocrRefreshList = VIEWS.home.refreshList;
VIEWS.home.refreshList = async function (...args) {
  const read = await ocrRefreshList.apply(this, args);
  if (read && Array.isArray(HM.docs) && HM.docs.some(ocrWaiting)) {
    ocrRun('', () => {
      if (ROUTE.name === 'home' && HM.root) VIEWS.home.refreshList();
    });
  }
  return read;
};

addI18n({
  'w.scan': ['Скан — текст распознаётся на этом компьютере, поля появятся сами.',
    'Scan — the text is being recognized on this computer; fields will appear by themselves.'],
  'w.ocr': ['Скан распознан на этом компьютере — значения впечатаны поверх.',
    'Scan recognized on this computer — values are printed over it.'],
  'w.ocr_fail': ['Скан не удалось распознать.', 'The scan could not be recognized.'],
  'w.not_form': ['Документ, а не бланк — заполнять нечего', 'A document, not a form — nothing to fill'],
  'leg.scanWait': ['Это скан. Распознаю текст на этом компьютере — без интернета и без ИИ, обычно 5–20 секунд на страницу. Поля появятся сами.',
    'This is a scan. Recognizing the text on this computer — no internet, no AI, usually 5–20 seconds per page. Fields will appear by themselves.'],
  'leg.ocrNone': ['Скан распознан на этом компьютере, но текста почти нет — мест для значений не нашёл. Спросите ИИ или впишите значения в Brinmar PDF.',
    'Scan recognized on this computer, but there is almost no text — no blanks found. Ask the AI or type the values in Brinmar PDF.'],
  'leg.scanOcr': ['Скан распознан на этом компьютере. Значения будут впечатаны поверх скана, как в PDF без полей, — проверьте жёлтые поля.',
    'Scan recognized on this computer. Values will be printed over the scan, like a PDF without fields — check the yellow fields.'],
  'ocr.page': ['Распознаю скан «{0}»: страница {1} из {2}…', 'Recognizing the scan “{0}”: page {1} of {2}…'],
  'ocr.done': ['Скан «{0}» распознан: полей {1}', 'Scan “{0}” recognized: {1} {1|field|fields}'],
});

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
  const saved = new Set(Array.isArray(m.saved) ? m.saved : []);
  const forms = (Array.isArray(m.forms) ? m.forms : []).map(f => saved.has(f) ? t('ms.savedForm', f) : f);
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
  'ms.savedForm': ['{0} (уже сохранён)', '{0} (already saved)'],
});

// ---- Automatic mode ----

var AU = {home: null};  // the summary the home cards were drawn from

const AU_MAX_CARDS = 5;

// A last-run time: day, short month, hours and minutes in the language's manner; "not checked
// yet" for the zero time or anything not later than a day after the epoch.
function auLastRun(v) {
  const ms = toMs(v);
  if (ms === null || ms <= 86400000) return t('au.never');
  return new Intl.DateTimeFormat(L === 'ru' ? 'ru-RU' : 'en-GB',
    {day: '2-digit', month: 'short', hour: '2-digit', minute: '2-digit'}).format(new Date(ms));
}

// The line of one stale or re-filled field: "form: label — old → new".
function auChangeLine(c) {
  return (c.doc || '') + ': ' + (c.label || c.key || '') + ' — ' + (c.old || '') + ' → ' + (c.new || '');
}

// ---- settings card ----

function auSettingsCard(info, redraw) {
  const on = !!info.on, since = info.window === 'since';
  const post = async (body) => {
    try {
      await api('/api/auto/settings', {body});
    } catch (e) {
      toastErr(e);
    }
    await redraw();
  };
  const chosen = () => {
    const r = document.querySelector('#setAuto input[name="auWin"]:checked');
    return r ? r.value : '3d';
  };
  const box = el('input', {type: 'checkbox', id: 'auOn', checked: on,
    onchange: (ev) => post({on: ev.target.checked, window: chosen()})});
  const radio = (value, key, checked) => el('label', {class: 'au-radio'},
    el('input', {type: 'radio', name: 'auWin', value, checked, disabled: !on,
      onchange: () => post({on: box.checked, window: value})}), el('span', {text: t(key)}));
  const run = el('button', {type: 'button', class: 'btn', id: 'auRun', text: t('au.run'), disabled: !on,
    onclick: async () => {
      run.disabled = true;
      try {
        await api('/api/auto/run', {body: {}});
      } catch (e) {
        toastErr(e);
      }
      await redraw();
    }});
  return el('div', {class: 'card', id: 'setAuto'},
    el('h3', {text: t('au.t')}),
    el('label', {class: 'au-on'}, box, el('span', {text: t('au.on')})),
    el('div', {class: 'au-win'}, radio('3d', 'au.w3d', !since), radio('since', 'au.wSince', since)),
    el('p', {class: 'muted', text: t('au.d')}),
    el('div', {class: 'au-last'}, el('span', {class: 'muted', id: 'auLast', text: t('au.last', auLastRun(info.lastRun))}),
      run));
}

// Reads the summary and puts the card at the top of the settings grid's first column, else of the
// view; a failed read leaves the view without it.
async function auSettings(root, stale) {
  let r;
  try {
    r = await api('/api/auto');
  } catch (e) {
    return;
  }
  if ((stale && stale()) || !root.isConnected) return;
  const old = $('setAuto');
  if (old) old.remove();
  const card = auSettingsCard((r && r.auto) || {}, () => auSettings(root, stale));
  const grid = root.querySelector('.se-grid');
  const col = grid && grid.firstElementChild;
  (col || root).prepend(card);
}

// ---- home cards ----

// The confirmation of a reply to a sender who is none of the ship's agents: true to go on.
function auConfirmUnknown(card, to) {
  const forms = (card.docList || []).map((d) => d.name);
  const list = (xs) => el('ul', {class: 'au-list'}, xs.map((x) => el('li', {text: x})));
  return new Promise((resolve) => {
    modal({
      title: t('au.unkT'),
      body: el('div', {id: 'auConfirm'},
        el('p', {text: t('au.unkD', card.fromName ? card.fromName + ' <' + card.from + '>' : card.from)}),
        list(to), el('p', {text: t('au.unkForms')}), list(forms)),
      onClose: (v) => resolve(v === true),
      buttons: [
        {label: t('c.cancel'), value: false},
        {label: t('au.unkGo'), primary: true, value: true},
      ],
    });
  });
}

// What a made reply tells: a toast, or a dialog when fields typed by hand differ from newer data
// or some files were not attached.
function auReplied(r) {
  const files = Array.isArray(r.files) ? r.files.length : 0;
  const stale = Array.isArray(r.stale) ? r.stale : [];
  const missing = Array.isArray(r.missing) ? r.missing : [];
  const msg = t('au.replied', nf(files, 0));
  if (!stale.length && !missing.length) return toast(msg, {ms: 9000});
  modal({
    title: t('au.cards'),
    body: el('div', {id: 'auRepliedBox'},
      el('p', {text: msg}),
      stale.length ? el('p', {class: 'au-warn', text: t('au.stale')}) : null,
      stale.length ? el('ul', {class: 'au-list', id: 'auStale'}, stale.map((c) => el('li', {text: auChangeLine(c)}))) : null,
      missing.length ? el('p', {class: 'au-warn', id: 'auMissing', text: t('au.missing', missing.join(', '))}) : null),
    buttons: [{label: t('c.ok'), primary: true}],
  });
}

async function auReply(card, btn, redraw) {
  btn.disabled = true;
  try {
    let r = await api('/api/auto/reply', {body: {mail: card.mailId}});
    if (r && r.blocked && r.unknown) {
      if (!(await auConfirmUnknown(card, Array.isArray(r.to) ? r.to : []))) {
        btn.disabled = false;
        return;
      }
      r = await api('/api/auto/reply', {body: {mail: card.mailId, confirm: true}});
    }
    if (r && r.blocked) {
      btn.disabled = false;
      return toast(t('au.stale') + ' ' + (r.stale || []).map(auChangeLine).join('; '), {err: true});
    }
    auReplied(r || {});
  } catch (e) {
    toastErr(e);
    btn.disabled = false;
    return;
  }
  await redraw();
}

// "1 form", "3 forms"; "1 бланк", "3 бланка", "5 бланков".
function auForms(n) {
  n = Number(n) || 0;
  return nf(n, 0) + ' ' + pluralWord(n, ['бланк', 'бланка', 'бланков'], ['form', 'forms']);
}

function auCardRow(c, redraw) {
  const who = c.fromName || c.from || '';
  const reply = el('button', {type: 'button', class: 'btn sm primary', dataset: {auReply: c.mailId}},
    icon('outlook'), el('span', {text: t('au.reply')}));
  reply.addEventListener('click', () => auReply(c, reply, redraw));
  return el('div', {class: 'au-row', dataset: {mail: c.mailId}},
    el('div', {class: 'au-main'},
      el('div', {class: 'au-what', text: t('au.card', who, auForms(c.forms), nf(c.filled, 0), nf(c.check, 0), nf(c.noData, 0))}),
      el('div', {class: 'muted au-subj', text: c.subject || ''})),
    c.status === 'drafted' ? el('span', {class: 'badge good', text: t('au.drafted')}) : null,
    c.agent ? null : el('span', {class: 'badge warn au-unknown', text: t('au.unknown')}),
    c.first ? el('a', {class: 'btn sm', href: '#/doc/' + encodeURIComponent(c.first), text: t('au.review')}) : null,
    reply);
}

function auCardsNode(info, redraw) {
  const cards = (Array.isArray(info && info.cards) ? info.cards : []).slice(0, AU_MAX_CARDS);
  if (!cards.length) return null;
  return el('div', {class: 'card', id: 'autoCards'},
    el('h3', {text: t('au.cards')}), cards.map((c) => auCardRow(c, redraw)));
}

function auPutCards(root, info, redraw) {
  const old = root.querySelector('#autoCards');
  if (old) old.remove();
  const node = auCardsNode(info, redraw);
  if (node) root.prepend(node);
}

// The cards above the home view in a stand-alone window: the demo reads the summary, otherwise an
// unforced pass runs first (the pass keeps its own spacing). A failure adds nothing.
async function auHome(root, stale, readOnly) {
  let info;
  try {
    info = BKX.demo || readOnly ? (await api('/api/auto')).auto : (await api('/api/auto/run', {body: {force: false}})).auto;
  } catch (e) {
    return;
  }
  if ((stale && stale()) || !root.isConnected) return;
  AU.home = info || null;
  auPutCards(root, info, () => auHome(root, stale, true));
}

(function auWrap() {
  const home = VIEWS.home;
  if (home && home.render) {
    const render = home.render, relang = home.relang;
    home.render = async function (root, r, stale) {
      AU.home = null;
      await render.call(this, root, r, stale);
      if (!EMBED && !(stale && stale())) await auHome(root, stale, false);
    };
    home.relang = function (...args) {
      if (relang) relang.apply(this, args);
      if (AU.home && HM.root) auPutCards(HM.root, AU.home, () => auHome(HM.root, null, true));
    };
  }
  const set = VIEWS.settings;
  if (set && set.render) {
    const render = set.render;
    set.render = async function (root, r, stale) {
      await render.call(this, root, r, stale);
      if (!(stale && stale())) await auSettings(root, stale);
    };
  }
})();

(function auStyle() {
  if (typeof document === 'undefined' || !document.head || $('auStyle')) return;
  document.head.appendChild(el('style', {id: 'auStyle', text:
    '#autoCards .au-row{display:flex;align-items:center;gap:10px;padding:8px 0;border-top:1px solid var(--line)}' +
    '#autoCards .au-main{flex:1;min-width:0}#autoCards .au-subj{overflow:hidden;text-overflow:ellipsis;white-space:nowrap}' +
    '#setAuto .au-on,#setAuto .au-radio{display:flex;align-items:center;gap:8px;margin:6px 0}' +
    '#setAuto .au-win{margin-left:24px}#setAuto .au-last{display:flex;align-items:center;justify-content:space-between;gap:10px}' +
    '.au-list{margin:4px 0 8px 18px;padding:0}.au-warn{color:var(--warn);font-weight:600}'}));
})();

addI18n({
  'au.t': ['Бланки из почты — автоматически', 'Forms from e-mail — automatically'],
  'au.on': ['Новое письмо с бланками — сразу взять в «Документы» и заполнить',
    'A new e-mail with forms — take it into Documents and fill it at once'],
  'au.d': ['На экране «Сегодня» появится одна карточка на письмо, ответ агенту — черновиком «Ответить всем». Письма никогда не отправляются сами.',
    'One card per e-mail appears on Today; the reply to the agent is a Reply All draft. E-mails are never sent automatically.'],
  'au.w3d': ['Письма за последние 3 суток', 'E-mails from the last 3 days'],
  'au.wSince': ['Только письма после включения', 'Only e-mails after switching on'],
  'au.last': ['Последняя проверка: {0}', 'Last check: {0}'],
  'au.never': ['ещё не проверялось', 'not checked yet'],
  'au.run': ['Проверить сейчас', 'Check now'],
  'au.cards': ['Из почты — автоматически', 'From e-mail — automatically'],
  'au.card': ['{0} прислал(а) {1} — заполнено {2}, проверить полей: {3}, без данных: {4}',
    '{0} sent {1}: {2} filled, fields to check: {3}, without data: {4}'],
  'au.review': ['Проверить', 'Review'],
  'au.reply': ['Ответ агенту', 'Reply to agent'],
  'au.drafted': ['черновик готов', 'draft ready'],
  'au.replied': ['Черновик «Ответить всем» создан: файлов {0}. Проверьте и нажмите «Отправить» сами.',
    'Reply All draft created: {0} {0|file|files}. Check it and press Send yourself.'],
  'au.unknown': ['неизвестный отправитель', 'unknown sender'],
  'au.unkT': ['Ответить неизвестному отправителю?', 'Reply to an unknown sender?'],
  'au.unkD': ['{0} нет среди агентов судна. Черновик «Ответить всем» получат:',
    '{0} is not one of the ship\'s agents. The Reply All draft goes to:'],
  'au.unkForms': ['С бланками:', 'With the forms:'],
  'au.unkGo': ['Создать черновик', 'Create the draft'],
  'au.stale': ['Вписано вручную, а новые данные другие — проверьте в черновике:',
    'Typed by hand, but newer data differs — check them in the draft:'],
  'au.missing': ['Не приложены: {0}', 'Not attached: {0}'],
});
