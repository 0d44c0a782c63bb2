// The settings page (#/settings: formats, the mail data, folders, the AI helper, the link) and
// the diagnostics page (#/diag: one line per check of /api/diag). Every change of a setting posts
// the whole settings object once the changes pause for 350 ms. Every text from the server is set
// as text, never as markup.
'use strict';

// s: the settings of the last reply, m: its mail-data state; seq tells a render from the next.
var SE = {root: null, s: null, m: null, seq: 0, save: null};
var DG = {root: null, items: null, err: null};

Object.assign(ICO, {
  lock: 'M6 11h12v9H6zM8 11V8a4 4 0 018 0v3',
  ok: 'M5 12l5 5 9-10',
  fail: 'M6 6l12 12M18 6L6 18',
  warn: 'M12 3l10 18H2zM12 10v5M12 18v.5',
  info: 'M12 3a9 9 0 100 18 9 9 0 000-18zM12 11v6M12 7.5v.5',
});

const SE_MODELS = ['claude-sonnet-5-5', 'claude-haiku-5-5'];

// ---- settings: reading the form ----

// A number as typed: a comma is the decimal point, anything unreadable is 0.
function seNum(text) {
  const s = String(text === null || text === undefined ? '' : text).trim().replace(',', '.');
  const v = Number(s);
  return Number.isFinite(v) ? v : 0;
}

function seGet(obj, path) {
  return path.split('.').reduce((o, k) => (o && typeof o === 'object' ? o[k] : undefined), obj);
}

function seSetPath(obj, path, v) {
  const ks = path.split('.');
  let o = obj;
  for (const k of ks.slice(0, -1)) {
    if (!o[k] || typeof o[k] !== 'object') o[k] = {};
    o = o[k];
  }
  o[ks[ks.length - 1]] = v;
}

// The value of one form input by its kind (data-kind): sw, text, int, num, raw.
function seValue(n) {
  switch (n.dataset.kind) {
    case 'sw': return !!n.checked;
    case 'text': return n.value.trim();
    case 'int': return Math.round(seNum(n.value));
    case 'num': return seNum(n.value);
    default: return n.value;
  }
}

// A copy of the last settings with every input of the form put in; with the host's AI only the
// scan-images switch of the AI settings comes from the form.
function seCollect(root) {
  const out = JSON.parse(JSON.stringify(SE.s || {}));
  for (const n of root.querySelectorAll('[data-k]')) {
    const k = n.dataset.k;
    if (BKX.hubAI && k.startsWith('ai.') && k !== 'ai.images') continue;
    seSetPath(out, k, seValue(n));
  }
  if (!out.currency) out.currency = 'USD';
  return out;
}

// ---- settings: the form ----

function seField(label, input, hint) {
  return el('label', {class: 'se-f'}, el('span', {class: 'se-l', text: label}), input,
    hint ? el('span', {class: 'se-h muted small', text: hint}) : null);
}

function seInput(k, kind, attrs) {
  const v = seGet(SE.s, k);
  return el('input', Object.assign({class: 'inp', type: 'text', id: 'se-' + k.replace('.', '-'),
    'data-k': k, 'data-kind': kind, value: v === undefined || v === null ? '' : String(v)}, attrs || {}));
}

function seNumInput(k, kind) {
  return seInput(k, kind, {inputmode: kind === 'int' ? 'numeric' : 'decimal'});
}

function seSelect(k, options, selected) {
  const sel = el('select', {class: 'inp', id: 'se-' + k.replace('.', '-'), 'data-k': k, 'data-kind': 'raw'},
    options.map(([v, text]) => el('option', {value: v, text})));
  sel.value = selected;
  if (sel.value !== selected && options.length) sel.value = options[0][0];
  return sel;
}

function seSwitch(k, label) {
  return el('label', {class: 'se-sw'},
    el('input', {type: 'checkbox', id: 'se-' + k.replace('.', '-'), 'data-k': k, 'data-kind': 'sw',
      checked: !!seGet(SE.s, k)}),
    el('span', {text: label}));
}

