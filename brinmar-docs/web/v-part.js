// The ship page's particulars panel: documents imported (picked, dropped or the demo's samples),
// their values reviewed against the ship file and accepted, scans recognised on this computer,
// the ship's folder searched, and what the ship file lacks grouped by the document that holds
// it. File names, labels and values come from documents: they are set as text, never as markup.
'use strict';

var PT = {needs: null, samples: null, view: null, dlg: null, filter: 'changes', ocr: false};

const PT_ACCEPT = '.pdf,.docx,.docm,.xlsx,.xlsm,.txt,.jpg,.jpeg,.png,.tif,.tiff';

function ptStyle() {
  if ($('ptStyle')) return;
  document.head.appendChild(el('style', {id: 'ptStyle', text: [
    '.pt-files{display:flex;flex-direction:column;gap:4px;margin-bottom:10px}',
    '.pt-file{display:flex;gap:8px;align-items:center;flex-wrap:wrap}',
    '.pt-counts{display:flex;gap:12px;flex-wrap:wrap;margin:6px 0}',
    '.pt-item{display:grid;grid-template-columns:auto 1fr auto;gap:4px 10px;padding:8px 0;border-top:1px solid var(--line,#ddd)}',
    '.pt-item .pt-v{width:100%}',
    '.pt-sub{font-size:.9em;opacity:.8}',
    '.pt-alts{display:flex;gap:6px;flex-wrap:wrap}',
    '.pt-conf{display:inline-block;width:80px;height:6px;border-radius:3px;background:var(--line,#ddd);vertical-align:middle;margin-right:6px}',
    '.pt-conf>span{display:block;height:100%;border-radius:3px}',
    '.pt-c-g>span{background:#2e9d57}.pt-c-y>span{background:#d9a400}.pt-c-r>span{background:#c8402f}',
    '.pt-panel{margin:10px 0}.pt-group{margin:6px 0}.pt-group h4{margin:4px 0}',
    '.pt-filter{display:flex;gap:4px;margin:6px 0}.pt-filter .on{font-weight:600;border-color:currentColor}',
    '.pt-samples{display:flex;gap:6px;flex-wrap:wrap;align-items:center;margin:6px 0}',
  ].join('')}));
}

function ptKind(k) {
  return has('pt.kind.' + k) ? t('pt.kind.' + k) : k;
}

function ptName(o) {
  return (L === 'ru' ? o.ru || o.en : o.en || o.ru) || o.key;
}

// ---- picking and uploading ----

// Files picked by the user; an empty list when none.
function ptPickFiles() {
  return new Promise((resolve) => {
    const inp = el('input', {type: 'file', multiple: true, accept: PT_ACCEPT, class: 'hidden', id: 'ptPick'});
    inp.style.display = 'none';
    document.body.appendChild(inp);
    const done = (files) => {
      inp.remove();
      resolve(files);
    };
    inp.addEventListener('change', () => done(Array.from(inp.files || [])));
    inp.addEventListener('cancel', () => done([]));
    inp.click();
  });
}

async function ptImport(id) {
  const files = await ptPickFiles();
  if (files.length) await ptUpload(files, id);
}

// Sends the files (Office lock files left out) into the upload import `id`, or a new one.
async function ptUpload(files, id) {
  const list = files.filter((f) => f && f.name && !f.name.startsWith('~$'));
  if (!list.length) return;
  const form = new FormData();
  if (id) form.append('id', id);
  for (const f of list) form.append('files', f, f.name);
  try {
    ptShow(await api('/api/ship/particulars/upload', {form}));
  } catch (e) {
    toastErr(e);
  }
}

// Files dropped on the ship page come here (v-home.js asks ptDropHere first).
function ptDropHere() {
  return ROUTE.name === 'ship';
}
function ptDrop(files) {
  return ptUpload(Array.from(files || []), PT.view && ptOpen(PT.view) ? PT.view.id : '');
}

async function ptSample(name) {
  try {
    ptShow(await api('/api/ship/particulars/sample', {body: {name, id: PT.view && ptOpen(PT.view) ? PT.view.id : ''}}));
  } catch (e) {
    toastErr(e);
  }
}

async function ptSamples() {
  if (PT.samples === null) {
    try {
      const r = await api('/api/ship/particulars/samples');
      PT.samples = r && r.demo && Array.isArray(r.samples) ? r.samples : [];
    } catch (e) {
      PT.samples = [];
    }
  }
  return PT.samples;
}

