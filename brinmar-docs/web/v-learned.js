// The learning page (#/learned): the learned forms, labels and answers, their deletion with undo,
// and the export and import of the learning between ships. Every text from the server is set
// as text, never as markup.
'use strict';

var LN = {data: null, tab: '', keys: null, keysAsked: null, root: null, delProto: null};

const LN_TABS = ['templates', 'synonyms', 'answers'];
const LN_KIND = {templates: 'template', synonyms: 'synonym', answers: 'answer'};

// The key list, asked once per page load (again only after a failure).
function lnKeys() {
  if (!LN.keysAsked) {
    LN.keysAsked = api('/api/keys').then((list) => {
      LN.keys = new Map((Array.isArray(list) ? list : []).map((k) => [k.key, k]));
    }).catch(() => {
      LN.keysAsked = null;
    });
  }
  return LN.keysAsked;
}

// A key's title in the interface language; the bare key when the list does not know it.
function lnKeyTitle(key) {
  const k = LN.keys && LN.keys.get(key);
  return (k && (L === 'ru' ? k.ru || k.en : k.en || k.ru)) || key;
}

// The format icon of a template: "d", "x", "p"; "doc" and "xls" carry the legacy mark.
function lnFmtIcon(format) {
  const f = String(format || '');
  if (f === 'doc' || f === 'xls') return fmtIcon('', '', f);
  const ext = {d: 'docx', docx: 'docx', x: 'xlsx', xlsx: 'xlsx', p: 'pdf'}[f] || f;
  return fmtIcon('.' + ext, '', '');
}

function lnCount(kind) {
  const c = (LN.data && LN.data.counts) || {};
  return Number(c[kind]) || 0;
}

function lnTiles() {
  const tile = (n, ru, en) => el('div', {class: 'tile'}, el('b', {text: nf(n, 0)}),
    el('span', {text: pluralWord(n, ru, en)}));
  return el('div', {class: 'tiles'},
    tile(lnCount('templates'), ['известный бланк', 'известных бланка', 'известных бланков'], ['known form', 'known forms']),
    tile(lnCount('fields'), ['запомненное поле', 'запомненных поля', 'запомненных полей'], ['remembered field', 'remembered fields']),
    tile(lnCount('synonyms'), ['выученная подпись', 'выученные подписи', 'выученных подписей'], ['learned label', 'learned labels']),
    tile(lnCount('answers'), ['запомненный ответ', 'запомненных ответа', 'запомненных ответов'], ['remembered answer', 'remembered answers']));
}

function lnList(tab) {
  const d = LN.data || {};
  return Array.isArray(d[tab]) ? d[tab] : [];
}

// A delete button; its click is taken by the list (lnClick).
function lnDelButton(tab, id) {
  const b = LN.delProto.cloneNode(true);
  b.dataset.kind = LN_KIND[tab];
  b.dataset.id = id;
  return b;
}

function lnClick(ev) {
  const b = ev.target.closest && ev.target.closest('.ln-del');
  if (b) lnDelete(b.dataset.kind, b.dataset.id);
}

function lnTemplates() {
  const rows = lnList('templates');
  if (!rows.length) return el('div', {class: 'empty', text: t('ln.emptyTpl')});
  return el('div', {class: 'lr-list'}, rows.map((r) => el('div', {class: 'lr-row', dataset: {id: r.id}},
    lnFmtIcon(r.format),
    el('div', {class: 'lr-main'},
      el('div', {class: 'lr-name'}, el('span', {text: r.title || r.name || ''}),
        r.fleet ? el('span', {class: 'badge fleet', text: t('ln.fleet')}) : null),
      el('div', {class: 'lr-files', text: (Array.isArray(r.files) ? r.files : []).join(', ')})),
    el('div', {class: 'lr-meta'},
      el('div', {text: t('ln.fields', Number(r.fields) || 0) + ' · ' + t('ln.used', Number(r.uses) || 0)}),
      el('div', {class: 'muted', text: fmtDT(r.updated)})),
    lnDelButton('templates', r.id))));
}