function seCard(id, title, ...kids) {
  return el('section', {class: 'card se-card', id}, el('h3', {class: 'se-t', text: title}), kids);
}

// The mail path line: the folder found with its files, the folder looked at, or a dash.
function seMailText() {
  const m = SE.m || {};
  if (m.found) return t('se.mailFound', m.dir || '', (Array.isArray(m.files) ? m.files : []).join(', '));
  return m.dir ? t('se.mailMissing', m.dir) : '—';
}

function seMailLine() {
  const n = $('seMailLine');
  if (n) n.textContent = seMailText();
}

// The provider's name as the state line shows it.
function seProvider(p) {
  return {anthropic: 'Anthropic', gemini: 'Google Gemini', brinmar: 'Brinmar · Google Gemini'}[p] || p || '';
}

function seHubState() {
  const ai = (STATE && STATE.ai) || {};
  if (ai.status && ai.status !== 'ok') return errText({code: ai.status});
  const name = [seProvider(ai.provider), ai.model].filter(Boolean).join(' · ');
  return t('se.aiHubOn', name) + (ai.free ? ' — ' + t('se.free') : '');
}

function seImages() {
  return [seSwitch('ai.images', t('se.aiImg')), el('p', {class: 'muted small', text: t('se.aiImgD')})];
}

function seAICard() {
  const note = (key) => el('p', {class: 'se-note'}, icon('lock'), el('span', {text: t(key)}));
  if (BKX.hubAI) {
    return seCard('seAI', t('se.ai'), note('se.privHub'),
      el('div', {class: 'se-bar'}, el('span', {text: t('se.aiHubBar')}),
        el('button', {type: 'button', class: 'btn sm', id: 'seHubOpen', text: t('se.aiHubLink'),
          onclick: () => openHub('#/settings?ai=1')})),
      el('p', {id: 'seHubState', text: seHubState()}),
      seImages());
  }
  const model = seInput('ai.model', 'text', {list: 'seModels'});
  if (!model.value) model.value = SE_MODELS[0];
  const result = el('div', {id: 'seTestOut', class: 'se-test', 'aria-live': 'polite'});
  return seCard('seAI', t('se.ai'), note('se.priv'),
    seSwitch('ai.enabled', t('se.aiOn')),
    seField(t('se.aiProv'), el('input', {class: 'inp', type: 'text', readonly: true,
      value: 'Anthropic Messages API — POST /v1/messages'})),
    seField(t('se.aiKey'), seInput('ai.key', 'raw', {type: 'password', autocomplete: 'off', placeholder: 'sk-ant-…'})),
    seField(t('se.aiModel'), model, t('se.aiModelHint')),
    el('datalist', {id: 'seModels'}, SE_MODELS.map((m) => el('option', {value: m}))),
    seField(t('se.aiBase'), seInput('ai.baseUrl', 'text', {placeholder: 'https://api.anthropic.com'})),
    el('div', {class: 'se-f'}, el('span', {class: 'se-l', text: t('se.aiPrice')}),
      el('div', {class: 'se-cols2'}, seNumInput('ai.priceIn', 'num'), seNumInput('ai.priceOut', 'num'))),
    seField(t('se.aiTimeout'), seNumInput('ai.timeoutSec', 'int')),
    el('div', {class: 'row'}, el('button', {type: 'button', class: 'btn', id: 'seTest', text: t('se.aiTest'),
      onclick: () => seTest(result)}), result),
    seImages());
}

async function seTest(out) {
  const v = (id) => ($(id) ? $(id).value.trim() : '');
  put(out, el('span', {class: 'spin-sm', 'aria-busy': 'true'}));
  out.className = 'se-test';
  try {
    const r = await api('/api/ai/test', {body: {key: v('se-ai-key'), model: v('se-ai-model'), baseUrl: v('se-ai-baseUrl')}});
    out.className = 'se-test good';
    put(out, t('se.aiOk', r && r.ms !== undefined ? r.ms : 0));
  } catch (e) {
    out.className = 'se-test bad';
    put(out, errText(e));
  }
}