// An upload import documents may still be added to.
function ptOpen(v) {
  return v.source === 'upload' && !v.applied;
}

// ---- the review ----

function ptFileErr(code) {
  return has('pt.err.' + code) ? t('pt.err.' + code) : code;
}

function ptFiles(v) {
  return el('div', {class: 'pt-files'}, (v.files || []).map((f) => el('div', {class: 'pt-file', dataset: {n: String(f.n)}},
    fmtIcon(f.name, f.kind === 'pdf' && f.via === 'scan' ? 'scan' : '', f.kind === 'legacy' ? 'legacy' : ''),
    el('span', {class: 'pt-fname', text: f.name}),
    f.docKind ? el('span', {class: 'badge', text: ptKind(f.docKind)}) : null,
    f.via ? el('span', {class: 'muted', text: t('pt.via.' + f.via)}) : null,
    el('span', {class: 'muted', text: t('pt.fields', f.fields || 0)}),
    f.err ? el('span', {class: 'badge bad', text: ptFileErr(f.err)}) : null,
    f.needOcr ? el('span', {class: 'badge', text: t('pt.waitOCR')}) : null)));
}

function ptConf(c) {
  const cls = c >= 0.9 ? 'pt-c-g' : c >= 0.7 ? 'pt-c-y' : 'pt-c-r';
  const bar = el('span', {class: 'pt-conf ' + cls, title: Math.round(c * 100) + '%'}, el('span'));
  bar.firstChild.style.width = Math.round(c * 100) + '%';
  return el('span', {class: 'pt-confw'}, bar, el('span', {class: 'muted', text: Math.round(c * 100) + '%'}));
}

function ptNote(it) {
  if (!it.note) return null;
  const raw = it.raw || '';
  const key = {conv: 'pt.n.conv', mm: 'pt.n.mm', unit_kept: 'pt.n.unit', imo_check: 'pt.n.imo', cert: 'pt.n.cert'}[it.note];
  return el('div', {class: 'pt-sub pt-note', text: key ? t(key, raw) : it.note});
}

function ptFileOfs(v) {
  const m = {};
  for (const f of v.files || []) m[f.name] = f;
  return m;
}

// One review row; its controls are kept on the row for the accept buttons.
function ptItem(it, files) {
  const date = it.type === 'date';
  const shown = date ? fmtIsoDate(it.v) : it.v;
  const box = el('input', {type: 'checkbox', class: 'pt-check', 'aria-label': ptName(it), disabled: it.state === 'same'});
  box.checked = !!it.check && it.state !== 'same';
  const input = el('input', {class: 'inp pt-v', type: 'text', 'aria-label': ptName(it)});
  input.value = shown;
  const row = el('div', {class: 'pt-item', dataset: {key: it.key, state: it.state}});
  row.ptRead = () => ({key: it.key, v: input.value === shown ? it.v : input.value.trim(), file: row.ptFile});
  row.ptBox = box;
  row.ptFile = it.file;
  input.addEventListener('input', () => {
    if (it.state !== 'same') box.checked = true;
  });
  const f = files[it.file];
  const where = it.file + (it.page && (f && (f.kind === 'pdf' || (f.pages || 0) > 1)) ? ' · ' + t('pt.page', it.page) : '');
  const chip = el('span', {class: 'badge pt-state', text: it.conflict ? t('pt.conflict') : t('pt.state.' + it.state)});
  const alts = (it.alts || []).map((a) => el('button', {type: 'button', class: 'btn sm ghost pt-alt',
    text: (date ? fmtIsoDate(a.v) : a.v) + ' — ' + a.file, onclick: () => {
      input.value = a.v;
      row.ptFile = a.file;
      if (it.state !== 'same') box.checked = true;
    }}));
  put(row, box,
    el('div', {},
      el('div', {class: 'pt-name', text: ptName(it)}),
      it.label ? el('div', {class: 'pt-sub', text: t('pt.inDoc', it.label)}) : null,
      el('div', {class: 'pt-sub muted', text: where}),
      input, ptNote(it),
      alts.length ? el('div', {class: 'pt-alts'}, el('span', {class: 'pt-sub', text: t('pt.alts')}), alts) : null,
      it.old ? el('div', {class: 'pt-sub pt-old'}, t('pt.old', date ? fmtIsoDate(it.old) : it.old), ' ', ptBadge(it.oldSrc)) : null),
    el('div', {}, chip, el('div', {}, ptConf(Number(it.conf) || 0))));
  return row;
}