const LN_SRC = {master: 'ln.src.master', ai: 'ln.src.ai', import: 'ln.src.import'};

function lnFrom(name) {
  return name ? el('div', {class: 'lr-sub', text: t('ln.from', name)}) : null;
}

// A table of rows: a grid per row, so rows off screen cost no layout (content-visibility).
function lnTable(heads, rows, cells) {
  return el('div', {class: 'lg', role: 'table'},
    el('div', {class: 'lg-row lg-head', role: 'row'}, heads.map((h) => el('div', {role: 'columnheader', text: h})),
      el('div', {role: 'columnheader'})),
    rows.map((r) => el('div', {class: 'lg-row', role: 'row', dataset: {id: r.id}},
      cells(r).map((c) => el('div', {role: 'cell'}, c)))));
}

function lnSynonyms() {
  const rows = lnList('synonyms');
  if (!rows.length) return el('div', {class: 'empty', text: t('ln.emptySyn')});
  return lnTable([t('ln.colLabel'), t('ln.colKey'), t('ln.colWhen')], rows, (r) => [
    [el('div', {class: 'lr-name', text: r.label || ''}), r.ctx ? el('div', {class: 'lr-sub', text: t('ln.ctx', r.ctx)}) : null],
    [el('div', {text: lnKeyTitle(r.key)}),
      el('div', {class: 'lr-sub', text: LN_SRC[r.src] ? t(LN_SRC[r.src]) : r.src || ''}), lnFrom(r.from)],
    el('span', {class: 'muted', text: fmtDT(r.at)}),
    lnDelButton('synonyms', r.id)]);
}

function lnAnswers() {
  const rows = lnList('answers');
  if (!rows.length) return el('div', {class: 'empty', text: t('ln.emptyAns')});
  return lnTable([t('ln.colLabel'), t('ln.colValue'), t('ln.colWhen')], rows, (r) => [
    [el('div', {class: 'lr-name', text: r.label || ''}), lnFrom(r.from)],
    [el('div', {text: r.value || ''}), r.key ? el('div', {class: 'lr-sub', text: lnKeyTitle(r.key)}) : null],
    el('span', {class: 'muted', text: fmtDT(r.at)}),
    lnDelButton('answers', r.id)]);
}

function lnBody(tab) {
  return tab === 'synonyms' ? lnSynonyms() : tab === 'answers' ? lnAnswers() : lnTemplates();
}

function lnTab(tab) {
  LN.tab = tab;
  const q = new URLSearchParams(ROUTE.q);
  q.set('tab', tab);
  ROUTE = Object.assign({}, ROUTE, {q});
  history.replaceState(null, '', '#/learned?' + q.toString());
  routePosted(setTitle());
  lnDraw();
}

function lnDraw() {
  const root = LN.root;
  if (!root) return;
  LN.delProto = el('button', {type: 'button', class: 'btn sm ghost ln-del', 'aria-label': t('c.delete'),
    title: t('c.delete')});
  const tabs = el('div', {class: 'tabs', role: 'tablist'}, LN_TABS.map((tab) =>
    el('button', {type: 'button', class: 'tab', role: 'tab', dataset: {tab},
      'aria-selected': tab === LN.tab ? 'true' : 'false', onclick: () => lnTab(tab)},
    t('ln.tab.' + tab), el('span', {class: 'n', text: nf(lnList(tab).length, 0)}))));
  put(root,
    lnTiles(),
    el('div', {class: 'lr-acts'},
      el('button', {type: 'button', class: 'btn', id: 'lnExport', onclick: () => download('/api/learned/export')},
        icon('download'), t('ln.export')),
      el('button', {type: 'button', class: 'btn', id: 'lnImport', onclick: lnImport}, icon('upload'), t('ln.import'))),
    el('div', {class: 'card'}, tabs, el('div', {class: 'ln-body', role: 'tabpanel', onclick: lnClick}, lnBody(LN.tab))),
    el('p', {class: 'note', text: t('ln.note')}));
}