async function seOpenRoot() {
  try {
    await api('/api/openfolder', {body: {which: 'root'}});
  } catch (e) {
    toast(errText(e), {err: true});
  }
}

function seDraw(root, r) {
  const st = STATE || {};
  const styles = Array.isArray(st.dateStyles) ? st.dateStyles : [];
  const s = SE.s || {};
  const filled = 'Brinmar Docs\\Filled';
  const col1 = el('div', {class: 'se-col'},
    seCard('seFmt', t('se.fmt'),
      seField(t('se.dateStyle'), seSelect('dateStyle', [['auto', t('se.dateAuto')], ...styles.map((d) => [d, d])], s.dateStyle || 'auto')),
      seField(t('se.dateDef'), seSelect('dateDefault', styles.map((d) => [d, d]), s.dateDefault || '')),
      seField(t('se.time'), seSelect('timeStyle', [['HH:MM', 'HH:MM'], ['HHMM', 'HHMM']], s.timeStyle || 'HH:MM')),
      seField(t('se.legacy'), seSelect('legacyMode', [['same', t('se.legacySame')], ['x', t('se.legacyX')]],
        s.legacyMode === 'x' ? 'x' : 'same')),
      seSwitch('nameSuffix', t('se.suffix')),
      seSwitch('learn', t('se.learn'))),
    seCard('seMail', t('se.mail'),
      seSwitch('mailImport', t('se.mailOn')),
      el('p', {class: 'muted small', id: 'seMailLine', text: seMailText()}),
      seField(t('se.mailDir'), seInput('mailDir', 'text', {placeholder: t('se.mailDirPh')}))),
    seCard('seOut', t('se.out'),
      seField(t('se.out'), seInput('outDir', 'text', {placeholder: L === 'ru'
        ? 'пусто — «Документы\\' + filled + '»' : 'empty — “Documents\\' + filled + '”'})),
      el('p', {class: 'muted small', id: 'seRoot', text: t('se.root') + ': ' + (st.root || '')})));
  const col2 = el('div', {class: 'se-col'},
    seAICard(),
    seCard('seLink', t('se.link'),
      el('div', {class: 'se-cols3'},
        seField(t('se.kbps'), seNumInput('linkKbps', 'int')),
        seField(t('se.tariff'), seNumInput('tariffPerMB', 'num')),
        seField(t('se.cur'), seInput('currency', 'text')))),
    seCard('seData', t('se.data'),
      el('div', {class: 'row'},
        el('a', {class: 'btn', href: '#/ship', text: t('nav.ship')}),
        el('a', {class: 'btn', href: '#/learned', text: t('nav.learned')}),
        el('button', {type: 'button', class: 'btn', id: 'seRootOpen', text: t('se.root'), onclick: seOpenRoot}))));
  const grid = el('div', {class: 'se-grid', id: 'seGrid'}, col1, col2);
  grid.addEventListener('change', (ev) => {
    if (ev.target && ev.target.dataset && ev.target.dataset.k) SE.save(grid);
  });
  put(root, grid);
  if (r && r.q && r.q.has('ai')) setTimeout(() => {
    const card = $('seAI');
    if (card) card.scrollIntoView({block: 'start'});
  }, 100);
}

async function seSave(grid) {
  const body = seCollect(grid);
  try {
    const d = await api('/api/settings', {body});
    SE.s = (d && d.settings) || SE.s;
    SE.m = (d && d.mail) || SE.m;
    seMailLine();
    const key = grid.querySelector('[data-k="ai.key"]');
    if (key && key.value === seGet(body, 'ai.key')) key.value = seGet(SE.s, 'ai.key') || '';
    try {
      await loadState();
      renderChrome();
    } catch (e) {
      console.warn(e);
    }
    toast(t('se.saved'), {ms: 1600});
  } catch (e) {
    toast(errText(e), {err: true});
  }
}