// A source badge that knows values taken from documents.
function ptBadge(src) {
  return src === 'doc' ? el('span', {class: 'badge src-doc', text: t('pt.src.doc')}) : srcBadge(src);
}

function ptRows() {
  return PT.dlg ? Array.from(PT.dlg.el.querySelectorAll('.pt-item')) : [];
}

function ptSelectedLabel() {
  return t('pt.acceptSel', ptRows().filter((r) => r.ptBox.checked).length);
}

function ptBody(v) {
  const files = ptFileOfs(v);
  const items = Array.isArray(v.items) ? v.items : [];
  const list = el('div', {class: 'pt-items'});
  const draw = () => put(list, items.filter((it) => PT.filter === 'all' || it.state !== 'same').map((it) => ptItem(it, files)));
  draw();
  const filter = el('div', {class: 'seg pt-filter'}, ['changes', 'all'].map((f) => el('button', {type: 'button',
    class: 'btn sm' + (PT.filter === f ? ' on' : ''), dataset: {f}, text: t('pt.f.' + f), onclick: (ev) => {
      PT.filter = f;
      for (const b of filter.children) b.classList.toggle('on', b.dataset.f === f);
      draw();
      ptCount();
    }})));
  list.addEventListener('change', ptCount);
  let empty = null;
  if (!items.length && !v.scans) empty = el('p', {class: 'empty', text: t('pt.none')});
  else if (items.length && items.every((it) => it.state === 'same')) empty = el('p', {class: 'empty', text: t('pt.allKnown')});
  const samples = ptOpen(v) && PT.samples && PT.samples.length ?
    el('div', {class: 'pt-samples'}, el('span', {class: 'muted', text: t('pt.samples')}),
      PT.samples.map((n) => el('button', {type: 'button', class: 'btn sm', text: n, onclick: () => ptSample(n)}))) : null;
  return el('div', {class: 'pt-review'},
    ptFiles(v),
    el('div', {id: 'ptProgress', class: 'muted'}),
    el('div', {class: 'pt-counts'},
      el('span', {text: t('pt.cNew', v.new || 0)}), el('span', {text: t('pt.cDiff', v.differs || 0)}),
      el('span', {text: t('pt.cConf', v.conflicts || 0)}), el('span', {text: t('pt.cSame', v.same || 0)})),
    samples, filter, empty, list);
}

function ptCount() {
  const b = PT.dlg && PT.dlg.el.querySelector('button[data-pt="sel"]');
  if (b) b.textContent = ptSelectedLabel();
}

// Shows the review of an import, replacing an open one, and recognises its waiting scans.
async function ptShow(v) {
  if (!v || !v.id) return;
  ptStyle();
  PT.view = v;
  if (ptOpen(v)) await ptSamples();
  const body = ptBody(v);
  const buttons = [
    {label: t('pt.notNow')},
    {label: t('pt.acceptSel', 0), primary: true, fn: () => ptAccept(false)},
    {label: t('pt.acceptAll'), fn: () => ptAccept(true)},
  ];
  if (ptOpen(v)) buttons.push({label: t('pt.another'), keep: true, fn: () => ptImport(v.id)});
  if (PT.dlg) {
    const dlg = PT.dlg;
    PT.dlg = null;
    dlg.close();
  }
  const dlg = modal({title: v.source === 'folder' ? t('pt.titleFolder') : t('pt.title'), body, buttons, wide: true,
    onClose: () => {
      if (PT.dlg === dlg) PT.dlg = null;
    }});
  PT.dlg = dlg;
  const foot = dlg.el.querySelectorAll('.modal-foot button');
  if (foot[1]) foot[1].dataset.pt = 'sel';
  if (foot[2]) foot[2].dataset.pt = 'all';
  if (foot[3]) foot[3].dataset.pt = 'more';
  ptCount();
  if (v.scans > 0) ptRecognise(v).catch((e) => console.warn(e));
}