async function lnReload() {
  const [d] = await Promise.all([api('/api/learned'), loadState().catch(() => null)]);
  LN.data = d || {};
  renderNav();
  if (ROUTE.name === 'learned') lnDraw();
}

async function lnDelete(kind, id) {
  try {
    await api('/api/learned/delete', {body: {kind, id}});
    await lnReload();
  } catch (e) {
    return toastErr(e);
  }
  toast(t('ln.deleted'), {action: {label: t('ln.undo'), fn: async () => {
    try {
      await api('/api/learned/delete', {body: {kind, id, undo: true}});
      await lnReload();
    } catch (e) {
      toastErr(e);
    }
  }}});
}

async function lnImport() {
  const text = await pickJSON();
  if (text === null) return;
  try {
    const r = await api('/api/learned/import', {body: text});
    const a = (r && r.added) || {};
    toast(t('ln.added', Number(a.templates) || 0, Number(a.synonyms) || 0));
    await lnReload();
  } catch (e) {
    toastErr(e);
  }
}

VIEWS.learned = {
  title: () => t('ln.title'),
  sub: () => t('ln.sub'),
  async render(root, r, stale) {
    const [d] = await Promise.all([api('/api/learned'), lnKeys()]);
    if (stale()) return;
    const want = r.q.get('tab');
    LN.tab = LN_TABS.includes(want) ? want : LN.tab || 'templates';
    LN.data = d || {};
    LN.root = root;
    lnDraw();
  },
  relang() {
    lnDraw();
  },
  leave() {
    LN.root = null;
  },
};

addI18n({
  'ln.title': ['Что программа выучила', 'What the program has learned'],
  'ln.sub': ['Память бланков, подписей и ответов — работает без интернета',
    'Memory of forms, labels and answers — works offline'],
  'ln.tab.templates': ['Бланки', 'Forms'],
  'ln.tab.synonyms': ['Подписи', 'Labels'],
  'ln.tab.answers': ['Ответы', 'Answers'],
  'ln.fleet': ['с другого судна', 'from another ship'],
  'ln.fields': [(n) => nf(n, 0) + ' ' + ruPl(n, 'поле', 'поля', 'полей'), (n) => nf(n, 0) + (n === 1 ? ' field' : ' fields')],
  'ln.used': ['использован {0}×', 'used {0}×'],
  'ln.emptyTpl': ['Пока пусто. После «Сохранить заполненные» бланк запоминается — в следующий раз он заполнится по памяти.',
    'Nothing yet. After “Save filled” the form is remembered — next time it fills from memory.'],
  'ln.emptySyn': ['Когда вы выбираете ключ для незнакомой подписи, она запоминается для всех бланков.',
    'When you choose a key for an unknown label, it is remembered for all forms.'],
  'ln.emptyAns': ['То, что вы вводите там, где нет ключа, будет предложено в следующий раз.',
    'What you type where there is no key is suggested next time.'],
  'ln.colLabel': ['Подпись в бланке', 'Label on the form'],
  'ln.colKey': ['Поле судового файла', 'Ship-file field'],
  'ln.colValue': ['Значение', 'Value'],
  'ln.colWhen': ['Когда', 'When'],
  'ln.ctx': ['в разделе «{0}»', 'in section “{0}”'],
  'ln.from': ['из «{0}»', 'from “{0}”'],
  'ln.src.master': ['капитан', 'master'],
  'ln.src.ai': ['ИИ', 'AI'],
  'ln.src.import': ['другое судно', 'another ship'],
  'ln.deleted': ['Удалено', 'Deleted'],
  'ln.undo': ['Отменить', 'Undo'],
  'ln.export': ['Выгрузить обучение', 'Export learning'],
  'ln.import': ['Загрузить обучение', 'Import learning'],
  'ln.added': ['Добавлено: бланков {0}, подписей {1}', 'Added: {0} {0|form|forms}, {1} {1|label|labels}'],
  'ln.note': ['Одно судно учит весь флот: выгрузите обучение и загрузите его на другом судне. Значения, введённые вручную, не передаются.',
    'One ship teaches the fleet: export the learning and import it on another ship. Values typed by hand are not transferred.'],
});