VIEWS.settings = {
  title: () => t('se.t'),
  sub: () => t('se.sub'),
  async render(root, r, stale) {
    const seq = ++SE.seq;
    SE.root = root;
    SE.save = debounce(seSave, 350);
    const d = await api('/api/settings');
    if ((stale && stale()) || seq !== SE.seq) return;
    SE.s = (d && d.settings) || {};
    SE.m = (d && d.mail) || {};
    seDraw(root, r);
  },
  // Through the view's render member, so whatever wraps it draws again too.
  relang(r) {
    const root = SE.root;
    if (!root) return;
    const seq = SE.seq + 1;
    VIEWS.settings.render(root, r, () => SE.seq !== seq || SE.root !== root).catch((e) => console.warn(e));
  },
  leave() {
    SE.root = null;
  },
};

// ---- diagnostics ----

function dgArg(a) {
  const s = String(a);
  return has('r.' + s) ? t('r.' + s) : s;
}

const DG_ICONS = {ok: 'ok', fail: 'fail', warn: 'warn'};

function dgDraw() {
  const list = DG.root && DG.root.querySelector('#dgList');
  if (!list) return;
  if (DG.err) {
    put(list, el('div', {class: 'dg-line fail', role: 'alert'}, icon('fail'), el('b', {text: errText(DG.err)})));
    return;
  }
  if (!DG.items) {
    put(list, el('div', {class: 'spinner'}));
    return;
  }
  put(list, DG.items.map((it) => el('div', {class: 'dg-line ' + (it.status || 'info'), dataset: {id: it.id || ''}},
    icon(DG_ICONS[it.status] || 'info'),
    el('b', {text: t(it.code, ...(Array.isArray(it.args) ? it.args : []).map(dgArg))}))));
}

async function dgRun(stale) {
  const root = DG.root;
  DG.items = null;
  DG.err = null;
  dgDraw();
  try {
    const d = await api('/api/diag');
    if ((stale && stale()) || DG.root !== root) return;
    DG.items = Array.isArray(d) ? d : [];
  } catch (e) {
    if ((stale && stale()) || DG.root !== root) return;
    DG.err = e;
  }
  dgDraw();
  await refreshStatus(true);
}

function dgFrame(root) {
  put(root, el('section', {class: 'card dg-card'},
    el('div', {class: 'row dg-head'}, el('h3', {class: 'se-t', text: t('dg.t')}),
      el('button', {type: 'button', class: 'btn', id: 'dgRun', text: t('dg.run'), onclick: () => dgRun()})),
    el('div', {id: 'dgList'})));
}

VIEWS.diag = {
  title: () => t('dg.t'),
  sub: () => t('dg.sub'),
  async render(root, r, stale) {
    DG.root = root;
    dgFrame(root);
    await dgRun(stale);
  },
  relang() {
    if (!DG.root) return;
    dgFrame(DG.root);
    dgDraw();
  },
  leave() {
    DG.root = null;
  },
};