async function ptAccept(all) {
  const rows = ptRows();
  const pick = all ? rows.filter((r) => r.dataset.state !== 'same') : rows.filter((r) => r.ptBox.checked);
  if (all && PT.view) {
    // Items hidden by the filter count too.
    const differs = (PT.view.items || []).filter((it) => it.state === 'differs').length;
    if (differs && !(await confirmBox(t('pt.acceptAll'), t('pt.replaceQ', differs), t('pt.acceptAll')))) return false;
  }
  if (!pick.length) {
    toast(t('pt.nothing'));
    return false;
  }
  try {
    const r = await api('/api/ship/particulars/apply', {body: {id: PT.view.id, items: pick.map((row) => row.ptRead())}});
    toast(t('pt.saved', (r && r.applied) || 0));
    await reloadShip();
  } catch (e) {
    toastErr(e);
    return false;
  }
  return true;
}

// ---- scans recognised in this browser ----

async function ptRecognise(v) {
  if (PT.ocr) return;
  PT.ocr = true;
  try {
    if (typeof ocrLoad === 'function') await ocrLoad();
    if (!window.BXOCR || typeof window.BXOCR.ocrFile !== 'function') return;
    let view = v;
    for (const f of (v.files || []).filter((x) => x.needOcr)) {
      const url = apiURL('/api/ship/particulars/scan') + '?id=' + encodeURIComponent(v.id) + '&n=' + f.n;
      let pages = [], err = '';
      try {
        pages = await window.BXOCR.ocrFile({base: BKX.base, token: BKX.token}, url, {id: v.id, name: f.name}, (m) => {
          const p = $('ptProgress');
          if (p && m && m.type === 'bkx-ocr') p.textContent = t('pt.ocr', f.name, m.page, m.pages);
        }) || [];
      } catch (e) {
        err = String((e && e.message) || e || 'ocr');
      }
      view = await api('/api/ship/particulars/ocr', {body: {id: v.id, n: f.n, pages, err}});
    }
    PT.ocr = false;
    if (PT.view && PT.view.id === v.id) await ptShow(view);
  } finally {
    PT.ocr = false;
  }
}

// ---- the ship's folder ----

async function ptFolder() {
  try {
    const s = await api('/api/ship/fromfolder', {body: {}});
    toast(t('pt.folderDone', s.files || 0, s.found || 0, s.new || 0));
    if (s && s.id) await ptReview(s.id);
  } catch (e) {
    if (e && e.code === 'no_folder') return toast(t('pt.noFolderHint'));
    toastErr(e);
  }
}

async function ptReview(id) {
  try {
    await ptShow(await api('/api/ship/particulars?id=' + encodeURIComponent(id)));
  } catch (e) {
    toastErr(e);
  }
}

// ---- what the ship file lacks ----

function ptUse(u) {
  const m = /^forms:(\d+)$/.exec(u);
  if (m) return t('pt.useForms', +m[1]);
  return has('pt.use.' + u) ? t('pt.use.' + u) : u;
}

function ptPanel() {
  const n = PT.needs;
  if (!n) return null;
  const parts = [];
  if (n.fill) {
    let text = t('pt.fillBanner', n.fill.new || 0, n.fill.differs || 0);
    if (n.fill.scans) text += ' ' + t('pt.fillScans', n.fill.scans);
    parts.push(el('div', {class: 'card pt-banner'}, el('span', {text}),
      el('button', {type: 'button', class: 'btn sm', id: 'ptFillReview', text: t('pt.review'), onclick: () => ptReview('folder')})));
  }
  const items = Array.isArray(n.items) ? n.items : [];
  if (items.length) {
    const groups = new Map();
    for (const it of items) {
      const d = it.doc || 'particulars';
      if (!groups.has(d)) groups.set(d, []);
      groups.get(d).push(it);
    }
    const sorted = Array.from(groups.entries()).sort((a, b) => b[1].length - a[1].length);
    const det = el('details', {class: 'card pt-panel', id: 'ptMiss'},
      el('summary', {text: t('pt.missTitle', items.length)}),
      sorted.map(([doc, list]) => el('div', {class: 'pt-group', dataset: {doc}},
        el('h4', {}, ptKind(doc), ' ',
          el('button', {type: 'button', class: 'btn sm ghost', text: t('pt.importFrom'), onclick: () => ptImport('')})),
        el('ul', {}, list.map((it) => el('li', {dataset: {key: it.key}},
          el('span', {text: ptName(it)}),
          (it.uses || []).length ? el('span', {class: 'muted', text: ' — ' + (it.uses || []).slice(0, 2).map(ptUse).join(', ')}) : null))))));
    det.open = lsGet('bkx-pt-miss') === '1';
    det.addEventListener('toggle', () => lsSet('bkx-pt-miss', det.open ? '1' : '0'));
    parts.push(det);
  }
  return el('div', {id: 'ptPanel'}, parts);
}