addI18n({
  'se.t': ['Настройки', 'Settings'],
  'se.sub': ['Форматы, данные, ИИ-помощник', 'Formats, data, AI helper'],
  'se.fmt': ['Даты и файлы', 'Dates and files'],
  'se.dateStyle': ['Формат дат', 'Date format'],
  'se.dateAuto': ['Авто — как в бланке', 'Auto — as on the form'],
  'se.dateDef': ['Если в бланке не видно формата', 'If the form shows no format'],
  'se.time': ['Время', 'Time'],
  'se.legacy': ['Старые .doc/.xls сохранять', 'Save legacy .doc/.xls as'],
  'se.legacySame': ['в том же формате (через Office)', 'the same format (via Office)'],
  'se.legacyX': ['как .docx / .xlsx', 'as .docx / .xlsx'],
  'se.suffix': ['Добавлять название судна к имени файла', 'Add the vessel name to the file name'],
  'se.learn': ['Учиться на моих исправлениях', 'Learn from my corrections'],
  'se.mail': ['Brinmar Mail', 'Brinmar Mail'],
  'se.mailOn': ['Брать данные из Brinmar Mail (только чтение)', 'Use Brinmar Mail data (read-only)'],
  'se.mailDir': ['Папка данных Brinmar Mail', 'Brinmar Mail data folder'],
  'se.mailDirPh': ['пусто — найти автоматически', 'empty — detect automatically'],
  'se.mailFound': ['Найдена: {0} ({1})', 'Found: {0} ({1})'],
  'se.mailMissing': ['Не найдена: {0}', 'Not found: {0}'],
  'se.out': ['Папка для заполненных', 'Folder for filled forms'],
  'se.ai': ['ИИ-помощник (когда есть интернет)', 'AI helper (when online)'],
  'se.aiOn': ['Включить ИИ-помощник', 'Enable the AI helper'],
  'se.aiProv': ['Сервис', 'Provider'],
  'se.aiKey': ['Ключ API', 'API key'],
  'se.aiModel': ['Модель', 'Model'],
  'se.aiModelHint': ['claude-haiku-5-5 — дешевле', 'claude-haiku-5-5 — cheaper'],
  'se.aiBase': ['Свой адрес сервиса (необязательно)', 'Base URL override (optional)'],
  'se.aiTest': ['Проверить подключение', 'Test connection'],
  'se.aiHubLink': ['Открыть', 'Open'],
  'se.aiHubOn': ['Сейчас: {0}', 'Now: {0}'],
  'se.aiHubBar': ['ИИ настраивается в «Настройки Brinmar → ИИ-помощник».',
    'The AI is configured in “Brinmar Settings → AI helper”.'],
  'se.free': ['бесплатно', 'free'],
  'se.aiImg': ['Разрешить отправлять изображения страниц сканов', 'Allow sending images of scanned pages'],
  'se.aiImgD': ['Отдельное согласие: для сканов ИИ увидит страницу целиком — вместе с тем, что на ней напечатано.',
    'Separate opt-in: for scans the AI sees the whole page — including anything printed on it.'],
  'se.aiPrice': ['Цена, USD за 1 млн токенов (вход / выход)', 'Price, USD per 1M tokens (in / out)'],
  'se.aiTimeout': ['Ждать ответа, сек', 'Timeout, s'],
  'se.aiOk': ['Подключение работает ({0} мс)', 'Connection works ({0} ms)'],
  'se.priv': ['По умолчанию ИИ получает только подписи бланка, его структуру и названия полей карточки — никаких данных судна и экипажа. Он отвечает, какое поле к какой подписи; значения подставляет программа. Подтверждённые подсказки запоминаются — в следующий раз без интернета.',
    'By default the AI receives only the form labels, its structure and the names of ship-file fields — no ship or crew data. It answers which field fits which label; the program fills in the values. Confirmed suggestions are remembered — next time without internet.'],
  'se.privHub': ['ИИ получает только подписи бланка, его структуру и названия полей карточки — никаких данных судна и экипажа. Подтверждённые подсказки запоминаются — в следующий раз без интернета.',
    'The AI receives only the form labels, its structure and the names of ship-file fields — no ship or crew data. Confirmed suggestions are remembered — next time without internet.'],
  'se.link': ['Канал связи (для расчёта трафика)', 'Satellite link (for traffic estimates)'],
  'se.kbps': ['Скорость, кбит/с', 'Speed, kbit/s'],
  'se.tariff': ['Тариф за 1 МБ', 'Tariff per MB'],
  'se.cur': ['Валюта', 'Currency'],
  'se.data': ['Данные', 'Data'],
  'se.root': ['Папка программы', 'Program folder'],
  'se.saved': ['Настройки сохранены', 'Settings saved'],
  'dg.t': ['Проверка', 'Diagnostics'],
  'dg.sub': ['Office, Outlook, Brinmar Mail, ИИ', 'Office, Outlook, Brinmar Mail, AI'],
  'dg.run': ['Проверить ещё раз', 'Check again'],
  'dg.system': ['Система: {0} · Brinmar Docs {1} ({2})', 'System: {0} · Brinmar Docs {1} ({2})'],
  'dg.folder': ['Папка программы доступна: {0}', 'Program folder is writable: {0}'],
  'dg.folderBad': ['Не удаётся писать в папку {0}: {1}', 'Cannot write to {0}: {1}'],
  'dg.word': ['Microsoft Word: {0} — старые .doc откроются', 'Microsoft Word: {0} — legacy .doc files open'],
  'dg.wordLO': ['Word не найден — .doc откроет LibreOffice ({0})', 'Word not found — .doc opens via LibreOffice ({0})'],
  'dg.wordNo': ['Word не найден — старые .doc не открыть (.docx работают без Office)',
    'Word not found — legacy .doc cannot be opened (.docx works without Office)'],
  'dg.excel': ['Microsoft Excel: {0} — старые .xls откроются', 'Microsoft Excel: {0} — legacy .xls files open'],
  'dg.excelLO': ['Excel не найден — .xls откроет LibreOffice ({0})', 'Excel not found — .xls opens via LibreOffice ({0})'],
  'dg.excelNo': ['Excel не найден — старые .xls не открыть (.xlsx работают без Office)',
    'Excel not found — legacy .xls cannot be opened (.xlsx works without Office)'],
  'dg.outlook': ['Outlook подключён ({0})', 'Outlook connected ({0})'],
  'dg.outlookMock': ['Outlook: демо-ящик', 'Outlook: demo mailbox'],
  'dg.outlookClosed': ['Классический Outlook установлен — откроется, когда понадобится',
    'Classic Outlook installed — opens when needed'],
  'dg.outlookFile': ['Без Outlook ({0}): письмо агенту сохранится как .eml',
    'No Outlook ({0}): the e-mail to the agent is saved as .eml'],
  'dg.outlookErr': ['Outlook не отвечает: {0}', 'Outlook not responding: {0}'],
  'dg.outlookNo': ['Классический Outlook не найден', 'Classic Outlook not found'],
  'dg.mail': ['Brinmar Mail найден: {0} — полей {1}, экипаж {2}, сертификатов {3}',
    'Brinmar Mail found: {0} — {1} {1|field|fields}, crew {2}, {3} {3|certificate|certificates}'],
  'dg.mailNo': ['Brinmar Mail не найден ({0}) — карточку судна заполните вручную',
    'Brinmar Mail not found ({0}) — fill in the ship file by hand'],
  'dg.aiHub': ['ИИ приложения Brinmar: {0}', 'Brinmar AI: {0}'],
  'dg.aiHubOff': ['ИИ приложения Brinmar недоступен — Настройки Brinmar → ИИ-помощник',
    'Brinmar AI is not available — Brinmar Settings → AI helper'],
  'dg.aiOff': ['ИИ-помощник выключен — всё работает без интернета', 'AI helper is off — everything works offline'],
  'dg.aiNoKey': ['ИИ включён, но нет ключа API', 'AI enabled but no API key'],
  'dg.aiOk': ['ИИ: {0}, проверен {1}', 'AI: {0}, tested {1}'],
  'dg.aiUntested': ['ИИ: {0} — подключение ещё не проверено', 'AI: {0} — connection not tested yet'],
  'dg.learned': ['Выучено: бланков {0}, подписей {1}, ответов {2}', 'Learned: {0} {0|form|forms}, {1} {1|label|labels}, {2} {2|answer|answers}'],
  'dg.browser': ['Окно программы: Edge/Chrome найден', 'App window: Edge/Chrome found'],
  'dg.browserNo': ['Edge/Chrome не найден — откроется браузер по умолчанию', 'Edge/Chrome not found — the default browser opens'],
  'r.newOutlook': ['новый Outlook', 'new Outlook'],
  'r.noOutlook': ['Outlook не установлен', 'Outlook not installed'],
  'r.mock': ['демо', 'demo'],
});