async function ptLoadNeeds() {
  try {
    PT.needs = await api('/api/ship/needs');
  } catch (e) {
    PT.needs = null;
  }
  if (ROUTE.name === 'ship') ptPlace();
}

// Puts the panel under the ship page's head card and the buttons into it.
function ptPlace() {
  const head = SH.root && SH.root.querySelector('.sh-head');
  if (!head) return;
  const acts = head.querySelector('.sh-acts');
  if (acts && !acts.querySelector('#ptImport')) {
    acts.appendChild(el('button', {type: 'button', class: 'btn primary', id: 'ptImport', text: t('pt.import'),
      onclick: () => ptImport('')}));
  }
  if (acts && PT.needs && PT.needs.folder && !acts.querySelector('#ptFolder')) {
    acts.appendChild(el('button', {type: 'button', class: 'btn', id: 'ptFolder', text: t('pt.folder'), onclick: ptFolder}));
  }
  const old = $('ptPanel');
  if (old) old.remove();
  ptStyle();
  const panel = ptPanel();
  if (panel) head.after(panel);
}

// The ship page's own functions, wrapped by name.
(function ptHook() {
  if (typeof shDraw !== 'function') return;
  const draw = shDraw;
  shDraw = function () {
    draw();
    ptPlace();
  };
  const reload = reloadShip;
  reloadShip = async function () {
    await reload();
    await ptLoadNeeds();
  };
  const row = keyRowHTML;
  keyRowHTML = function (k) {
    const r = row(k);
    const b = r.querySelector('.badge');
    if (k.v && k.src === 'doc' && b) b.replaceWith(ptBadge('doc'));
    return r;
  };
  const view = VIEWS.ship;
  const render = view.render;
  view.render = async function (root, r, stale) {
    await render.call(view, root, r, stale);
    if (stale()) return;
    await ptLoadNeeds();
    if (stale()) return;
    if (r.q.get('review') === 'folder') ptReview('folder');
    else if (r.q.get('import') === '1') ptImport('');
  };
})();

addI18n({
  'pt.import': ['Импорт данных судна', 'Import Ship Particulars'],
  'pt.folder': ['Искать в папке судна', "Search the ship's folder"],
  'pt.title': ['Проверьте, что найдено', 'Check what was found'],
  'pt.titleFolder': ['Из папки судна', "From the ship's folder"],
  'pt.notNow': ['Не сейчас', 'Not now'],
  'pt.acceptSel': ['Принять выбранные ({0})', 'Accept selected ({0})'],
  'pt.acceptAll': ['Принять все', 'Accept all'],
  'pt.another': ['＋ Ещё документ', '＋ Another document'],
  'pt.replaceQ': ['Принять всё, включая {0} значений, которые заменят данные карточки?',
    'Accept everything, including {0} {0|value|values} that will replace ship file data?'],
  'pt.nothing': ['Ничего не выбрано', 'Nothing selected'],
  'pt.saved': ['Сохранено в карточке судна: {0}', 'Saved to the ship file: {0}'],
  'pt.none': ['В документах не найдено полей карточки судна.', 'No ship file fields were found in the documents.'],
  'pt.allKnown': ['Всё найденное уже есть в карточке судна.', 'Everything found is already in the ship file.'],
  'pt.samples': ['Образцы (демо):', 'Samples (demo):'],
  'pt.cNew': ['Новых: {0}', 'New: {0}'],
  'pt.cDiff': ['Отличаются: {0}', 'Differ: {0}'],
  'pt.cConf': ['Противоречат: {0}', 'Conflicting: {0}'],
  'pt.cSame': ['Совпадают: {0}', 'Same: {0}'],
  'pt.f.changes': ['Изменения', 'Changes'],
  'pt.f.all': ['Все', 'All'],
  'pt.inDoc': ['в документе: «{0}»', 'in the document: “{0}”'],
  'pt.page': ['стр. {0}', 'page {0}'],
  'pt.alts': ['Другие значения:', 'Other values:'],
  'pt.old': ['в карточке: {0}', 'in the ship file: {0}'],
  'pt.state.new': ['новое', 'new'],
  'pt.state.same': ['совпадает', 'same'],
  'pt.state.differs': ['отличается', 'differs'],
  'pt.conflict': ['документы расходятся', 'documents disagree'],
  'pt.n.conv': ['пересчитано из «{0}»', 'converted from “{0}”'],
  'pt.n.mm': ['из миллиметров: «{0}»', 'from millimetres: “{0}”'],
  'pt.n.unit': ['единица оставлена как в документе (британские или метрические л. с. — неясно): {0}',
    'unit kept as in the document (imperial or metric HP is unclear): {0}'],
  'pt.n.imo': ['контрольная цифра IMO не сходится — проверьте: {0}', 'IMO check digit does not match — please check: {0}'],
  'pt.n.cert': ['из сертификата: {0}', 'from the certificate: {0}'],
  'pt.src.doc': ['из документа', 'from a document'],
  'pt.fields': ['полей: {0}', 'fields: {0}'],
  'pt.waitOCR': ['ждёт распознавания', 'waiting for OCR'],
  'pt.via.text': ['прочитан текст', 'text read'],
  'pt.via.scan': ['скан', 'scan'],
  'pt.via.ocr': ['распознан', 'recognised'],
  'pt.ocr': ['Распознаём скан «{0}» на этом компьютере: страница {1} из {2}…',
    'Recognizing the scan “{0}” on this computer: page {1} of {2}…'],
  'pt.err.legacy': ['старый формат — сохраните как .docx/.xlsx/.pdf', 'old format — save as .docx/.xlsx/.pdf'],
  'pt.err.bad_file': ['не удаётся прочитать файл', 'cannot read the file'],
  'pt.err.unsupported': ['не поддерживается', 'not supported'],
  'pt.err.ocr_fail': ['скан не распознан', 'scan not recognized'],
  'pt.err.ocr_empty': ['на скане нет текста', 'no text on the scan'],
  'pt.err.too_large': ['файл больше 50 МБ', 'file over 50 MB'],
  'pt.err.write_fail': ['не удалось сохранить файл', 'the file could not be saved'],
  'pt.folderDone': ['Папка судна: файлов {0}, полей {1} (новых {2}).', "Ship's folder: {0} files, {1} fields ({2} new)."],
  'pt.noFolderHint': ['Папка судна не подключена.', "No ship's folder is connected."],
  'pt.fillBanner': ['Найдено в папке судна для карточки: новых {0}, отличающихся {1}.',
    "Found in the ship's folder for the ship file: {0} new, {1} different."],
  'pt.fillScans': ['Сканов к распознаванию: {0}.', 'Scans to recognize: {0}.'],
  'pt.review': ['Проверить', 'Review'],
  'pt.missTitle': ['Чего не хватает в карточке судна ({0})', 'What is missing in the ship file ({0})'],
  'pt.importFrom': ['Загрузить документ…', 'Upload a document…'],
  'pt.useForms': ['бланков агента: {0}', 'agent forms: {0}'],
  'pt.use.particulars': ['данные судна', 'ship particulars'],
  'pt.use.fal1': ['FAL 1', 'FAL 1'],
  'pt.use.crewlist': ['судовая роль', 'crew list'],
  'pt.use.reports': ['судовые отчёты', "ship's reports"],
  'pt.use.isps': ['ISPS', 'ISPS'],
  'pt.use.often': ['часто в бланках', 'often on forms'],
  'pt.kind.particulars': ['Данные судна (Q88)', 'Ship particulars (Q88)'],
  'pt.kind.registry': ['Свидетельство о регистрации', 'Certificate of registry'],
  'pt.kind.tonnage': ['Мерительное свидетельство', 'Tonnage certificate'],
  'pt.kind.loadline': ['Свидетельство о грузовой марке', 'Load line certificate'],
  'pt.kind.class': ['Классификационное свидетельство', 'Class certificate'],
  'pt.kind.issc': ['ISSC', 'ISSC'],
  'pt.kind.doc': ['DOC', 'DOC'],
  'pt.kind.smc': ['SMC', 'SMC'],
  'pt.kind.se': ['Свидетельство по оборудованию', 'Safety equipment certificate'],
  'pt.kind.insurance': ['Страховое свидетельство', 'Insurance certificate'],
  'pt.kind.bwm': ['Свидетельство BWM', 'BWM certificate'],
  'pt.kind.cert': ['Сертификат', 'Certificate'],
  'pt.kind.other': ['Другой документ', 'Other document'],
  'e.part_gone': ['Импорт не найден — загрузите документ снова.', 'The import was not found — upload the document again.'],
  'e.no_folder': ['Папка судна не подключена.', "No ship's folder is connected."],
});
